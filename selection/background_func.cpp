#include "selection/background_func.h"

#include <string>
#include <vector>

#include "input/data.h"
#include "models/hend3_permu.h"
#include "numeric/mat_func.h"

namespace BackgroundFunc {

void load_trait(const data& pop, int t, int rep_num, int env_num, Vec& y, Mat& X_mean, Mat& U_rep,
                Mat& U_env)
{
    pop.get_trait_values(t, y);
    std::vector<std::string> labels;
    pop.get_pop_labels(t, labels);
    MatFunc::coeff_X(labels, X_mean);
    if (rep_num > 1) MatFunc::coeff_X(pop.get_rep_labels(t), U_rep);
    if (env_num > 1) MatFunc::coeff_X(pop.get_env_labels(t), U_env);
}

std::unique_ptr<Hend3_ST> new_tester(int P, const Vec& y, std::initializer_list<const Mat*> factors,
                                     const permutation_table* table)
{
    std::unique_ptr<Hend3_ST> h;
    if (P <= 0)
        h = std::make_unique<Hend3_ST>();
    else
        h = std::make_unique<Hend3_Permu>(P, table);
    h->init(y);
    h->CalcuYY();
    for (const Mat* factor : factors)
        if (factor) h->PushBackX(*factor);
    return h;
}

}  // namespace BackgroundFunc

/*
 * Gathers a trait's response and factor columns, then builds plain or permutation testers with
 * that background already pushed.
 */
#include "selection/background_func.h"

#include <string>
#include <vector>

#include "input/data.h"
#include "models/hend3_permu.h"
#include "numeric/mat_func.h"

namespace BackgroundFunc {

trait_background load_trait(const data& pop, int t, int rep_num, int env_num) {
    trait_background b;
    pop.get_trait_values(t, b.y);
    std::vector<std::string> labels;
    pop.get_pop_labels(t, labels);
    MatFunc::coeff_X(labels, b.X_mean);
    // A factor left empty here is the signal by which new_tester skips it.
    if (rep_num > 1) MatFunc::coeff_X(pop.get_rep_labels(t), b.U_rep);
    if (env_num > 1) MatFunc::coeff_X(pop.get_env_labels(t), b.U_env);
    return b;
}

std::unique_ptr<Hend3_ST> new_tester(int P, const trait_background& b, const permutation_table* table) {
    std::unique_ptr<Hend3_ST> h;
    if (P <= 0)
        h = std::make_unique<Hend3_ST>();
    else
        h = std::make_unique<Hend3_Permu>(P, table);
    // The tester refers to b's members, so never pass a temporary b. Fitting is left to the
    // caller: mk_slct::test_intervals calls FitBase on the result.
    h->init(b.y);
    h->CalcuYY();
    h->PushBackX(b.X_mean);
    if (!b.U_rep.empty()) h->PushBackX(b.U_rep);
    if (!b.U_env.empty()) h->PushBackX(b.U_env);
    return h;
}

}  // namespace BackgroundFunc

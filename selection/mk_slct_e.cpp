// Interval columns crossed with the environments.
#include "selection/mk_slct_e.h"

#include "numeric/mat_func.h"

mk_slct_E::mk_slct_E(const data& population) : mk_slct(population) {}

mk_slct_E::~mk_slct_E() = default;

void mk_slct_E::interval_X(int t, int g, Mat& out) const
{
    // The crossing of the environment columns with the 8 marker columns, in
    // the column order of the two-matrix MatFunc::coeff_interaction (marker
    // column major, environment minor), computed straight from the stored
    // coefficient tables so that no copy of the marker columns is made and
    // `out` keeps its storage from call to call.
    const Mat& env = U_env[t];
    const Mat& a_left = coeff_a[t][g - 1];
    const Mat& a_right = coeff_a[t][g];
    const Mat& d_left = coeff_d[t][g - 1];
    const Mat& d_right = coeff_d[t][g];
    const Vec* const marker[8] = {&a_left[0], &a_left[1], &a_right[0], &a_right[1],
                                  &d_left[0], &d_left[1], &d_right[0], &d_right[1]};
    if (env.empty()) throw "Empty matrix! MatFunc::interact_coeff";
    if (env[0].size() != marker[0]->size())
        throw "The two matrices mismatch! MatFunc::coeff_interaction";

    const std::size_t levels = env.size();
    out.resize(8 * levels);
    for (std::size_t i = 0; i < 8; ++i)
        for (std::size_t e = 0; e < levels; ++e)
            MatFunc::comp_product(*marker[i], env[e], out[i * levels + e]);
}

// Interaction columns crossed with the environments.
#include "selection/mk_slct_ie.h"

#include "numeric/mat_func.h"

mk_slct_IE::mk_slct_IE(const data& population) : mk_slct(population), mk_slct_I(population), mk_slct_E(population)
{
}

mk_slct_IE::~mk_slct_IE() = default;

void mk_slct_IE::interaction_X(int t, int g1, int g2, Mat& out) const
{
    pair_factors factors;
    interaction_factors(t, g1, g2, factors);
    const Mat& env = U_env[t];
    if (env.empty()) throw "Empty matrix! MatFunc::interact_coeff";
    if (env[0].size() != factors[0][0]->size()) throw "The two matrices mismatch! MatFunc::coeff_interaction";

    // The crossing of the environment columns with the 8 pair columns, in the
    // column order of the two-matrix MatFunc::coeff_interaction (pair column
    // major, environment minor). Each entry is (factor x factor) x indicator,
    // the arithmetic of crossing the finished pair column, built in place so
    // that `out` keeps its storage from pair to pair.
    const std::size_t levels = env.size();
    out.resize(8 * levels);
    for (std::size_t i = 0; i < 8; ++i)
        for (std::size_t e = 0; e < levels; ++e) {
            Vec& column = out[i * levels + e];
            MatFunc::comp_product(*factors[i][0], *factors[i][1], column);
            const Vec& indicator = env[e];
            for (std::size_t n = 0; n < column.size(); ++n) column[n] *= indicator[n];
        }
}

int mk_slct_IE::pair_levels(int t) const { return static_cast<int>(U_env[t].size()); }

void mk_slct_IE::marker_pair_columns(int t, int a, int b, double* const* out) const
{
    marker_factors factors;
    marker_pair_factors(t, a, b, factors);
    const Mat& env = U_env[t];
    const std::size_t levels = env.size();
    for (std::size_t k = 0; k < 4; ++k) {
        const Vec& f0 = *factors[k][0];
        const Vec& f1 = *factors[k][1];
        for (std::size_t e = 0; e < levels; ++e) {
            const Vec& indicator = env[e];
            double* o = out[k * levels + e];
            // (factor x factor) x indicator, as interaction_X forms it.
            for (std::size_t i = 0; i < f0.size(); ++i) o[i] = f0[i] * f1[i] * indicator[i];
        }
    }
}

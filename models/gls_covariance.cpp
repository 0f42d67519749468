// t and Wald F tests of the GLS estimates on Satterthwaite degrees of freedom.
#include "models/gls_covariance.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "numeric/f_dist.h"
#include "numeric/incomplete_beta.h"
#include "numeric/svd.h"

namespace {

const double not_a_number = std::numeric_limits<double>::quiet_NaN();

// Two-sided t probability, or not a number below one degree of freedom.
double t_probability(double t, double df) {
    // The negated comparison also sends a df that is itself not a number down this branch. Below,
    // t = 0 gives the beta argument df / df = 1 and so p = 1, and a growing |t| moves it towards
    // 0.
    if (!(df >= 1.0)) return not_a_number;
    return betai(df / 2.0, 0.5, df / (df + t * t));
}

}  // namespace

double gls_covariance::variance(const Vec& l) const {
    const std::size_t up = static_cast<std::size_t>(p);
    double s = 0.0;
    for (std::size_t i = 0; i < up; ++i) {
        // A zero coefficient skips its whole row of C, so a contrast on a single fixed effect
        // costs one row instead of p.
        if (l[i] == 0.0) continue;
        for (std::size_t j = 0; j < up; ++j) s += l[i] * C[i * up + j] * l[j];
    }
    return s;
}

double gls_covariance::df(const Vec& l) const {
    const std::size_t up = static_cast<std::size_t>(p);
    const double phi = variance(l);
    if (!(phi > 0.0)) return df_max;
    // w = C l; g_i = -w' D_i w.
    Vec w(up, 0.0);
    // C l is formed once, so each component afterwards needs only one quadratic form in w.
    for (std::size_t i = 0; i < up; ++i)
        for (std::size_t j = 0; j < up; ++j) w[i] += C[i * up + j] * l[j];
    const std::size_t K = D.size();
    Vec g(K, 0.0);
    for (std::size_t c = 0; c < K; ++c) {
        double s = 0.0;
        for (std::size_t i = 0; i < up; ++i)
            for (std::size_t j = 0; j < up; ++j) s += w[i] * D[c][i * up + j] * w[j];
        g[c] = -s;
    }
    double var_phi = 0.0;
    for (std::size_t a = 0; a < K; ++a)
        for (std::size_t c = 0; c < K; ++c) var_phi += g[a] * theta_cov[a * K + c] * g[c];
    // Components held as known have zero rows and columns in theta_cov; when they are all that phi
    // depends on, var_phi is 0 and the division below must not be reached.
    if (!(var_phi > 0.0)) return df_max;
    // With phi = 2 and var_phi = 0.8 this is 2 * 4 / 0.8 = 10, cut to 8 if df_max is 8.
    return std::min(2.0 * phi * phi / var_phi, df_max);
}

gls_covariance::t_test gls_covariance::test(const Vec& l) const {
    t_test out;
    for (int i = 0; i < p; ++i) out.estimate += l[static_cast<std::size_t>(i)] * b[static_cast<std::size_t>(i)];
    const double phi = variance(l);
    // Set before the check on phi, so an untestable contrast still reports degrees of freedom,
    // namely df_max.
    out.df = df(l);
    if (!(phi > 0.0)) {
        // Not estimable, or known exactly: nothing to test.
        out.se = 0.0;
        out.p = 1.0;
        return out;
    }
    out.se = std::sqrt(phi);
    out.p = t_probability(std::fabs(out.estimate) / out.se, out.df);
    return out;
}

gls_covariance::t_test gls_covariance::test(int j) const {
    // j must lie in 0 .. p-1; it is not checked here.
    Vec l(static_cast<std::size_t>(p), 0.0);
    l[static_cast<std::size_t>(j)] = 1.0;
    return test(l);
}

gls_covariance::f_test gls_covariance::test(const std::vector<Vec>& L) const {
    f_test out;
    const std::size_t r = L.size();
    if (r == 0) return out;
    const std::size_t up = static_cast<std::size_t>(p);
    // LCL' = U diag(w) U' (symmetric, positive semi-definite).
    Mat LCL(r, Vec(r, 0.0));
    std::vector<Vec> CL(r, Vec(up, 0.0));
    for (std::size_t a = 0; a < r; ++a)
        for (std::size_t i = 0; i < up; ++i)
            for (std::size_t j = 0; j < up; ++j) CL[a][i] += C[i * up + j] * L[a][j];
    for (std::size_t a = 0; a < r; ++a)
        for (std::size_t c = 0; c < r; ++c)
            for (std::size_t i = 0; i < up; ++i) LCL[a][c] += L[a][i] * CL[c][i];
    Vec w;
    Mat v;
    nr_function::svdcmp(LCL, w, v, 1e-12);
    double w_max = 0.0;
    for (double x : w) w_max = std::max(w_max, x);
    // Each eigen-contrast l_m = L'v_m (variance w_m) adds t_m^2 = (l_m'b)^2 / w_m.
    double sum_t2 = 0.0, E = 0.0, nu_min = df_max;
    int rank = 0;
    Vec l(up);
    for (std::size_t m = 0; m < r; ++m) {
        // The cutoff is relative to the largest value, so redundant rows of L do not count towards
        // the rank: values 4, 1 and 1e-11 have cutoff 4e-10 and give rank 2.
        if (!(w[m] > 1e-10 * w_max) || !(w_max > 0.0)) continue;
        ++rank;
        std::fill(l.begin(), l.end(), 0.0);
        for (std::size_t a = 0; a < r; ++a)
            for (std::size_t i = 0; i < up; ++i) l[i] += v[a][m] * L[a][i];
        double lb = 0.0;
        for (std::size_t i = 0; i < up; ++i) lb += l[i] * b[i];
        sum_t2 += lb * lb / w[m];
        const double nu = df(l);
        nu_min = std::min(nu_min, nu);
        // A contrast with nu of 2 or less adds nothing to E but still counts in rank and in
        // nu_min, which pushes the choice of df2 towards nu_min.
        if (nu > 2.0) E += nu / (nu - 2.0);
    }
    if (rank == 0) return out;
    out.df1 = rank;
    out.F = sum_t2 / rank;
    // Two contrasts with nu = 10 and 6 give E = 1.25 + 1.5 = 2.75 and df2 = 5.5 / 0.75, about
    // 7.33; with nu = 10 and 2, E = 1.25 does not exceed 2, so df2 = 2. A single contrast with nu
    // above 2 gets its own nu back.
    out.df2 = E > rank ? std::min(2.0 * E / (E - rank), df_max) : nu_min;
    out.p = out.df2 >= 1.0 ? StatFunc::FProb(out.df1, out.df2, out.F) : not_a_number;
    return out;
}

/*
 * Turns t and F statistics into -log10 p-values and converts between F and LOD. The p-values go
 * through log_betai, which stays in logarithms so that tiny tails do not become 0. Undefined
 * arguments yield NaN.
 */
#include "mapping/record_stats.h"

#include <cmath>
#include <limits>

#include "numeric/incomplete_beta.h"

namespace RecordStats {

namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();
const double ln10 = std::log(10.0);

}  // namespace

double log_betai(double a, double b, double x) {
    if (x <= 0.0) return -std::numeric_limits<double>::infinity();
    if (x >= 1.0) return 0.0;
    // Summed as logarithms because x^a itself can underflow for large a.
    const double log_front = log_gamma(a + b) - log_gamma(a) - log_gamma(b) + a * std::log(x) + b * std::log(1.0 - x);
    // The branches of betai: the continued fraction below (a+1)/(a+b+2), the
    // symmetry I_x(a, b) = 1 - I_{1-x}(b, a) above it.
    if (x < (a + 1.0) / (a + b + 2.0)) return log_front + std::log(beta_cont_frac(a, b, x) / a);
    return std::log1p(-std::exp(log_front + std::log(beta_cont_frac(b, a, 1.0 - x) / b)));
}

double neg_log10_t_p(double t, double df) {
    // Written as a negation so that a NaN df is caught too.
    if (!(df > 0.0) || std::isnan(t)) return nan;
    if (t == 0.0) return 0.0;
    const double x = df / (df + t * t);
    return -log_betai(df / 2.0, 0.5, x) / ln10;
}

double neg_log10_F_p(double F, double df1, double df2) {
    if (!(df1 > 0.0) || !(df2 > 0.0) || std::isnan(F)) return nan;
    if (F <= 0.0) return 0.0;
    return -log_betai(df2 / 2.0, df1 / 2.0, df2 / (df2 + df1 * F)) / ln10;
}

double lod_of_F(double F, double df1, double df2, int n) {
    if (!(df2 > 0.0) || std::isnan(F)) return nan;
    if (F <= 0.0) return 0.0;
    // With n = 100, F = 98, df1 = 1 and df2 = 98 the ratio is 2 and the LOD 50 x 0.30103 = 15.05.
    // log1p and expm1 keep precision for small F.
    return n / 2.0 * std::log1p(F * df1 / df2) / ln10;
}

double F_of_lod(double lod, double df1, double df2, int n) {
    if (!(df1 > 0.0) || !(df2 > 0.0) || n <= 0 || std::isnan(lod)) return nan;
    return std::expm1(lod * ln10 * 2.0 / n) * df2 / df1;
}

}  // namespace RecordStats

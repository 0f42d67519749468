/*
 * Derives a test family's critical F and matching p-value, going from F to p under permutation and
 * from p to F under the false discovery rate, and splits a level over several tests.
 */
#include "selection/threshold_func.h"

#include <algorithm>
#include <cmath>

#include "numeric/f_dist.h"
#include "numeric/fdr.h"

namespace ThresholdFunc {

double permutation_critical_F(Vec& maxima, double alpha) {
    std::sort(maxima.begin(), maxima.end());
    const int P = static_cast<int>(maxima.size());
    // With one maximum the clamp below would give i = 0 and read index -1.
    if (P == 1) return maxima[0];
    int i = static_cast<int>((1.0 - alpha) * P);
    // Alpha 0 gives i = P, one past the end, so it drops to P - 1; P = 2 with alpha 0.9 truncates
    // to 0 and rises to 1.
    i = std::min(std::max(i, 1), P - 1);
    return (maxima[i - 1] + maxima[i]) / 2;
}

double fdr_critical_F(double df1, double df2, double p) {
    const double F = StatFunc::FCritical(df1, df2, p);
    return std::isnan(F) ? 0.0 : F;
}

critical_value critical_value_of(threshold_method method, Vec& maxima, const Vec& p_values, double df1, double df2,
                                 double alpha) {
    critical_value c;
    if (method == threshold_method::false_discovery_rate) {
        c.p = StatFunc::ControlFDR(p_values, alpha);
        c.F = fdr_critical_F(df1, df2, c.p);
    } else {
        c.F = permutation_critical_F(maxima, alpha);
        c.p = StatFunc::FProb(df1, df2, c.F);
    }
    return c;
}

double sidak_level(double alpha, int m) {
    if (m == 1) return alpha;  // the formula, without its rounding
    // Alpha 0.05 over 10 tests gives about 0.0051 per test.
    return 1.0 - std::pow(1.0 - alpha, 1.0 / m);
}

}  // namespace ThresholdFunc

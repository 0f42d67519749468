#include "numeric/f_dist.h"

#include <cmath>

#include "numeric/incomplete_beta.h"

namespace StatFunc {

double FProb(double df1, double df2, double F) { return betai(df2 / 2.0, df1 / 2.0, df2 / (df2 + df1 * F)); }

double FCritical(double df1, double df2, double p) {
    const double eps = 1e-8;
    const double p100 = FProb(df1, df2, 100.0);
    // Degrees of freedom that define no distribution (zero) give no
    // probabilities; return that not-a-number rather than search forever.
    if (std::isnan(p100)) return p100;
    if (std::fabs(p100 - p) < eps) return 100.0;

    // The probability falls as F grows: move up while it is above p, down
    // while it is not, halving the step at every change of direction.
    double F = 0.0;
    double previous = -1.0;
    if (p < p100) {
        F = 200.0;
        previous = 1.0;
    }
    double step = 100.0;
    while (step >= eps) {
        const double direction = FProb(df1, df2, F) > p ? 1.0 : -1.0;
        if (std::fabs(direction - previous) > eps) step /= 2.0;
        F += direction * step;
        previous = direction;
    }
    return F;
}

}  // namespace StatFunc

/*
 * Evaluates the regularized incomplete beta function as a prefactor times a continued fraction.
 * The prefactor is assembled from log-gamma values and exponentiated once, so large parameters do
 * not overflow midway. No state is kept between calls.
 */
#include "numeric/incomplete_beta.h"

#include <cmath>

double betai(double a, double b, double x) {
    // A NaN x passes, as both comparisons are false, and ends up in the result.
    if (x < 0.0 || x > 1.0) throw "Bad x in routine betai!";
    // Staying 0 at the endpoints avoids log(0); for positive a and b, x = 0 then returns 0 and x =
    // 1 returns 1.
    double front = 0.0;
    if (x != 0.0 && x != 1.0)
        front = std::exp(log_gamma(a + b) - log_gamma(a) - log_gamma(b) + a * std::log(x) + b * std::log(1.0 - x));
    // The continued fraction converges fast below (a+1)/(a+b+2); above it the
    // symmetry I_x(a, b) = 1 - I_{1-x}(b, a) is used.
    if (x < (a + 1.0) / (a + b + 2.0)) return front * beta_cont_frac(a, b, x) / a;
    // With a = 2, b = 3 the split is 3/7, so x = 0.5 lands here.
    return 1.0 - front * beta_cont_frac(b, a, 1.0 - x) / b;
}

// Lanczos approximation, for positive x.
double log_gamma(double x) {
    static const double coef[6] = {76.18009172947146,  -86.50532032941677,    24.01409824083091,
                                   -1.231739572450155, 0.1208650973866179e-2, -0.5395239384953e-5};
    const double t = x + 5.5;
    double s = 1.000000000190015;
    for (int j = 0; j < 6; ++j) s += coef[j] / (x + (j + 1));
    return std::log(2.5066282746310005 * s / x) - (t - (x + 0.5) * std::log(t));
}

double beta_cont_frac(double a, double b, double x) {
    const int max_iterations = 300;
    const double eps = 1e-8;
    const double fpmin = 1.0020841800044864e-292;  // 2^-970
    // Keeps the divisions by c and d finite.
    auto floor_small = [fpmin](double v) { return std::fabs(v) < fpmin ? fpmin : v; };

    const double qab = a + b;
    const double qap = a + 1.0;
    const double qam = a - 1.0;
    double c = 1.0;
    double d = 1.0 / floor_small(1.0 - qab * x / qap);
    double h = d;
    for (int m = 1; m <= max_iterations; ++m) {
        // Each pass folds in two terms of the fraction; h is the running product.
        const double m2 = 2.0 * m;
        // even step
        double alpha = m * (b - m) * x / ((qam + m2) * (a + m2));
        d = floor_small(1.0 + alpha * d);
        c = floor_small(1.0 + alpha / c);
        d = 1.0 / d;
        h *= d * c;
        // odd step
        alpha = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
        d = floor_small(1.0 + alpha * d);
        c = floor_small(1.0 + alpha / c);
        d = 1.0 / d;
        const double delta = d * c;
        h *= delta;
        if (std::fabs(delta - 1.0) <= eps) break;
    }
    return h;
}

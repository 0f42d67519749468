/*
 * Adapts row-list matrices to the shared Golub-Reinsch core, sizing outputs and scratch first, and
 * supplies the hypotenuse that the core's rotations use.
 */
#include "numeric/svd.h"

#include <cmath>
#include <cstddef>

#include "numeric/svd_core.h"

namespace nr_function {

void svdcmp(Mat& a, Vec& w, Mat& v, double tol) {
    if (a.empty()) throw "Can not SVD this matrix! nr_function::svdcmp";
    const int m = static_cast<int>(a.size());
    // The first row sets n; every other row needs at least n entries, since the core indexes
    // unchecked.
    const int n = static_cast<int>(a[0].size());
    const std::size_t un = static_cast<std::size_t>(n);
    if (w.size() != un) w.resize(un);
    if (v.size() != un) v.resize(un);
    for (auto& row : v)
        if (row.size() != un) row.resize(un);
    Vec rv1(un);
    detail::golub_reinsch(detail::rows_view{&a}, m, n, w.data(), detail::rows_view{&v}, rv1.data(), tol);
}

double hypotenuse(double a, double b) {
    const double A = std::fabs(a);
    const double B = std::fabs(b);
    if (A > B) {
        const double r = B / A;
        return A * std::sqrt(1.0 + r * r);
    }
    // Here B >= A, so this stops 0/0 below; for 3 and 4, r = 0.75 gives 4 * 1.25 = 5.
    if (B < zero_tolerance) return 0.0;
    const double r = A / B;
    return B * std::sqrt(1.0 + r * r);
}

}  // namespace nr_function

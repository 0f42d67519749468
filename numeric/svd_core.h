// Golub-Reinsch singular value decomposition on any matrix view, shared by the
// Mat form of the decomposition and the contiguous workspace form used by the
// generalized inverse. A view provides `double& operator()(int row, int col)`.
// Both forms run exactly the same arithmetic in the same order, so they give
// identical results.
#pragma once

#include <cmath>

#include "numeric/types.h"

namespace nr_function {

double hypotenuse(double a, double b);

namespace detail {

// Row-major list of rows (Mat).
struct rows_view {
    Mat* m;
    double& operator()(int r, int c) const { return (*m)[r][c]; }
};

// Contiguous column-major block: element (r, c) at p[c*ld + r].
struct column_major_view {
    double* p;
    int ld;
    double& operator()(int r, int c) const { return p[static_cast<long>(c) * ld + r]; }
};

inline double with_sign_of(double magnitude, double sign_source) {
    return sign_source >= 0.0 ? std::fabs(magnitude) : -std::fabs(magnitude);
}

inline bool nonzero(double x) { return std::fabs(x) >= zero_tolerance; }

// Decomposes the m x n matrix `a` into U diag(w) V'. On return `a` holds U,
// w[0..n-1] the singular values and `v` (n x n) the matrix V. `rv1` is
// scratch of n doubles. `tol` is the absolute size below which a superdiagonal
// or diagonal element, or a cancellation factor, counts as negligible.
template <class AView, class VView>
void golub_reinsch(AView a, int m, int n, double* w, VView v, double* rv1, double tol) {
    const int max_sweeps = 300;
    double g = 0.0, scale = 0.0;

    // Householder reduction to upper bidiagonal form: diagonal in w,
    // superdiagonal in rv1[1..n-1].
    for (int i = 0; i < n; ++i) {
        const int l = i + 1;
        rv1[i] = scale * g;
        g = 0.0;
        double s = 0.0;
        scale = 0.0;
        if (i < m) {
            for (int k = i; k < m; ++k) scale += std::fabs(a(k, i));
            if (nonzero(scale)) {
                for (int k = i; k < m; ++k) {
                    a(k, i) /= scale;
                    s += a(k, i) * a(k, i);
                }
                double f = a(i, i);
                g = -with_sign_of(std::sqrt(s), f);
                const double h = f * g - s;
                a(i, i) = f - g;
                for (int j = l; j < n; ++j) {
                    s = 0.0;
                    for (int k = i; k < m; ++k) s += a(k, i) * a(k, j);
                    f = s / h;
                    for (int k = i; k < m; ++k) a(k, j) += f * a(k, i);
                }
                for (int k = i; k < m; ++k) a(k, i) *= scale;
            }
        }
        w[i] = scale * g;
        g = 0.0;
        s = 0.0;
        scale = 0.0;
        if (i < m && i != n - 1) {
            for (int k = l; k < n; ++k) scale += std::fabs(a(i, k));
            if (nonzero(scale)) {
                for (int k = l; k < n; ++k) {
                    a(i, k) /= scale;
                    s += a(i, k) * a(i, k);
                }
                const double f = a(i, l);
                g = -with_sign_of(std::sqrt(s), f);
                const double h = f * g - s;
                a(i, l) = f - g;
                for (int k = l; k < n; ++k) rv1[k] = a(i, k) / h;
                for (int j = l; j < m; ++j) {
                    s = 0.0;
                    for (int k = l; k < n; ++k) s += a(j, k) * a(i, k);
                    for (int k = l; k < n; ++k) a(j, k) += s * rv1[k];
                }
                for (int k = l; k < n; ++k) a(i, k) *= scale;
            }
        }
    }

    // Accumulation of the right-hand transformations into v.
    {
        int l = n;
        for (int i = n - 1; i >= 0; --i) {
            if (i < n - 1) {
                if (nonzero(g)) {
                    // Double division avoids a possible underflow.
                    for (int j = l; j < n; ++j) v(j, i) = (a(i, j) / a(i, l)) / g;
                    for (int j = l; j < n; ++j) {
                        double s = 0.0;
                        for (int k = l; k < n; ++k) s += a(i, k) * v(k, j);
                        for (int k = l; k < n; ++k) v(k, j) += s * v(k, i);
                    }
                }
                for (int j = l; j < n; ++j) {
                    v(i, j) = 0.0;
                    v(j, i) = 0.0;
                }
            }
            v(i, i) = 1.0;
            g = rv1[i];
            l = i;
        }
    }

    // Accumulation of the left-hand transformations into a (becomes U).
    for (int i = (m < n ? m : n) - 1; i >= 0; --i) {
        const int l = i + 1;
        g = w[i];
        for (int j = l; j < n; ++j) a(i, j) = 0.0;
        if (nonzero(g)) {
            g = 1.0 / g;
            for (int j = l; j < n; ++j) {
                double s = 0.0;
                for (int k = l; k < m; ++k) s += a(k, i) * a(k, j);
                const double f = (s / a(i, i)) * g;
                for (int k = i; k < m; ++k) a(k, j) += f * a(k, i);
            }
            for (int j = i; j < m; ++j) a(j, i) *= g;
        } else {
            for (int j = i; j < m; ++j) a(j, i) = 0.0;
        }
        a(i, i) += 1.0;
    }

    // Diagonalization of the bidiagonal form, last singular value first.
    for (int k = n - 1; k >= 0; --k) {
        for (int sweep = 1; sweep <= max_sweeps; ++sweep) {
            // Find the split: rv1[l] negligible (rv1[0] is always 0), or w[l-1]
            // negligible, in which case rv1[l..k] is cancelled first.
            bool cancel = true;
            int l = k;
            int nm = 0;
            for (; l >= 0; --l) {
                nm = l - 1;
                if (l == 0 || std::fabs(rv1[l]) < tol) {  // rv1[0] is 0
                    cancel = false;
                    break;
                }
                if (std::fabs(w[nm]) < tol) break;
            }
            if (cancel) {
                double c = 0.0, s = 1.0;
                for (int i = l; i <= k; ++i) {
                    const double f = s * rv1[i];
                    rv1[i] = c * rv1[i];
                    if (std::fabs(f) < tol) break;
                    g = w[i];
                    double h = hypotenuse(f, g);
                    w[i] = h;
                    h = 1.0 / h;
                    c = g * h;
                    s = -f * h;
                    for (int j = 0; j < m; ++j) {
                        const double y = a(j, nm);
                        const double z = a(j, i);
                        a(j, nm) = y * c + z * s;
                        a(j, i) = z * c - y * s;
                    }
                }
            }
            double z = w[k];
            if (l == k) {  // converged
                if (z < 0.0) {
                    w[k] = -z;
                    for (int j = 0; j < n; ++j) v(j, k) = -v(j, k);
                }
                break;
            }
            // Shift from the bottom 2 x 2 minor.
            double x = w[l];
            nm = k - 1;
            double y = w[nm];
            g = rv1[nm];
            double h = rv1[k];
            double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
            g = hypotenuse(f, 1.0);
            f = ((x - z) * (x + z) + h * ((y / (f + with_sign_of(g, f))) - h)) / x;
            // Next QR transformation. A rotation whose length z is exactly 0
            // keeps the previous cosine and sine.
            double c = 1.0, s = 1.0;
            for (int j = l; j <= nm; ++j) {
                const int i = j + 1;
                g = rv1[i];
                y = w[i];
                h = s * g;
                g = c * g;
                z = hypotenuse(f, h);
                rv1[j] = z;
                if (z != 0.0) {
                    c = f / z;
                    s = h / z;
                }
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y *= c;
                for (int jj = 0; jj < n; ++jj) {
                    const double vx = v(jj, j);
                    const double vz = v(jj, i);
                    v(jj, j) = vx * c + vz * s;
                    v(jj, i) = vz * c - vx * s;
                }
                z = hypotenuse(f, h);
                w[j] = z;
                if (z != 0.0) {
                    c = f / z;
                    s = h / z;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                for (int jj = 0; jj < m; ++jj) {
                    const double ay = a(jj, j);
                    const double az = a(jj, i);
                    a(jj, j) = ay * c + az * s;
                    a(jj, i) = az * c - ay * s;
                }
            }
            rv1[l] = 0.0;
            rv1[k] = f;
            w[k] = x;
        }
    }
}

}  // namespace detail
}  // namespace nr_function

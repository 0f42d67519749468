// Golub-Reinsch singular value decomposition on any matrix view, shared by the
// Mat form of the decomposition and the contiguous workspace form used by the
// generalized inverse. A view provides `double& operator()(int row, int col)`.
// Both forms run exactly the same arithmetic in the same order, so they give
// identical results.
#pragma once

#include <cmath>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// Kernels on contiguous columns. Each element is computed with the same
// operations in the same order as the scalar loops (no fused or reassociated
// arithmetic), so the vector form changes nothing in the results.

// (x, z) <- (x*c + z*s, z*c - x*s), elementwise.
inline void rotate(double* __restrict x, double* __restrict z, int len, double c, double s) {
    int k = 0;
#ifdef __SSE2__
    const __m128d vc = _mm_set1_pd(c), vs = _mm_set1_pd(s);
    for (; k + 2 <= len; k += 2) {
        const __m128d xk = _mm_loadu_pd(x + k), zk = _mm_loadu_pd(z + k);
        _mm_storeu_pd(x + k, _mm_add_pd(_mm_mul_pd(xk, vc), _mm_mul_pd(zk, vs)));
        _mm_storeu_pd(z + k, _mm_sub_pd(_mm_mul_pd(zk, vc), _mm_mul_pd(xk, vs)));
    }
#endif
    for (; k < len; ++k) {
        const double xk = x[k], zk = z[k];
        x[k] = xk * c + zk * s;
        z[k] = zk * c - xk * s;
    }
}

// y <- y + f*x, elementwise.
inline void add_scaled(double* __restrict y, const double* __restrict x, int len, double f) {
    int k = 0;
#ifdef __SSE2__
    const __m128d vf = _mm_set1_pd(f);
    for (; k + 2 <= len; k += 2)
        _mm_storeu_pd(y + k, _mm_add_pd(_mm_loadu_pd(y + k), _mm_mul_pd(vf, _mm_loadu_pd(x + k))));
#endif
    for (; k < len; ++k) y[k] += f * x[k];
}

// Column rotations and updates of a view: generic element loops, and the
// contiguous kernels for the column-major block.
template <class View>
inline void rotate_columns(View m, int rows, int j, int i, double c, double s) {
    for (int r = 0; r < rows; ++r) {
        const double x = m(r, j);
        const double z = m(r, i);
        m(r, j) = x * c + z * s;
        m(r, i) = z * c - x * s;
    }
}
inline void rotate_columns(column_major_view m, int rows, int j, int i, double c, double s) {
    rotate(&m(0, j), &m(0, i), rows, c, s);
}

// m(from..to-1, j) += f * m(from..to-1, i)
template <class View>
inline void add_scaled_column(View m, int from, int to, int j, int i, double f) {
    for (int k = from; k < to; ++k) m(k, j) += f * m(k, i);
}
inline void add_scaled_column(column_major_view m, int from, int to, int j, int i, double f) {
    if (to > from) add_scaled(&m(from, j), &m(from, i), to - from, f);
}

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
                    add_scaled_column(a, i, m, j, i, f);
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
                        add_scaled_column(v, l, n, j, i, s);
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
                add_scaled_column(a, i, m, j, i, f);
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
                    rotate_columns(a, m, nm, i, c, s);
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
                rotate_columns(v, n, j, i, c, s);
                z = hypotenuse(f, h);
                w[j] = z;
                if (z != 0.0) {
                    c = f / z;
                    s = h / z;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                rotate_columns(a, m, j, i, c, s);
            }
            rv1[l] = 0.0;
            rv1[k] = f;
            w[k] = x;
        }
    }
}

}  // namespace detail
}  // namespace nr_function

// Independent dense linear algebra for the tests: Gauss-Jordan elimination
// with partial pivoting on full-rank systems, explicit matrix products,
// least squares by Gram-Schmidt (residual sums of squares, ranks, nested-model
// F), and the random designs the tests use. Nothing here calls the numeric
// library, so the tests compare two separate routes.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "numeric/types.h"

namespace test_la {

// Row-major dense matrix of r x c.
struct Dense {
    std::size_t r = 0, c = 0;
    Vec a;
    Dense() = default;
    Dense(std::size_t rows, std::size_t cols, double v = 0.0) : r(rows), c(cols), a(rows * cols, v) {}
    double& operator()(std::size_t i, std::size_t j) { return a[i * c + j]; }
    double operator()(std::size_t i, std::size_t j) const { return a[i * c + j]; }
};

inline Dense identity(std::size_t n) {
    Dense I(n, n);
    for (std::size_t i = 0; i < n; ++i) I(i, i) = 1.0;
    return I;
}

// Design (n x p) from a column list.
inline Dense from_columns(const Mat& cols) {
    Dense D(cols.empty() ? 0 : cols[0].size(), cols.size());
    for (std::size_t j = 0; j < cols.size(); ++j)
        for (std::size_t i = 0; i < cols[j].size(); ++i) D(i, j) = cols[j][i];
    return D;
}

inline Dense multiply(const Dense& A, const Dense& B) {
    Dense C(A.r, B.c);
    for (std::size_t i = 0; i < A.r; ++i)
        for (std::size_t k = 0; k < A.c; ++k)
            for (std::size_t j = 0; j < B.c; ++j) C(i, j) += A(i, k) * B(k, j);
    return C;
}

inline Dense transpose(const Dense& A) {
    Dense T(A.c, A.r);
    for (std::size_t i = 0; i < A.r; ++i)
        for (std::size_t j = 0; j < A.c; ++j) T(j, i) = A(i, j);
    return T;
}

inline Dense add(const Dense& A, const Dense& B, double sb = 1.0) {
    Dense C = A;
    for (std::size_t i = 0; i < C.a.size(); ++i) C.a[i] += sb * B.a[i];
    return C;
}

inline Vec times(const Dense& A, const Vec& x) {
    Vec y(A.r, 0.0);
    for (std::size_t i = 0; i < A.r; ++i)
        for (std::size_t j = 0; j < A.c; ++j) y[i] += A(i, j) * x[j];
    return y;
}

// Inverse of a full-rank square matrix by Gauss-Jordan with partial pivoting.
inline Dense inverse(Dense A) {
    const std::size_t n = A.r;
    Dense I = identity(n);
    for (std::size_t col = 0; col < n; ++col) {
        std::size_t piv = col;
        for (std::size_t i = col + 1; i < n; ++i)
            if (std::fabs(A(i, col)) > std::fabs(A(piv, col))) piv = i;
        if (std::fabs(A(piv, col)) < 1e-300) throw std::runtime_error("singular");
        for (std::size_t j = 0; j < n; ++j) {
            std::swap(A(col, j), A(piv, j));
            std::swap(I(col, j), I(piv, j));
        }
        const double d = A(col, col);
        for (std::size_t j = 0; j < n; ++j) {
            A(col, j) /= d;
            I(col, j) /= d;
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (i == col) continue;
            const double f = A(i, col);
            if (f == 0.0) continue;
            for (std::size_t j = 0; j < n; ++j) {
                A(i, j) -= f * A(col, j);
                I(i, j) -= f * I(col, j);
            }
        }
    }
    return I;
}

// Least-squares coefficients of y on the full-rank columns X.
inline Vec ols(const Mat& X, const Vec& y) {
    const Dense D = from_columns(X);
    const Dense Dt = transpose(D);
    return times(inverse(multiply(Dt, D)), times(Dt, y));
}

// An independent least-squares route for residual sums of squares, ranks and
// F statistics: modified Gram-Schmidt (orthogonalized twice), with no
// generalized inverse involved.

// The running sum of a[i] * b[i], in index order.
inline double dot(const Vec& a, const Vec& b) {
    double s = 0;
    for (std::size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
    return s;
}

// v minus its projection on the orthonormal basis, taken twice.
inline Vec project_out(const std::vector<Vec>& basis, Vec v) {
    for (int pass = 0; pass < 2; ++pass)
        for (const Vec& u : basis) {
            const double d = dot(u, v);
            for (std::size_t i = 0; i < v.size(); ++i) v[i] -= d * u[i];
        }
    return v;
}

// Orthonormal basis of the columns; a column whose remainder is below 1e-9 of
// its length adds nothing.
inline std::vector<Vec> basis_of(const Mat& columns) {
    std::vector<Vec> basis;
    for (const Vec& c : columns) {
        Vec v = project_out(basis, c);
        const double length = std::sqrt(dot(c, c));
        const double norm = std::sqrt(dot(v, v));
        if (length == 0 || norm < 1e-9 * length) continue;
        for (double& x : v) x /= norm;
        basis.push_back(v);
    }
    return basis;
}

// Residual of y after the columns.
inline Vec residual(const Mat& columns, const Vec& y) { return project_out(basis_of(columns), y); }

// Residual sum of squares and rank of the fit of y on the columns.
struct fit {
    double rss;
    int rank;
};

inline fit least_squares(const Mat& columns, const Vec& y) {
    const std::vector<Vec> basis = basis_of(columns);
    const Vec r = project_out(basis, y);
    return {dot(r, r), static_cast<int>(basis.size())};
}

// Nested-model F of `factor` over `base` (base columns first).
inline double nested_F(const Mat& base, const Mat& factor, const Vec& y) {
    Mat full = base;
    full.insert(full.end(), factor.begin(), factor.end());
    const fit b = least_squares(base, y);
    const fit f = least_squares(full, y);
    const int df1 = f.rank - b.rank;
    const int df2 = static_cast<int>(y.size()) - f.rank;
    return ((b.rss - f.rss) / df1) / (f.rss / df2);
}

// Residual sum of squares of the least-squares fit of y on the columns X.
inline double rss(const Mat& X, const Vec& y) { return least_squares(X, y).rss; }

// Small deterministic generator for test data (not the analysis stream).
struct lcg {
    std::uint64_t s;
    explicit lcg(std::uint64_t seed) : s(seed) {}
    double next() {  // uniform in [0, 1)
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(s >> 11) * (1.0 / 9007199254740992.0);
    }
    double normal() {  // rough normal deviate: sum of 12 uniforms - 6
        double t = 0.0;
        for (int i = 0; i < 12; ++i) t += next();
        return t - 6.0;
    }
};

inline Vec random_vec(lcg& g, std::size_t n) {
    Vec v(n);
    for (double& x : v) x = g.normal();
    return v;
}

inline Mat random_cols(lcg& g, std::size_t n, std::size_t c) {
    Mat m(c);
    for (Vec& col : m) col = random_vec(g, n);
    return m;
}

inline Vec ones(std::size_t n) { return Vec(n, 1.0); }

}  // namespace test_la

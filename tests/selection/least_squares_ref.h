// An independent least-squares route for checking F statistics: residual sums
// of squares and ranks by modified Gram-Schmidt (orthogonalized twice), with
// no generalized inverse involved.
#pragma once

#include <cmath>
#include <vector>

#include "numeric/types.h"

namespace ref {

inline double dot(const Vec& a, const Vec& b)
{
    double s = 0;
    for (std::size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
    return s;
}

// v minus its projection on the orthonormal basis, taken twice.
inline Vec project_out(const std::vector<Vec>& basis, Vec v)
{
    for (int pass = 0; pass < 2; ++pass)
        for (const Vec& u : basis) {
            const double d = dot(u, v);
            for (std::size_t i = 0; i < v.size(); ++i) v[i] -= d * u[i];
        }
    return v;
}

// Orthonormal basis of the columns; a column whose remainder is below 1e-9 of
// its length adds nothing.
inline std::vector<Vec> basis_of(const Mat& columns)
{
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

struct fit {
    double rss;
    int rank;
};

inline fit least_squares(const Mat& columns, const Vec& y)
{
    const std::vector<Vec> basis = basis_of(columns);
    const Vec r = project_out(basis, y);
    return {dot(r, r), static_cast<int>(basis.size())};
}

// Nested-model F of `factor` over `base` (base columns first).
inline double nested_F(const Mat& base, const Mat& factor, const Vec& y)
{
    Mat full = base;
    full.insert(full.end(), factor.begin(), factor.end());
    const fit b = least_squares(base, y);
    const fit f = least_squares(full, y);
    const int df1 = f.rank - b.rank;
    const int df2 = static_cast<int>(y.size()) - f.rank;
    return ((b.rss - f.rss) / df1) / (f.rss / df2);
}

}  // namespace ref

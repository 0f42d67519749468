// Structured covariance algebra of a mixed model: block-diagonal part by
// level, low-rank part by the Woodbury identity (see structured_v.h).
#include "models/structured_v.h"

#include <cmath>
#include <cstddef>
#include <utility>

#include "numeric/inverse.h"

namespace {

using std::size_t;

// Inverse of the r x r row-major matrix a (in place) by Gauss-Jordan
// elimination with partial pivoting, then made exactly symmetric. K is
// positive definite for positive weights, so no pivot vanishes; scale does
// not matter (no absolute threshold).
void invert_small(Vec& a, int r) {
    const size_t n = static_cast<size_t>(r);
    // inv starts as the identity and receives every row operation applied to a, so once a has
    // become the identity, inv holds the inverse.
    Vec inv(n * n, 0.0);
    for (size_t i = 0; i < n; ++i) inv[i * n + i] = 1.0;
    for (size_t c = 0; c < n; ++c) {
        size_t piv = c;
        for (size_t i = c + 1; i < n; ++i)
            if (std::fabs(a[i * n + c]) > std::fabs(a[piv * n + c])) piv = i;
        if (piv != c)
            for (size_t j = 0; j < n; ++j) {
                std::swap(a[c * n + j], a[piv * n + j]);
                std::swap(inv[c * n + j], inv[piv * n + j]);
            }
        // d, and f further down, are copied first because the loops overwrite the very entries
        // they come from; dividing by a[c * n + c] directly would change the divisor at j = c.
        const double d = a[c * n + c];
        for (size_t j = 0; j < n; ++j) {
            a[c * n + j] /= d;
            inv[c * n + j] /= d;
        }
        for (size_t i = 0; i < n; ++i) {
            if (i == c) continue;
            const double f = a[i * n + c];
            if (f == 0.0) continue;
            for (size_t j = 0; j < n; ++j) {
                a[i * n + j] -= f * a[c * n + j];
                inv[i * n + j] -= f * inv[c * n + j];
            }
        }
    }
    // Rounding can leave mirrored entries slightly apart; both get their average, e.g. 0.25 and
    // 0.27 become 0.26.
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < i; ++j) {
            const double s = 0.5 * (inv[i * n + j] + inv[j * n + i]);
            inv[i * n + j] = s;
            inv[j * n + i] = s;
        }
    a.swap(inv);
}

double dot(const double* a, const double* b, size_t n) {
    double s = 0.0;
    for (size_t i = 0; i < n; ++i) s += a[i] * b[i];
    return s;
}

// u'x for a sparse column.
double sparse_dot(const Vec& val, const std::vector<int>& row, const double* x) {
    double s = 0.0;
    for (size_t e = 0; e < row.size(); ++e) s += val[e] * x[static_cast<size_t>(row[e])];
    return s;
}

}  // namespace

// Splits the columns into the block factor and the rest. It must run before build, and again
// whenever the columns, their values or n change, because _row_val, _u2 and _other are cached
// here. The result tells whether fewer than n columns are left outside the block, which is the
// upper limit for the size of the matrix that build inverts.
bool structured_v::plan(const model_columns& m) {
    const std::vector<int>& levels = *m.levels;
    const std::vector<Vec>& vals = *m.U_val;
    const std::vector<std::vector<int>>& rows = *m.U_row;
    const int k = static_cast<int>(levels.size()) - 1;
    _n = m.n;
    _col_factor.assign(rows.size(), 0);
    // The factor with at most one non-zero entry per row and the most
    // non-zero columns (the first of equals) is the block part.
    _block = -1;
    int best = 0;
    std::vector<int> seen(static_cast<size_t>(_n), -1);
    int c = 0;
    for (int f = 0; f < k; ++f) {
        bool one_per_row = true;
        int nonzero = 0;
        for (int t = 0; t < levels[static_cast<size_t>(f)]; ++t, ++c) {
            _col_factor[static_cast<size_t>(c)] = f;
            const std::vector<int>& rw = rows[static_cast<size_t>(c)];
            if (!rw.empty()) ++nonzero;
            for (int i : rw) {
                // seen[i] holds the last factor with an entry in row i, so it needs no reset
                // between factors. Meeting the current f again means that two of its levels share
                // the row, which rules it out as the block.
                if (seen[static_cast<size_t>(i)] == f) one_per_row = false;
                seen[static_cast<size_t>(i)] = f;
            }
        }
        // Starting from best = 0, the strict comparison also passes over a factor whose columns
        // are all empty. If none qualifies, _block stays -1 and H is just I / w_e. With counts 4,
        // 7, 7 the second factor wins.
        if (one_per_row && nonzero > best) {
            best = nonzero;
            _block = f;
        }
    }
    _block_c0 = 0;
    for (int f = 0; f < _block; ++f) _block_c0 += levels[static_cast<size_t>(f)];
    _mb = _block < 0 ? 0 : levels[static_cast<size_t>(_block)];
    _row_level.assign(static_cast<size_t>(_n), -1);
    _row_val.assign(static_cast<size_t>(_n), 0.0);
    _u2.assign(static_cast<size_t>(_mb), 0.0);
    // No row has two entries in the block, so one level and one value per row describe it
    // completely; rows outside its levels keep -1.
    for (int l = 0; l < _mb; ++l) {
        const size_t col = static_cast<size_t>(_block_c0 + l);
        for (size_t e = 0; e < rows[col].size(); ++e) {
            const size_t i = static_cast<size_t>(rows[col][e]);
            _row_level[i] = l;
            _row_val[i] = vals[col][e];
        }
        double s = 0.0;
        for (double v : vals[col]) s += v * v;
        _u2[static_cast<size_t>(l)] = s;
    }
    _other.clear();
    for (size_t col = 0; col < rows.size(); ++col)
        if (_col_factor[col] != _block && !rows[col].empty()) _other.push_back(static_cast<int>(col));
    _has_Q = false;
    _level_sum.assign(static_cast<size_t>(_mb), 0.0);
    return static_cast<int>(_other.size()) < _n;
}

// The levels share no rows, so their rank-one corrections do not interact and can be applied
// together. _level_sum is scratch space held by the object, so calls on the same object must not
// overlap in time. The sums are complete before out is written, so out may be x itself.
void structured_v::apply_H(const double* x, double* out) const {
    // H = (I - sum_l kappa_l u_l u_l') / w_e: one sum over the rows of every
    // level, then each row corrected by its level's sum.
    const size_t n = static_cast<size_t>(_n);
    if (_mb > 0) {
        for (double& s : _level_sum) s = 0.0;
        for (size_t i = 0; i < n; ++i) {
            const int l = _row_level[i];
            if (l >= 0) _level_sum[static_cast<size_t>(l)] += _row_val[i] * x[i];
        }
        for (int l = 0; l < _mb; ++l) _level_sum[static_cast<size_t>(l)] *= _kappa[static_cast<size_t>(l)];
    }
    for (size_t i = 0; i < n; ++i) {
        const int l = _row_level[i];
        const double xi = l >= 0 ? x[i] - _row_val[i] * _level_sum[static_cast<size_t>(l)] : x[i];
        out[i] = xi / _we;
    }
}

void structured_v::H_column(const model_columns& m, int c, double* out) const {
    const size_t n = static_cast<size_t>(_n);
    Vec dense(n, 0.0);
    const Vec& val = (*m.U_val)[static_cast<size_t>(c)];
    const std::vector<int>& row = (*m.U_row)[static_cast<size_t>(c)];
    for (size_t e = 0; e < row.size(); ++e) dense[static_cast<size_t>(row[e])] = val[e];
    apply_H(dense.data(), out);
}

double structured_v::H_quad(const model_columns& m, int c) const {
    const Vec& val = (*m.U_val)[static_cast<size_t>(c)];
    const std::vector<int>& row = (*m.U_row)[static_cast<size_t>(c)];
    if (row.empty()) return 0.0;
    if (_block >= 0 && c >= _block_c0 && c < _block_c0 + _mb) {
        // A level of the block part: H u_l = h_l u_l with h_l = (1 - kappa_l |u_l|^2) / w_e.
        const size_t l = static_cast<size_t>(c - _block_c0);
        // This equals |u_l|^2 / (w_e + w_b |u_l|^2): w_b = 2, w_e = 1 and |u_l|^2 = 4 give kappa =
        // 2/9 and (1 - 8/9) * 4 = 4/9, without a pass over the rows.
        return (1.0 - _kappa[l] * _u2[l]) / _we * _u2[l];
    }
    Vec Hu(static_cast<size_t>(_n));
    H_column(m, c, Hu.data());
    return sparse_dot(val, row, Hu.data());
}

// E is stored column after column, n values each: first the _r columns F = H Z from build, then
// the _pq columns A = V^-1 X from build_Q. out takes _q values, so its length depends on whether
// build_Q has run since build.
void structured_v::Et_dense(const double* x, double* out) const {
    const size_t n = static_cast<size_t>(_n);
    for (size_t c = 0; c < static_cast<size_t>(_q); ++c) out[c] = dot(_E.data() + c * n, x, n);
}

void structured_v::Et_sparse(const model_columns& m, int col, double* out) const {
    const size_t n = static_cast<size_t>(_n);
    const Vec& val = (*m.U_val)[static_cast<size_t>(col)];
    const std::vector<int>& row = (*m.U_row)[static_cast<size_t>(col)];
    for (size_t c = 0; c < static_cast<size_t>(_q); ++c) out[c] = sparse_dot(val, row, _E.data() + c * n);
}

// N is block-diagonal, K^-1 for the first r entries and G for the last pq, so it is applied
// without being formed. With r = 2 and pq = 1, y[0] and y[1] come from K^-1 and y[2] is G x[2]. y
// must not overlap x, which is read again for each entry.
void structured_v::apply_N(const double* x, double* y) const {
    const size_t r = static_cast<size_t>(_r), pq = static_cast<size_t>(_pq);
    for (size_t a = 0; a < r; ++a) y[a] = dot(_Kinv.data() + a * r, x, r);
    for (size_t a = 0; a < pq; ++a) y[r + a] = dot(_G.data() + a * pq, x + r, pq);
}

// Prepares V^-1 for the weights w, one per factor with the residual last. It relies on the split
// made by plan and must run again for new weights. It discards what build_Q added, so build_Q has
// to follow before Q is used. The residual weight is a divisor throughout and must not be 0.
void structured_v::build(const model_columns& m, const Vec& w) {
    const std::vector<int>& levels = *m.levels;
    const size_t n = static_cast<size_t>(_n);
    const int k = static_cast<int>(levels.size()) - 1;
    _we = w[static_cast<size_t>(k)];
    _kappa.assign(static_cast<size_t>(_mb), 0.0);
    if (_block >= 0) {
        const double wb = w[static_cast<size_t>(_block)];
        // This is the Sherman-Morrison factor for the inverse of w_e I + w_b u_l u_l'. A zero
        // block weight gives 0, which leaves H = I / w_e; an empty level gets w_b / w_e, but no
        // row refers to it.
        for (size_t l = 0; l < static_cast<size_t>(_mb); ++l) _kappa[l] = wb / (wb * _u2[l] + _we);
    }
    // Z: the other non-zero columns whose factor has a non-zero weight.
    _Z.clear();
    // A zero weight adds nothing to V, while its 1 / w on the diagonal of K would be infinite.
    for (int c : _other)
        if (w[static_cast<size_t>(_col_factor[static_cast<size_t>(c)])] != 0.0) _Z.push_back(c);
    _r = static_cast<int>(_Z.size());
    _pq = 0;
    _q = _r;
    _has_Q = false;
    const size_t r = static_cast<size_t>(_r);
    _E.assign(n * r, 0.0);
    for (size_t t = 0; t < r; ++t) H_column(m, _Z[t], _E.data() + t * n);
    // K = D^-1 + Z'H Z, upper triangle mirrored.
    _Kinv.assign(r * r, 0.0);
    for (size_t a = 0; a < r; ++a) {
        const size_t ca = static_cast<size_t>(_Z[a]);
        for (size_t b = a; b < r; ++b) {
            double s = sparse_dot((*m.U_val)[ca], (*m.U_row)[ca], _E.data() + b * n);
            // A single column with weight 0.5 and u'H u = 3, for instance, gives K = 2 + 3 = 5.
            if (a == b) s += 1.0 / w[static_cast<size_t>(_col_factor[ca])];
            _Kinv[a * r + b] = s;
            _Kinv[b * r + a] = s;
        }
    }
    // Up to here _Kinv holds K itself; the inversion works in place.
    if (r > 0) invert_small(_Kinv, _r);
}

// Reads only the first _r columns of E, so the result is the same before and after build_Q. out
// must not be x, because F'x is formed after apply_H has filled out.
void structured_v::apply_Vi(const double* x, double* out) const {
    // V^-1 x = H x - F K^-1 F'x.
    const size_t n = static_cast<size_t>(_n), r = static_cast<size_t>(_r);
    apply_H(x, out);
    if (r == 0) return;
    Vec f(r), t(r);
    for (size_t a = 0; a < r; ++a) f[a] = dot(_E.data() + a * n, x, n);
    for (size_t a = 0; a < r; ++a) t[a] = dot(_Kinv.data() + a * r, f.data(), r);
    for (size_t a = 0; a < r; ++a) {
        const double* Fa = _E.data() + a * n;
        for (size_t i = 0; i < n; ++i) out[i] -= Fa[i] * t[a];
    }
}

// Extends E from F to F and A side by side, with A = V^-1 X, and sets G, which turns V^-1 into Q =
// V^-1 - A G A'. Both subtracted parts then have the form E N E', so the methods for Q can run
// over all _q columns alike. build must have run for the current weights.
void structured_v::build_Q(const model_columns& m) {
    const size_t n = static_cast<size_t>(_n), r = static_cast<size_t>(_r);
    const Mat& X = *m.X;
    // With at most one fixed column, that column is the column of ones.
    const Vec ones = X.size() <= 1 ? Vec(n, 1.0) : Vec();
    std::vector<const double*> cols;
    if (X.size() <= 1)
        cols.push_back(ones.data());
    else
        for (const Vec& x : X) cols.push_back(x.data());
    _pq = static_cast<int>(cols.size());
    const size_t pq = cols.size();
    _q = _r + _pq;
    // Column-major storage lets the resize keep F in front and append A. The pointers into _E are
    // taken afterwards, since the resize may move the buffer.
    _E.resize(n * (r + pq));
    for (size_t l = 0; l < pq; ++l) apply_Vi(cols[l], _E.data() + (r + l) * n);
    // G = (X'A)^-, lower triangle computed and mirrored; with the column of
    // ones alone, 1 / (1'V^-1 1).
    _G.assign(pq * pq, 0.0);
    for (size_t l = 0; l < pq; ++l)
        for (size_t j = 0; j <= l; ++j) {
            const double s = dot(cols[l], _E.data() + (r + j) * n, n);
            _G[l * pq + j] = s;
            _G[j * pq + l] = s;
        }
    if (X.size() <= 1) {
        _G[0] = 1.0 / _G[0];
    } else {
        mat_function::inverse_workspace iws;
        mat_function::inverse_svdcmp(_G.data(), _pq, 1e-8, iws);
    }
    _has_Q = true;
}

// Takes on the order of n q operations instead of the n^2 of a stored Q. As in apply_Vi, out must
// not be x.
void structured_v::apply_Q(const double* x, double* out) const {
    // Q x = H x - E N E'x.
    const size_t n = static_cast<size_t>(_n), q = static_cast<size_t>(_q);
    apply_H(x, out);
    Vec v(q), nv(q);
    Et_dense(x, v.data());
    apply_N(v.data(), nv.data());
    for (size_t c = 0; c < q; ++c) {
        const double* Ec = _E.data() + c * n;
        for (size_t i = 0; i < n; ++i) out[i] -= Ec[i] * nv[c];
    }
}

// Sets up the normal equations M b = g of generalized least squares, with M = X'V^-1 X and g =
// X'V^-1 y. It needs build but not build_Q, and takes the columns of X as they are, even a single
// one.
void structured_v::gls_system(const model_columns& m, Vec& M, Vec& g) const {
    const Mat& X = *m.X;
    const Vec& y = *m.Y;
    const size_t n = static_cast<size_t>(_n), p = X.size();
    Vec A(n * p);
    for (size_t l = 0; l < p; ++l) apply_Vi(X[l].data(), A.data() + l * n);
    M.assign(p * p, 0.0);
    g.assign(p, 0.0);
    for (size_t l = 0; l < p; ++l) {
        for (size_t j = 0; j <= l; ++j) {
            const double s = dot(X[l].data(), A.data() + j * n, n);
            M[l * p + j] = s;
            M[j * p + l] = s;
        }
        // V^-1 is symmetric, so (V^-1 x_l)'y equals x_l'V^-1 y and y needs no apply_Vi of its own.
        g[l] = dot(A.data() + l * n, y.data(), n);
    }
}

// Sums o (1 - o d) over the diagonal entries d of U_i'V^-1 U_i, where the residual i = k has the
// identity as its U_i. Only F and K^-1 are used, so build is enough.
double structured_v::em_trace(const model_columns& m, int i, double o) const {
    const std::vector<int>& levels = *m.levels;
    const size_t n = static_cast<size_t>(_n), r = static_cast<size_t>(_r);
    const int k = static_cast<int>(levels.size()) - 1;
    double trace = 0.0;
    if (i == k) {
        // Diagonal of V^-1: H[j][j] - sum_ab F[j][a] K^-1[a][b] F[j][b].
        Vec f(r);
        for (size_t j = 0; j < n; ++j) {
            const int l = _row_level[j];
            double d = l >= 0 ? (1.0 - _kappa[static_cast<size_t>(l)] * _row_val[j] * _row_val[j]) / _we : 1.0 / _we;
            // Row j of F lies across the columns, n values apart, so it is gathered before the dot
            // products.
            for (size_t a = 0; a < r; ++a) f[a] = _E[a * n + j];
            for (size_t a = 0; a < r; ++a) d -= f[a] * dot(_Kinv.data() + a * r, f.data(), r);
            trace += o * (1.0 - o * d);
        }
        return trace;
    }
    int c0 = 0;
    for (int f = 0; f < i; ++f) c0 += levels[static_cast<size_t>(f)];
    Vec f(r);
    for (int t = 0; t < levels[static_cast<size_t>(i)]; ++t) {
        const int c = c0 + t;
        const Vec& val = (*m.U_val)[static_cast<size_t>(c)];
        const std::vector<int>& row = (*m.U_row)[static_cast<size_t>(c)];
        double cjj = 0.0;
        if (!row.empty()) {
            // u'V^-1 u = u'H u - f'K^-1 f with f = F'u.
            cjj = H_quad(m, c);
            for (size_t a = 0; a < r; ++a) f[a] = sparse_dot(val, row, _E.data() + a * n);
            for (size_t a = 0; a < r; ++a) cjj -= f[a] * dot(_Kinv.data() + a * r, f.data(), r);
        }
        // An empty column keeps cjj = 0 and so adds the whole of o. With o = 0.5 and cjj = 1.2 the
        // term is 0.5 * (1 - 0.6) = 0.2.
        trace += o * (1.0 - o * cjj);
    }
    return trace;
}

// Fills the symmetric S with S[i][j] = tr(Q V_i Q V_j), the residual's V being the identity,
// without forming Q. Columns outside the block go through stored vectors Q u_t; the block goes
// through q x q matrices, so its levels need not be paired with one another. build and build_Q
// must both have run for the current weights.
void structured_v::minque_traces(const model_columns& m, Mat& S) const {
    const std::vector<int>& levels = *m.levels;
    const std::vector<Vec>& vals = *m.U_val;
    const std::vector<std::vector<int>>& rows = *m.U_row;
    const size_t n = static_cast<size_t>(_n), q = static_cast<size_t>(_q);
    const int k = static_cast<int>(levels.size()) - 1;
    const size_t K = static_cast<size_t>(k) + 1;
    std::vector<int> c0(K, 0);
    // c0[f] is the first column of factor f: with 3 and 4 levels before the residual it holds 0,
    // 3, 7.
    for (int f = 1; f <= k; ++f)
        c0[static_cast<size_t>(f)] = c0[static_cast<size_t>(f - 1)] + levels[static_cast<size_t>(f - 1)];

    // W_t = Q u_t = H u_t - E N E'u_t for the non-zero columns outside the block part.
    std::vector<int> w_of(rows.size(), -1);
    // Sized by _other and not by _Z: a factor with weight 0 is left out of V, but its own traces
    // still need Q u_t.
    std::vector<Vec> W(_other.size(), Vec(n));
    Vec v(q), nv(q);
    for (size_t o = 0; o < _other.size(); ++o) {
        const int c = _other[o];
        w_of[static_cast<size_t>(c)] = static_cast<int>(o);
        double* w = W[o].data();
        H_column(m, c, w);
        Et_sparse(m, c, v.data());
        apply_N(v.data(), nv.data());
        for (size_t a = 0; a < q; ++a) {
            const double* Ea = _E.data() + a * n;
            for (size_t i = 0; i < n; ++i) w[i] -= Ea[i] * nv[a];
        }
    }
    // Sum over the columns t of factor i and h of factor j of (u_h'W_t)^2,
    // factor i outside the block part.
    auto cross = [&](int i, int j) {
        double s = 0.0;
        for (int t = 0; t < levels[static_cast<size_t>(i)]; ++t) {
            const int wt = w_of[static_cast<size_t>(c0[static_cast<size_t>(i)] + t)];
            // For a factor outside the block, -1 marks an empty column, whose products are all 0.
            if (wt < 0) continue;
            const double* w = W[static_cast<size_t>(wt)].data();
            for (int h = 0; h < levels[static_cast<size_t>(j)]; ++h) {
                const size_t ch = static_cast<size_t>(c0[static_cast<size_t>(j)] + h);
                const double d = sparse_dot(vals[ch], rows[ch], w);
                s += d * d;
            }
        }
        return s;
    };

    // Block part: g_l = E'u_l, Ng_l = N g_l, u_l'Q u_l' = delta_ll' h_l |u_l|^2 - g_l'N g_l'.
    const size_t mb = static_cast<size_t>(_mb);
    Vec Gam(mb * q), NGam(mb * q), gNg(mb, 0.0), h(mb, 0.0);
    for (size_t l = 0; l < mb; ++l) {
        // An empty level keeps its initial zeros and so drops out of the later sums.
        if (rows[static_cast<size_t>(_block_c0) + l].empty()) continue;
        Et_sparse(m, _block_c0 + static_cast<int>(l), Gam.data() + l * q);
        apply_N(Gam.data() + l * q, NGam.data() + l * q);
        gNg[l] = dot(Gam.data() + l * q, NGam.data() + l * q, q);
        // h_l equals 1 / (w_e + w_b |u_l|^2), the eigenvalue of H that belongs to u_l.
        h[l] = (1.0 - _kappa[l] * _u2[l]) / _we;
    }
    // Omega = E'E.
    Vec Omega(q * q);
    for (size_t a = 0; a < q; ++a)
        for (size_t b = a; b < q; ++b) {
            const double s = dot(_E.data() + a * n, _E.data() + b * n, n);
            Omega[a * q + b] = s;
            Omega[b * q + a] = s;
        }
    // tr((N A)^2) for a symmetric q x q A.
    auto trace_NA2 = [&](const Vec& A) {
        // P = N A is built column by column. It is not symmetric in general, so the trace of its
        // square needs P[a][b] P[b][a] and not the squared entries.
        Vec P(q * q), col(q), ncol(q);
        for (size_t b = 0; b < q; ++b) {
            for (size_t a = 0; a < q; ++a) col[a] = A[a * q + b];
            apply_N(col.data(), ncol.data());
            for (size_t a = 0; a < q; ++a) P[a * q + b] = ncol[a];
        }
        double s = 0.0;
        for (size_t a = 0; a < q; ++a)
            for (size_t b = 0; b < q; ++b) s += P[a * q + b] * P[b * q + a];
        return s;
    };

    S.assign(K, Vec(K, 0.0));
    for (int i = 0; i <= k; ++i) {
        for (int j = i; j <= k; ++j) {
            double s = 0.0;
            if (j < k) {
                if (i != _block && j != _block) {
                    s = cross(i, j);
                } else if (i != _block || j != _block) {
                    // Only the factor outside the block has stored vectors W, so it goes first;
                    // the swap changes nothing because u_h'Q u_t = u_t'Q u_h.
                    s = cross(i == _block ? j : i, _block);
                } else {
                    // ||U_b'Q U_b||^2: the diagonal level by level, then the
                    // off-diagonal sum tr((N Psi)^2) - sum_l (g_l'N g_l)^2.
                    Vec Psi(q * q, 0.0);
                    double diag = 0.0, diag_g = 0.0;
                    for (size_t l = 0; l < mb; ++l) {
                        const double d = h[l] * _u2[l] - gNg[l];
                        diag += d * d;
                        diag_g += gNg[l] * gNg[l];
                        const double* g = Gam.data() + l * q;
                        for (size_t a = 0; a < q; ++a)
                            for (size_t b = 0; b < q; ++b) Psi[a * q + b] += g[a] * g[b];
                    }
                    // For two different levels the H part vanishes, as they share no rows, leaving
                    // (g_l'N g_l')^2. With q = 1, N = 0.5 and g = 1 and 2, Psi is 5 and the trace
                    // 2.5^2 = 6.25; less 0.5^2 + 2^2 = 4.25 this leaves 2, which is twice (0.5 * 1
                    // * 2)^2.
                    s = diag + (trace_NA2(Psi) - diag_g);
                }
            } else if (i < k) {
                if (i != _block) {
                    // With the identity as V_j the trace is the sum of |Q u_t|^2, and those
                    // vectors are already in W.
                    for (int t = 0; t < levels[static_cast<size_t>(i)]; ++t) {
                        const int wt = w_of[static_cast<size_t>(c0[static_cast<size_t>(i)] + t)];
                        if (wt < 0) continue;
                        for (double x : W[static_cast<size_t>(wt)]) s += x * x;
                    }
                } else {
                    // ||Q u_l||^2 = h_l^2 |u_l|^2 - 2 h_l g_l'N g_l + (N g_l)'Omega (N g_l).
                    for (size_t l = 0; l < mb; ++l) {
                        const double* ng = NGam.data() + l * q;
                        double quad = 0.0;
                        for (size_t a = 0; a < q; ++a) quad += ng[a] * dot(Omega.data() + a * q, ng, q);
                        // The middle term is this short because H u_l = h_l u_l, which turns u_l'H
                        // E N g_l into h_l g_l'N g_l.
                        s += h[l] * h[l] * _u2[l] - 2.0 * h[l] * gNg[l] + quad;
                    }
                }
            } else {
                // ||Q||^2 = tr(H^2) - 2 tr(N E'H E) + tr((N Omega)^2).
                double trH2 = 0.0;
                std::vector<int> count(mb, 0);
                for (size_t r = 0; r < n; ++r)
                    if (_row_level[r] >= 0)
                        ++count[static_cast<size_t>(_row_level[r])];
                    else
                        trH2 += 1.0;
                for (size_t l = 0; l < mb; ++l)
                    if (count[l] > 0) {
                        const double e = 1.0 - _kappa[l] * _u2[l];
                        // On the rows of one level, w_e H has the eigenvalue e once and 1 for the
                        // remaining count - 1. Three rows with entries 1, w_b = 2 and w_e = 1 give
                        // e = 1 - (2/7) * 3 = 1/7 and add 2 + 1/49.
                        trH2 += (count[l] - 1) + e * e;
                    }
                // The sum so far belongs to w_e H, so its square carries w_e^2.
                trH2 /= _we * _we;
                Vec HE(n), EHE(q * q);
                for (size_t b = 0; b < q; ++b) {
                    apply_H(_E.data() + b * n, HE.data());
                    for (size_t a = 0; a <= b; ++a) {
                        const double x = dot(_E.data() + a * n, HE.data(), n);
                        EHE[a * q + b] = x;
                        EHE[b * q + a] = x;
                    }
                }
                Vec col(q), ncol(q);
                double tNT = 0.0;
                for (size_t b = 0; b < q; ++b) {
                    for (size_t a = 0; a < q; ++a) col[a] = EHE[a * q + b];
                    apply_N(col.data(), ncol.data());
                    // Only entry b of column b lies on the diagonal of N E'H E.
                    tNT += ncol[b];
                }
                s = trH2 - 2.0 * tNT + trace_NA2(Omega);
            }
            S[static_cast<size_t>(i)][static_cast<size_t>(j)] = s;
            S[static_cast<size_t>(j)][static_cast<size_t>(i)] = s;
        }
    }
}

void structured_v::write_out(Vec& out, bool with_fixed) const {
    // Entry (i, j) = H[i][j] - sum_ab E[i][a] N[a][b] E[j][b], over the first
    // r columns of E alone for V^-1.
    const size_t n = static_cast<size_t>(_n), q = static_cast<size_t>(_q), r = static_cast<size_t>(_r);
    out.assign(n * n, 0.0);
    Vec ei(q, 0.0), t(q);
    for (size_t i = 0; i < n; ++i) {
        // Without the fixed part, the entries of ei from r on stay 0 and apply_N returns zeros
        // there. The loop over all q columns then subtracts F K^-1 F' alone, even after build_Q.
        for (size_t a = 0; a < (with_fixed ? q : r); ++a) ei[a] = _E[a * n + i];
        apply_N(ei.data(), t.data());
        for (size_t j = i; j < n; ++j) {
            double hij = i == j ? 1.0 : 0.0;
            // The test for >= 0 is needed because two rows outside the block both hold -1 and
            // would otherwise pass for members of one level.
            if (_row_level[i] >= 0 && _row_level[i] == _row_level[j])
                hij -= _kappa[static_cast<size_t>(_row_level[i])] * _row_val[i] * _row_val[j];
            double v = hij / _we;
            for (size_t a = 0; a < q; ++a) v -= _E[a * n + j] * t[a];
            out[i * n + j] = v;
            out[j * n + i] = v;
        }
    }
}

void structured_v::dense_Vi(Vec& out) const { write_out(out, false); }

// out is left empty unless build_Q has run since the last plan or build.
void structured_v::dense_Q(Vec& out) const {
    out.clear();
    if (_has_Q) write_out(out, true);
}

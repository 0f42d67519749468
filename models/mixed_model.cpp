// mixed_model: data input, sparse random columns, the inverse covariance
// matrix, the projection Q and the output operations.
#include "models/mixed_model.h"

#include <cmath>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>

#include "models/cross_func.h"
#include "numeric/inverse.h"

// Stores the data of a mixed model and turns variance weights into the inverse covariance matrix
// Vi, the projection Q and products with Q. import sets _n, which the push_back calls check
// lengths against, so it comes first. build_Vi or identity_Vi then picks a route through
// plan_route, compute_Q follows on that same route, and compute_Qy and component_UQy use the
// result. The structured route keeps its state in _sv, the dense one in the n x n members _Vi and
// _Q. Random columns are held twice, with all their non-zero entries and with the small ones
// filtered out; the products here read the filtered form.
mixed_model::mixed_model() : _seed(StatFunc::fixed_seed), _rng(StatFunc::fixed_seed) {}

mixed_model::~mixed_model() = default;

void mixed_model::import(const Vec& Y) {
    if (Y.empty()) throw "\"Y\" is a empty vector! mixed_model::import";
    _Y = Y;
    _n = static_cast<int>(Y.size());
    // The single entry is the residual's level count; k() is the list's size minus 1, so it reads
    // 0 until a random factor is added.
    _levels.assign(1, _n);
}

void mixed_model::push_back_X(const Mat& X) {
    if (X.empty()) throw "\"X\" is empty! mixed_model::push_back_X";
    if (static_cast<int>(X[0].size()) != _n) throw "The size of \"X\" and \"_n\" mismatch! mixed_model::push_back_X";
    for (const Vec& col : X) _X.push_back(col);
}

void mixed_model::push_back_X(const Vec& X_col) {
    if (static_cast<int>(X_col.size()) != _n)
        throw "The size of \"X_col\" and \"_n\" mismatch! mixed_model::push_back_X";
    _X.push_back(X_col);
}

namespace {

// Entries of a sparse column with |value| >= zero_tolerance, in row order.
void filter_small(const Vec& all_val, const std::vector<int>& all_row, Vec& val, std::vector<int>& row) {
    // The outputs may still hold an earlier result, as when rebuild_sparse passes existing
    // columns.
    val.clear();
    row.clear();
    for (std::size_t e = 0; e < all_row.size(); ++e)
        if (std::fabs(all_val[e]) >= zero_tolerance) {
            val.push_back(all_val[e]);
            row.push_back(all_row[e]);
        }
}

}  // namespace

void mixed_model::append_U_column(Vec&& all_val, std::vector<int>&& all_row) {
    _U_val.emplace_back();
    _U_row.emplace_back();
    // Filtering has to read both lists before they are moved into _U_all_val and _U_all_row below.
    filter_small(all_val, all_row, _U_val.back(), _U_row.back());
    _U_nz.push_back(static_cast<int>(_U_row.back().size()));
    _U_all_val.push_back(std::move(all_val));
    _U_all_row.push_back(std::move(all_row));
}

void mixed_model::push_back_U(const Mat& Ui) {
    if (Ui.empty()) throw "Empty Ui! mixed_model::push_back_U";
    if (static_cast<int>(Ui[0].size()) != _n)
        throw "The row number of \"Ui\" and \"_n\" mismatch! mixed_model::push_back_U";
    for (const Vec& col : Ui) {
        Vec val;
        std::vector<int> row;
        for (std::size_t i = 0; i < col.size(); ++i)
            if (col[i] != 0.0) {
                val.push_back(col[i]);
                row.push_back(static_cast<int>(i));
            }
        append_U_column(std::move(val), std::move(row));
    }
    if (_levels.empty()) _levels.push_back(_n);
    // The new count goes just before the residual's, which must stay last: with n = 10, a 3-level
    // and then a 2-level factor give {3, 2, 10}.
    _levels.insert(_levels.end() - 1, static_cast<int>(Ui.size()));
}

void mixed_model::push_back_U_labels(const std::vector<std::string>& labels) {
    if (labels.empty()) throw "Empty Ui! mixed_model::push_back_U";
    if (static_cast<int>(labels.size()) != _n)
        throw "The row number of \"Ui\" and \"_n\" mismatch! mixed_model::push_back_U";
    // Levels in order of first appearance, each column the indicator of its label.
    std::unordered_map<std::string, std::size_t> level_of;
    std::vector<std::vector<int>> rows;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        // emplace leaves a known label's index alone and gives a new label the next free column,
        // so labels a, b, a produce the row lists {0, 2} and {1}.
        const auto found = level_of.emplace(labels[i], rows.size());
        if (found.second) rows.emplace_back();
        rows[found.first->second].push_back(static_cast<int>(i));
    }
    for (std::vector<int>& row : rows) {
        Vec val(row.size(), 1.0);
        append_U_column(std::move(val), std::move(row));
    }
    if (_levels.empty()) _levels.push_back(_n);
    // Only the inner lists were moved out, so rows.size() is still the number of levels.
    _levels.insert(_levels.end() - 1, static_cast<int>(rows.size()));
}

// Needed when the full lists change by a path other than append_U_column, which keeps the filtered
// lists in step itself.
void mixed_model::rebuild_sparse() {
    const std::size_t cols = _U_all_val.size();
    _U_val.resize(cols);
    _U_row.resize(cols);
    _U_nz.resize(cols);
    for (std::size_t c = 0; c < cols; ++c) {
        filter_small(_U_all_val[c], _U_all_row[c], _U_val[c], _U_row[c]);
        _U_nz[c] = static_cast<int>(_U_row[c].size());
    }
}

// With levels {3, 2, 10}, factor 1 starts at column 3, and i = k() = 2 gives 5, the total number
// of random columns.
int mixed_model::first_column(int i) const {
    int c = 0;
    for (int f = 0; f < i; ++f) c += _levels[static_cast<std::size_t>(f)];
    return c;
}

// The view points at members of this object instead of copying them, so it must not outlive the
// object or be carried over to a copy of it.
model_columns mixed_model::columns() const {
    model_columns m;
    m.n = _n;
    m.Y = &_Y;
    m.X = &_X;
    m.U_val = &_U_val;
    m.U_row = &_U_row;
    m.levels = &_levels;
    return m;
}

bool mixed_model::plan_route() {
    // Chosen by the columns: the structured route unless the low-rank part
    // would have as many columns as there are observations.
    _structured = !_dense_always && _sv.plan(columns());
    // Dense matrices written out for the previous build do not match the new weights.
    _written_out = false;
    if (_structured) {
        _Vi.clear();
        _Q.clear();
    }
    return _structured;
}

// Writes Vi and Q together under one flag and then returns the stored copies until a new build or
// compute_Q resets it. Although const, it fills mutable members on the structured route.
const Vec& mixed_model::Vi() const {
    if (_structured && !_written_out) {
        _sv.dense_Vi(_Vi);
        _sv.dense_Q(_Q);
        _written_out = true;
    }
    return _Vi;
}

const Vec& mixed_model::Q() const {
    // Called for its side effect: on the structured route it brings _Q up to date as well.
    Vi();
    return _Q;
}

void mixed_model::identity_Vi() {
    if (plan_route()) {
        // The identity is the covariance with weight 0 for each random factor and 1 for the
        // residual, which is last.
        Vec w(static_cast<std::size_t>(k()) + 1, 0.0);
        w.back() = 1.0;
        _sv.build(columns(), w);
        return;
    }
    const std::size_t n = static_cast<std::size_t>(_n);
    _Vi.assign(n * n, 0.0);
    for (std::size_t i = 0; i < n; ++i) _Vi[i * n + i] = 1.0;
}

void mixed_model::sparse_times(const Vec& M, int col, double* z) const {
    // z[r] = sum_k M[r][row_k]*val_k, k increasing; M is symmetric, so row
    // row_k of M is read instead of its column.
    const std::size_t n = static_cast<std::size_t>(_n);
    for (std::size_t r = 0; r < n; ++r) z[r] = 0.0;
    const Vec& val = _U_val[static_cast<std::size_t>(col)];
    const std::vector<int>& row = _U_row[static_cast<std::size_t>(col)];
    // The work is one scaled row of M per stored entry, so a column with 3 entries reads 3 rows. z
    // is overwritten while M is still being read, so the two must not overlap.
    for (std::size_t k = 0; k < row.size(); ++k)
        CrossFunc::add_scaled(z, M.data() + static_cast<std::size_t>(row[k]) * n, val[k], _n);
}

void mixed_model::build_Vi(const Vec& w) {
    if (plan_route()) {
        _sv.build(columns(), w);
        return;
    }
    const std::size_t n = static_cast<std::size_t>(_n);
    const int k = this->k();
    _Vi.assign(n * n, 0.0);
    // Starts from the inverse of the residual part alone, so the residual weight must not be 0.
    const double diag = 1.0 / w[static_cast<std::size_t>(k)];
    for (std::size_t i = 0; i < n; ++i) _Vi[i * n + i] = diag;
    Vec z(n), cz(n);
    int col = 0;
    // Each update needs the Vi left by the one before it, and col runs on across factors to match
    // the stored column order.
    for (int f = 0; f < k; ++f) {
        const double wf = w[static_cast<std::size_t>(f)];
        for (int t = 0; t < _levels[static_cast<std::size_t>(f)]; ++t, ++col) {
            // An update with weight 0 or an all-zero column changes nothing.
            if (wf == 0.0 || _U_nz[static_cast<std::size_t>(col)] == 0) continue;
            // Sherman-Morrison: z = Vi u, s = u'z, Vi -= c z z' with c = w/(1 + w s).
            sparse_times(_Vi, col, z.data());
            const Vec& val = _U_val[static_cast<std::size_t>(col)];
            const std::vector<int>& row = _U_row[static_cast<std::size_t>(col)];
            double s = 0.0;
            for (std::size_t e = 0; e < row.size(); ++e) s += val[e] * z[static_cast<std::size_t>(row[e])];
            // For n = 2, residual weight 1, u = (1, 1) and w = 1: z = (1, 1), s = 2 and c = 1/3,
            // so Vi becomes 2/3 on the diagonal and -1/3 off it, the inverse of {{2, 1}, {1, 2}}.
            const double c = wf / (1.0 + wf * s);
            for (std::size_t r = 0; r < n; ++r) cz[r] = c * z[r];
            // Entry (a, b) with a <= b gets Vi[a][b] - (c z[a]) z[b]; the lower
            // triangle receives the same value, so Vi stays exactly symmetric.
            for (std::size_t q = 0; q < n; ++q) {
                double* vq = _Vi.data() + q * n;
                // Left of the diagonal cz is taken at the column index, from the diagonal on at
                // the row index. Entries (2, 0) and (0, 2) thus both subtract cz[0] * z[2], with
                // the same rounding.
                CrossFunc::sub_scaled(vq, cz.data(), z[q], static_cast<int>(q));
                CrossFunc::sub_scaled(vq + q, z.data() + q, cz[q], static_cast<int>(n - q));
            }
        }
    }
}

void mixed_model::vi_x(Vec& A, Vec& M) const {
    const int p = this->p();
    const std::size_t n = static_cast<std::size_t>(_n);
    std::vector<const double*> cols(static_cast<std::size_t>(p));
    for (int l = 0; l < p; ++l) cols[static_cast<std::size_t>(l)] = _X[static_cast<std::size_t>(l)].data();
    Vec xt;
    // ld is the row stride of both xt and A and can exceed p, so callers must step through A by
    // ld.
    const int ld = CrossFunc::transpose_columns(cols.data(), p, _n, xt);
    // A[i][l] = sum_j Vi[i][j]*X[l][j], rows padded to ld with zeros.
    std::vector<const double*> vi_rows(n);
    for (std::size_t i = 0; i < n; ++i) vi_rows[i] = _Vi.data() + i * n;
    A.assign(n * static_cast<std::size_t>(ld), 0.0);
    CrossFunc::multi_dot(vi_rows.data(), _n, xt.data(), _n, p, ld, A.data(), ld);
    // M[l][m] = sum_i X[l][i]*A[i][m] for m <= l, mirrored.
    Vec full(static_cast<std::size_t>(p) * p);
    CrossFunc::multi_dot(cols.data(), p, A.data(), _n, p, ld, full.data(), p);
    M.assign(static_cast<std::size_t>(p) * p, 0.0);
    for (int l = 0; l < p; ++l)
        for (int m = 0; m <= l; ++m) {
            // Only the lower half of full is used, which makes M exactly symmetric even where
            // rounding differs between the halves.
            M[static_cast<std::size_t>(l) * p + m] = full[static_cast<std::size_t>(l) * p + m];
            M[static_cast<std::size_t>(m) * p + l] = full[static_cast<std::size_t>(l) * p + m];
        }
}

void mixed_model::compute_Q() {
    if (_structured) {
        _sv.build_Q(columns());
        // A Q written out earlier is stale now, so the next Vi() or Q() call must write both
        // again.
        _written_out = false;
        return;
    }
    const int p = this->p();
    const std::size_t n = static_cast<std::size_t>(_n);
    _Q.resize(n * n);  // every entry is written below
    if (p <= 1) {
        // The single fixed column is the column of ones:
        // Q[i][j] = Vi[i][j] - r_i r_j / a, r_i the row sums (j increasing;
        // Vi is symmetric, so its rows are added as columns), a = sum of r_i.
        Vec rs(n, 0.0);
        for (std::size_t j = 0; j < n; ++j) CrossFunc::add_to(rs.data(), _Vi.data() + j * n, _n);
        double a = 0.0;
        for (std::size_t i = 0; i < n; ++i) a += rs[i];
        for (std::size_t i = 0; i < n; ++i)
            CrossFunc::sub_ratio(_Q.data() + i * n, _Vi.data() + i * n, rs.data(), rs[i], a, _n);
        return;
    }
    Vec A, G;
    vi_x(A, G);
    mat_function::inverse_workspace iws;
    // G enters as X'Vi X and is overwritten with its generalized inverse, which the sums below
    // rely on.
    mat_function::inverse_svdcmp(G.data(), p, 1e-8, iws);
    const int ld = CrossFunc::padded_width(p);
    // Columns of A, contiguous over the observations.
    const std::size_t up = static_cast<std::size_t>(p);
    Vec Acol(up * n);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t m = 0; m < up; ++m) Acol[m * n + i] = A[i * static_cast<std::size_t>(ld) + m];
    // Q[i][j] = Vi[i][j] - sum_l sum_m A[i][l]*G[l][m]*A[j][m] for j <= i, mirrored.
    Vec P(up * up), sums(n);
    // P holds the part of the double sum that depends on row i alone, so one bilinear_sums call
    // serves all j up to i. Entries right of the diagonal are filled by the mirroring of later
    // rows.
    for (std::size_t i = 0; i < n; ++i) {
        const double* ai = A.data() + i * static_cast<std::size_t>(ld);
        for (std::size_t l = 0; l < up; ++l)
            for (std::size_t m = 0; m < up; ++m) P[l * up + m] = ai[l] * G[l * up + m];
        CrossFunc::bilinear_sums(P.data(), p, Acol.data(), _n, static_cast<int>(i) + 1, sums.data());
        for (std::size_t j = 0; j <= i; ++j) {
            const double q = _Vi[i * n + j] - sums[j];
            _Q[i * n + j] = q;
            _Q[j * n + i] = q;
        }
    }
}

void mixed_model::compute_Qy(Vec& out) const {
    // Qy[r] = sum_j Q[r][j]*y[j], j increasing; Q is symmetric, so rows j
    // are read contiguously.
    const std::size_t n = static_cast<std::size_t>(_n);
    // The dense loop adds to out, so it has to start from zeros.
    out.assign(n, 0.0);
    if (_structured) {
        _sv.apply_Q(_Y.data(), out.data());
        return;
    }
    for (std::size_t j = 0; j < n; ++j) CrossFunc::add_scaled(out.data(), _Q.data() + j * n, _Y[j], _n);
}

void mixed_model::component_UQy(int i, const Vec& Qy, Vec& out) const {
    // The residual has no stored columns; its design is the identity, so the product is Qy itself.
    if (i == k()) {
        out = Qy;
        return;
    }
    const int c0 = first_column(i);
    const int ci = _levels[static_cast<std::size_t>(i)];
    out.assign(static_cast<std::size_t>(ci), 0.0);
    for (int t = 0; t < ci; ++t) {
        const Vec& val = _U_val[static_cast<std::size_t>(c0 + t)];
        const std::vector<int>& row = _U_row[static_cast<std::size_t>(c0 + t)];
        // A column whose entries were all filtered out keeps the sum 0, so out still has one value
        // per level.
        double s = 0.0;
        for (std::size_t e = 0; e < row.size(); ++e) s += val[e] * Qy[static_cast<std::size_t>(row[e])];
        out[static_cast<std::size_t>(t)] = s;
    }
}

Vec mixed_model::var_cmp() const {
    if (_var.empty()) throw "No variance found! mixed_model::var_cmp";
    return _var;
}

namespace {

// Covers lists shorter than _b, since fixed_gls and fixed_ols set the estimates alone.
inline double entry_or(const Vec& v, std::size_t i, double fallback) { return i < v.size() ? v[i] : fallback; }

}  // namespace

void mixed_model::output_b(int pos, double& b, double& se, double& p) const {
    const int size = static_cast<int>(_b.size());
    // Checked before the conversion to an unsigned index; with an empty _b the upper limit is -1,
    // so pos 0 throws too.
    if (pos < 0 || pos > size - 1) throw "\"pos\" exceed the size of \"_b\"! mixed_model::output_b";
    // Counts from the end: with three effects, pos 0 reads index 2 and pos 2 reads index 0.
    const std::size_t i = static_cast<std::size_t>(size - 1 - pos);
    b = _b[i];
    se = entry_or(_b_se, i, 0.0);
    p = entry_or(_b_p, i, 1.0);
}

void mixed_model::output_e(int pos, Vec& e, Vec& se, Vec& p) const {
    if (pos < 0 || pos > k()) throw "pos exceed the size of _e! mixed_model::output_e";
    // With two random factors, pos 0 reads index 2, the residual, and pos 2 reads index 0, the
    // first factor.
    const std::size_t i = static_cast<std::size_t>(k() - pos);
    // pos was checked against k() and not against these lists, so each one is tested separately
    // and a missing entry clears the caller's vector.
    e = i < _e.size() ? _e[i] : Vec();
    se = i < _e_se.size() ? _e_se[i] : Vec();
    p = i < _e_p.size() ? _e_p[i] : Vec();
}

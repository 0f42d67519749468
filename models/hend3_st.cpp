/*
 * Measures how much a factor adds to the fit of one response by comparing reductions in sum of
 * squares with and without it. FitBase stores the base's reduction, rank and cross products; FTest
 * extends those products by the factor's columns, inverts X'X, forms the full reduction and passes
 * it to finish_test for F and p. A generation counter ties the stored products to the columns and
 * response they came from, so any change to these makes cross_products compute afresh. The
 * reduction, rank and _yy have no such guard and stay as they were until FitBase and CalcuYY run
 * again.
 */
#include "models/hend3_st.h"

#include <cmath>
#include <cstddef>
#include <ostream>

#include "models/cross_func.h"
#include "numeric/f_dist.h"
#include "numeric/inverse.h"

namespace {

constexpr double svd_threshold = 1e-8;

// A degree of freedom or mean square that an F test can use.
inline bool usable(double x) {
    const double a = std::fabs(x);
    return a >= zero_tolerance && a <= 1e28;
}

}  // namespace

Hend3_ST::~Hend3_ST() = default;

void Hend3_ST::init(const Vec& Y) {
    if (Y.empty()) throw "Y is a empty vector! Hend3_ST::init";
    _n = static_cast<int>(Y.size());
    _Y = &Y;
    touch();
}

void Hend3_ST::CalcuYY() {
    _yy = 0.0;
    if (_Y == nullptr) return;
    for (double v : *_Y) _yy += v * v;
}

// The addresses of the entries of X are stored, so X itself must not be resized or destroyed while
// pushed. The column count is recorded even when it is 0, so that PopBackX can undo whole factors.
void Hend3_ST::PushBackX(const Mat& X) {
    for (const Vec& col : X) _X.push_back(&col);
    _factor_cols.push_back(static_cast<int>(X.size()));
    touch();
}

void Hend3_ST::PopBackX(int k) {
    if (k < 0 || static_cast<std::size_t>(k) > _factor_cols.size()) throw "Illegal operation! Hend3_ST::PopBackX";
    for (int f = 0; f < k; ++f) {
        // With factors of 1, 3 and 2 columns, k = 2 drops 2 and then 3 columns and leaves the
        // first one.
        _X.resize(_X.size() - static_cast<std::size_t>(_factor_cols.back()));
        _factor_cols.pop_back();
    }
    touch();
}

// The number of responses must match as well as the generation, because _base_r is laid out for
// exactly _base_ny of them. Before the first FitBase the two generations differ, so nothing counts
// as cached.
int Hend3_ST::cached_columns(int ny) const {
    if (_base_generation != _generation || _base_ny != ny) return 0;
    return _base_p;
}

// The current generation is stamped on the copy, so ws must hold the products of the columns and
// responses as they are now.
void Hend3_ST::keep_base(const Hend3_workspace& ws, int ny) {
    const std::size_t p = ws.cols.size();
    _base_S.assign(ws.S.begin(), ws.S.begin() + static_cast<std::ptrdiff_t>(p * p));
    _base_r.assign(ws.r.begin(), ws.r.begin() + static_cast<std::ptrdiff_t>(p * static_cast<std::size_t>(ny)));
    _base_p = static_cast<int>(p);
    _base_ny = ny;
    _base_generation = _generation;
}

void Hend3_ST::cross_products(const Mat* extra, const double* const* y, int ny, bool use_cache,
                              Hend3_workspace& ws) const {
    ws.rows.clear();
    if (extra != nullptr)
        for (const Vec& c : *extra) ws.rows.push_back(c.data());
    cross_products(ws.rows.data(), static_cast<int>(ws.rows.size()), y, ny, use_cache, ws);
}

void Hend3_ST::cross_products(const double* const* extra, int count, const double* const* y, int ny, bool use_cache,
                              Hend3_workspace& ws, const double* const* extra_y, std::ptrdiff_t stride) const {
    // extra may point into ws.rows, as it does from the overload above, so its pointers are copied
    // to ws.cols before ws.rows is refilled further down.
    ws.cols.clear();
    for (const Vec* c : _X) ws.cols.push_back(c->data());
    ws.cols.insert(ws.cols.end(), extra, extra + count);
    const int p = static_cast<int>(ws.cols.size());
    // With 3 cached base columns and a factor of 2, p = 5, m = 3 and c = 2: the 3 x 3 block is
    // copied and only the products with the last two columns are computed.
    const int m = use_cache ? cached_columns(ny) : 0;  // leading columns taken from the cache
    const int c = p - m;                               // columns whose products are computed
    const std::size_t up = static_cast<std::size_t>(p);
    // The given response products serve when every other column is cached.
    const bool given = extra_y != nullptr && m == static_cast<int>(_X.size());

    ws.S.resize(up * up);
    ws.r.resize(up * static_cast<std::size_t>(ny));
    // The cached rows are m long but the rows of ws.S are p long, so the block is copied entry by
    // entry.
    for (int j = 0; j < m; ++j)
        for (int l = 0; l < m; ++l) ws.S[j * up + l] = _base_S[static_cast<std::size_t>(j) * m + l];
    for (int t = 0; t < ny; ++t)
        for (int j = 0; j < m; ++j) ws.r[t * up + j] = _base_r[static_cast<std::size_t>(t) * m + j];
    // Without new columns the copied blocks are already the full result.
    if (c == 0) return;

    // S[j][l] = sum_i X[l][i]*X[j][i] and r_t[l] = sum_i y_t[i]*X[l][i] for
    // every new column l, as one blocked product: rows are all columns, then
    // the responses (unless their products are given).
    const int ld = CrossFunc::transpose_columns(ws.cols.data() + m, c, _n, ws.xt);
    ws.rows.assign(ws.cols.begin(), ws.cols.end());
    const int nresp = given ? 0 : ny;
    for (int t = 0; t < nresp; ++t) ws.rows.push_back(y[t]);
    const int nrows = p + nresp;
    ws.dots.resize(static_cast<std::size_t>(nrows) * c);
    CrossFunc::multi_dot(ws.rows.data(), nrows, ws.xt.data(), _n, c, ld, ws.dots.data(), c);
    // Each product with a new column l fills both S[j][l] and its mirror S[l][j], which completes
    // the symmetric matrix. In the 5-column example, row j = 0 gives S[0][3] and S[3][0] from
    // d[0].
    for (int j = 0; j < p; ++j) {
        const double* d = ws.dots.data() + static_cast<std::size_t>(j) * c;
        for (int l = m; l < p; ++l) {
            ws.S[j * up + l] = d[l - m];
            ws.S[l * up + j] = d[l - m];
        }
    }
    for (int t = 0; t < ny; ++t) {
        if (given) {
            // l - m indexes the extra columns here only because given requires every design column
            // to be cached.
            for (int l = m; l < p; ++l) ws.r[t * up + l] = extra_y[l - m][t * stride];
        } else {
            // The response rows follow the p column rows, so response t sits in row p + t.
            const double* d = ws.dots.data() + static_cast<std::size_t>(p + t) * c;
            for (int l = m; l < p; ++l) ws.r[t * up + l] = d[l - m];
        }
    }
}

// Leaves _R_base and _rank_base alone, so the reduction of the current columns can be read without
// replacing the fitted base.
void Hend3_ST::Reduction(double& R, double& rank) {
    if (_Y == nullptr) throw "Y is a empty vector! Hend3_ST::init";
    const double* y = _Y->data();
    cross_products(nullptr, &y, 1, true, _work);
    const int p = static_cast<int>(_work.cols.size());
    rank = mat_function::inverse_svdcmp(_work.S.data(), p, svd_threshold, _work.inverse);
    _work.scratch.resize(static_cast<std::size_t>(p));
    R = CrossFunc::quad_form(_work.r.data(), _work.S.data(), p, _work.scratch.data());
}

void Hend3_ST::FitBase() {
    if (_Y == nullptr) throw "Y is a empty vector! Hend3_ST::init";
    const double* y = _Y->data();
    cross_products(nullptr, &y, 1, true, _work);
    // Has to come before the inversion, which replaces _work.S.
    keep_base(_work, 1);
    const int p = static_cast<int>(_work.cols.size());
    _rank_base = mat_function::inverse_svdcmp(_work.S.data(), p, svd_threshold, _work.inverse);
    _work.scratch.resize(static_cast<std::size_t>(p));
    _R_base = CrossFunc::quad_form(_work.r.data(), _work.S.data(), p, _work.scratch.data());
}

void Hend3_ST::FValues(const Mat&, Vec&) {}

void Hend3_ST::FValues(const Mat&, Vec&, Hend3_workspace&, Hend3_result*) const {}

void Hend3_ST::FValues(const Mat&, Vec&, std::vector<Hend3_workspace>&, int, Hend3_result*) const {}

// With _n = 20, _yy = 100, base reduction 60 at rank 2 and full reduction 90 at rank 4, SS1 = 30
// on 2 and SSE = 10 on 16 degrees of freedom, so F = 15 / 0.625 = 24.
Hend3_result Hend3_ST::finish_test(double R_full, double rank_full) const {
    Hend3_result res;
    res.SSE = std::fabs(_yy - R_full);
    res.SS1 = std::fabs(R_full - _R_base);
    res.df2 = _n - rank_full;
    res.df1 = std::fabs(rank_full - _rank_base);
    // A factor that adds no rank, or a design that uses up all observations, ends here with F = 0
    // and p = 1; SS1 and SSE then remain plain sums.
    if (!usable(res.df1) || !usable(res.df2)) {
        res.F = 0.0;
        res.p = 1.0;
        return res;
    }
    // From here on SS1 and SSE hold mean squares, and that is what callers get back.
    res.SS1 = res.SS1 / res.df1;
    res.SSE = res.SSE / res.df2;
    // A perfect fit leaves a mean square error near zero, which gives F = 0 rather than a huge
    // ratio.
    res.F = (!usable(res.SS1) || !usable(res.SSE)) ? 0.0 : res.SS1 / res.SSE;
    res.p = StatFunc::FProb(res.df1, res.df2, res.F);
    return res;
}

// Reads the base and writes only F, ws and *result. _yy and the base values must already be set,
// since they enter the sums as they stand.
double Hend3_ST::FTest(const Mat& X, double& F, Hend3_workspace& ws, Hend3_result* result) const {
    if (_Y == nullptr) throw "Y is a empty vector! Hend3_ST::init";
    const double* y = _Y->data();
    cross_products(&X, &y, 1, true, ws);
    const int p = static_cast<int>(ws.cols.size());
    // R(base + factor) = r' S^- r with S = X'X and r = X'y of the full design.
    const double rank_full = mat_function::inverse_svdcmp(ws.S.data(), p, svd_threshold, ws.inverse);
    ws.scratch.resize(static_cast<std::size_t>(p));
    const double R_full = CrossFunc::quad_form(ws.r.data(), ws.S.data(), p, ws.scratch.data());
    const Hend3_result res = finish_test(R_full, rank_full);
    F = res.F;
    if (result != nullptr) *result = res;
    return res.p;
}

// Runs the const form in the tester's own _work, so two such calls on one tester must not overlap.
double Hend3_ST::FTest(const Mat& X, double& F) {
    Hend3_result res;
    const double p = FTest(X, F, _work, &res);
    _SS1 = res.SS1;
    _df1 = res.df1;
    _SSE = res.SSE;
    _df2 = res.df2;
    return p;
}

void Hend3_ST::Print(std::ostream& os) const {
    os << "_n = " << _n << '\n';
    os << "Factor level number: " << '\n';
    for (int c : _factor_cols) os << c << " ";
    os << '\n';
    os << "Data lines: " << '\n';
    // _Y is dereferenced only inside this loop, so a tester without a response prints just the
    // headings and column counts.
    for (int i = 0; i < _n; ++i) {
        os << (*_Y)[static_cast<std::size_t>(i)] << " ";
        for (const Vec* c : _X) os << (*c)[static_cast<std::size_t>(i)] << " ";
        os << '\n';
    }
}

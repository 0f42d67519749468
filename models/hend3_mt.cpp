/*
 * Tests a factor against a fitted base for many responses while doing the design work once.
 * CalcuYY and FitBase fill the per-response sums (_yys, _R_bases) and the base rank; each FValues
 * form then builds X'X of base plus factor, inverts it and turns r_t' S^- r_t into one F per
 * response. Adding a response only marks the base cache stale, so CalcuYY and FitBase must run
 * again afterwards. The const forms write to the caller's workspace, F and result; of the FValues
 * forms only the two-argument one changes the tester.
 */
#include "models/hend3_mt.h"

#include <cmath>
#include <cstddef>
#include <ostream>

#include "models/cross_func.h"
#include "numeric/inverse.h"
#include "numeric/parallel.h"

namespace {

constexpr double svd_threshold = 1e-8;

// NaN fails both comparisons and so counts as unusable, like values near zero or beyond 1e28.
inline bool usable(double x) {
    const double a = std::fabs(x);
    return a >= zero_tolerance && a <= 1e28;
}

// A response without an entry yet, as before CalcuYY or FitBase, counts with a sum of 0 instead of
// being read past the end.
inline double entry_or_zero(const Vec& v, int t) {
    return static_cast<std::size_t>(t) < v.size() ? v[static_cast<std::size_t>(t)] : 0.0;
}

}  // namespace

Hend3_MT::~Hend3_MT() = default;

// Both checks come before any member changes, so a throw leaves the tester as it was. The first
// response fixes _n for the later ones.
void Hend3_MT::add_response(const double* y, int n) {
    if (n <= 0) throw "Y is a empty vector! Hend3_MT::init";
    if (_n > 0 && _n != n) throw "The size of Y and _n mismatch! Hend3_MT::init";
    ++_trait_num;
    _n = n;
    _Ys.push_back(y);
    touch();
}

void Hend3_MT::init(const Vec& Y) {
    add_response(Y.data(), static_cast<int>(Y.size()));
    if (_trait_num == 1) _Y = &Y;
}

void Hend3_MT::CalcuYY() {
    _yys.assign(static_cast<std::size_t>(_trait_num), 0.0);
    // Four responses at a time: four independent running sums.
    int t = 0;
    for (; t + 4 <= _trait_num; t += 4) {
        const double* y0 = _Ys[static_cast<std::size_t>(t)];
        const double* y1 = _Ys[static_cast<std::size_t>(t) + 1];
        const double* y2 = _Ys[static_cast<std::size_t>(t) + 2];
        const double* y3 = _Ys[static_cast<std::size_t>(t) + 3];
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
        for (int i = 0; i < _n; ++i) {
            s0 += y0[i] * y0[i];
            s1 += y1[i] * y1[i];
            s2 += y2[i] * y2[i];
            s3 += y3[i] * y3[i];
        }
        _yys[static_cast<std::size_t>(t)] = s0;
        _yys[static_cast<std::size_t>(t) + 1] = s1;
        _yys[static_cast<std::size_t>(t) + 2] = s2;
        _yys[static_cast<std::size_t>(t) + 3] = s3;
    }
    // Takes the one to three responses left over: with 10 responses the loop above handles 0 to 7
    // and this one 8 and 9.
    for (; t < _trait_num; ++t) {
        const double* y = _Ys[static_cast<std::size_t>(t)];
        double s = 0.0;
        for (int i = 0; i < _n; ++i) s += y[i] * y[i];
        _yys[static_cast<std::size_t>(t)] = s;
    }
}

void Hend3_MT::FitBase() {
    cross_products(nullptr, _Ys.data(), _trait_num, true, _work);
    // The products must be copied before the inversion below overwrites _work.S; otherwise later
    // tests would take an inverse from the cache as their X'X.
    keep_base(_work, _trait_num);
    const int p = static_cast<int>(_work.cols.size());
    _rank_base = mat_function::inverse_svdcmp(_work.S.data(), p, svd_threshold, _work.inverse);
    _R_bases.assign(static_cast<std::size_t>(_trait_num), 0.0);
    // _R_bases[t] = r_t' S^- r_t for every response.
    CrossFunc::quad_forms(_work.r.data(), p, _trait_num, _work.S.data(), p, _R_bases.data(), _work.scratch);
}

void Hend3_MT::FValues(const Mat& X, Vec& F, Hend3_workspace& ws, Hend3_result* result) const {
    // X'X and X'y_t of base plus factor for all responses in one blocked pass.
    cross_products(&X, _Ys.data(), _trait_num, true, ws);
    finish_values(ws, nullptr, 0, F, result);
}

void Hend3_MT::FValues_given(const double* const* cols, int c, const double* const* xy, std::ptrdiff_t stride, Vec& F,
                             Hend3_workspace& ws, Hend3_result* result) const {
    if (_X.empty()) {
        // No base columns: the given products are the whole of every r_t.
        cross_products(cols, c, nullptr, 0, false, ws);
        // The call above passed no responses, so ws.r is empty and r_t is read straight from xy.
        finish_values(ws, xy, stride, F, result);
    } else {
        // Here xy covers only the factor's part of r_t and the base part comes from the cache.
        // With a stale cache cross_products forms all the products itself and xy goes unused.
        cross_products(cols, c, _Ys.data(), _trait_num, true, ws, xy, stride);
        finish_values(ws, nullptr, 0, F, result);
    }
}

void Hend3_MT::finish_values(Hend3_workspace& ws, const double* const* xy, std::ptrdiff_t stride, Vec& F,
                             Hend3_result* result) const {
    const int p = static_cast<int>(ws.cols.size());
    const double rank_full = mat_function::inverse_svdcmp(ws.S.data(), p, svd_threshold, ws.inverse);
    const double df2 = _n - rank_full;
    // With _n = 100, base rank 3 and full rank 5, df1 = 2 and df2 = 95. A factor that adds no rank
    // gives df1 = 0, which makes df_ok false.
    const double df1 = std::fabs(rank_full - _rank_base);
    const bool df_ok = usable(df1) && usable(df2);
    // R(base + factor) of response t = r_t' S^- r_t, for all responses.
    ws.reductions.resize(static_cast<std::size_t>(_trait_num));
    if (xy != nullptr)
        CrossFunc::quad_forms_columns(xy, stride, _trait_num, ws.S.data(), p, ws.reductions.data(), ws.scratch);
    else
        CrossFunc::quad_forms(ws.r.data(), p, _trait_num, ws.S.data(), p, ws.reductions.data(), ws.scratch);
    F.resize(static_cast<std::size_t>(_trait_num));
    const std::size_t ny = static_cast<std::size_t>(_trait_num);
    // f_ratios gets whole arrays, so it is used only when both hold an entry per response; f_value
    // handles the shorter ones.
    if (_yys.size() >= ny && _R_bases.size() >= ny)
        CrossFunc::f_ratios(ws.reductions.data(), _yys.data(), _R_bases.data(), _trait_num, df1, df2, df_ok, F.data());
    else
        for (int t = 0; t < _trait_num; ++t)
            F[static_cast<std::size_t>(t)] = f_value(t, ws.reductions[static_cast<std::size_t>(t)], df1, df2, df_ok);
    if (result != nullptr) {
        result->df1 = df1;
        result->df2 = df2;
    }
}

double Hend3_MT::f_value(int t, double R_full, double df1, double df2, bool df_ok) const {
    // For sums yy = 100, R_full = 80 and R_base = 60 with df1 = 2 and df2 = 10, SS1 = 20 and SSE =
    // 20, so F = 10 / 2 = 5. fabs keeps rounding from turning a tiny sum negative.
    const double SSE = std::fabs(entry_or_zero(_yys, t) - R_full);
    const double SS1 = std::fabs(R_full - entry_or_zero(_R_bases, t));
    double f = 0.0;
    if (df_ok) {
        const double ms1 = SS1 / df1;
        const double mse = SSE / df2;
        if (usable(ms1) && usable(mse)) f = ms1 / mse;
    }
    return f;
}

void Hend3_MT::FValues(const Mat& X, Vec& F, std::vector<Hend3_workspace>& ws, int blocks, Hend3_result* result) const {
    // Each block needs at least one response and its own workspace. An empty ws ends in ws.at(0),
    // which throws.
    if (blocks > _trait_num) blocks = _trait_num;
    if (blocks > static_cast<int>(ws.size())) blocks = static_cast<int>(ws.size());
    if (blocks <= 1) {
        FValues(X, F, ws.at(0), result);
        return;
    }
    // X'X of base plus factor alone (no responses), its inverse and rank.
    Hend3_workspace& w0 = ws[0];
    // FitBase keeps its cache for _trait_num responses, so this request for 0 does not match it
    // and the products of the base columns are formed here too.
    cross_products(&X, nullptr, 0, true, w0);
    const int p = static_cast<int>(w0.cols.size());
    const double rank_full = mat_function::inverse_svdcmp(w0.S.data(), p, svd_threshold, w0.inverse);
    const double df2 = _n - rank_full;
    const double df1 = std::fabs(rank_full - _rank_base);
    const bool df_ok = usable(df1) && usable(df2);
    // All design columns, transposed once, for the blocks' X'y_t.
    const int ld = CrossFunc::transpose_columns(w0.cols.data(), p, _n, w0.xt);
    F.resize(static_cast<std::size_t>(_trait_num));
    // The blocks share w0.S and w0.xt, which are only read from here on. Block 0 also works in
    // ws[0], but writes just its dots, reductions and scratch; each block fills its own range of
    // F.
    ParallelFunc::parallel_for(blocks, blocks, [&](int b, int) {
        // Ten responses in four blocks start at 0, 2, 5 and 7; the end of one block is the start
        // of the next, so none is skipped or done twice.
        const int t0 = static_cast<int>(static_cast<long>(_trait_num) * b / blocks);
        const int t1 = static_cast<int>(static_cast<long>(_trait_num) * (b + 1) / blocks);
        const int m = t1 - t0;
        Hend3_workspace& w = ws[static_cast<std::size_t>(b)];
        // r_t = X'y_t and R(base + factor) = r_t' S^- r_t of responses t0 .. t1-1.
        w.dots.resize(static_cast<std::size_t>(m) * p);
        CrossFunc::multi_dot(_Ys.data() + t0, m, w0.xt.data(), _n, p, ld, w.dots.data(), p);
        w.reductions.resize(static_cast<std::size_t>(m));
        CrossFunc::quad_forms(w.dots.data(), p, m, w0.S.data(), p, w.reductions.data(), w.scratch);
        for (int t = t0; t < t1; ++t)
            F[static_cast<std::size_t>(t)] =
                f_value(t, w.reductions[static_cast<std::size_t>(t - t0)], df1, df2, df_ok);
    });
    if (result != nullptr) {
        result->df1 = df1;
        result->df2 = df2;
    }
}

// Uses the shared _work and sets members, so it must not overlap with another call that does.
void Hend3_MT::FValues(const Mat& X, Vec& F) {
    Hend3_result res;
    FValues(X, F, _work, &res);
    _df1 = res.df1;
    _df2 = res.df2;
}

void Hend3_MT::Print(std::ostream& os) const {
    os << "_n = " << _n << '\n';
    os << "factor level number: " << '\n';
    for (int c : _factor_cols) os << c << " ";
    os << '\n';
    os << "data lines: " << '\n';
    for (int i = 0; i < _n; ++i) {
        for (const double* y : _Ys) os << y[i] << " ";
        for (const Vec* c : _X) os << (*c)[static_cast<std::size_t>(i)] << " ";
        os << '\n';
    }
}

// Henderson's method III (fitting constants) for one response: reductions in
// sum of squares by least squares with generalized inverses, F tests of a
// factor against a fitted base, and stepwise selection of factors.
//
// Design columns are held by pointer, not copied: every pushed column and the
// response must stay alive and unchanged while they are in use. A column
// list (Mat) holds one column per entry, each with _n observations.
//
// Use: init(y); CalcuYY(); PushBackX(each background factor); FitBase();
// then FTest(X, F) per factor, or one Stepwise(...). FitBase keeps the cross
// products of the base, so a test only computes the products that involve the
// new factor; the result is bit-identical to recomputing everything.
//
// For concurrent tests on one fitted tester, use the const overload
// FTest(X, F, ws, &result) with one Hend3_workspace per caller.
//
// Reduction, FitBase and FTest before init throw init's message
// "Y is a empty vector! Hend3_ST::init" (there is no response yet).
#pragma once

#include <cstddef>
#include <iosfwd>
#include <vector>

#include "models/hend3_workspace.h"
#include "numeric/types.h"

class Hend3_ST {
public:
    Hend3_ST() = default;
    virtual ~Hend3_ST();
    Hend3_ST(const Hend3_ST&) = delete;
    Hend3_ST& operator=(const Hend3_ST&) = delete;

    // _n = Y.size() and the response refers to Y. Throws
    // "Y is a empty vector! Hend3_ST::init" for an empty Y.
    virtual void init(const Vec& Y);
    // _yy = sum of y[i]^2.
    virtual void CalcuYY();
    // Reduction and rank of the current columns become the base
    // (_R_base, _rank_base). Throws the inverse's message without columns.
    virtual void FitBase();
    // Per-response F values; a single-response tester does nothing.
    virtual void FValues(const Mat& X, Vec& F);
    // Diagnostic dump: _n, factor column counts, one line per observation.
    virtual void Print(std::ostream& os) const;
    // rank = rank of X'X and R = y'X (X'X)^- X'y for the current columns.
    virtual void Reduction(double& R, double& rank);
    // Const form of FValues: scratch in ws, the degrees of freedom in
    // result->df1, result->df2 when result is not null. A single-response
    // tester does nothing.
    virtual void FValues(const Mat& X, Vec& F, Hend3_workspace& ws, Hend3_result* result = nullptr) const;
    // The const form with the responses cut into `blocks` consecutive blocks
    // computed in parallel, block b with the workspace ws[b] (ws.size() >=
    // blocks): the same values. A single-response tester does nothing.
    virtual void FValues(const Mat& X, Vec& F, std::vector<Hend3_workspace>& ws, int blocks,
                         Hend3_result* result) const;

    // Appends the columns of X (by reference) as one factor.
    void PushBackX(const Mat& X);
    // Removes the last k factors. Throws "Illegal operation! Hend3_ST::PopBackX"
    // (and changes nothing) when fewer than k are pushed.
    void PopBackX(int k);

    // F test of factor X (columns of _n values) against the fitted base: sets
    // F, returns its upper-tail p-value; _df1, _df2, _SS1, _SSE then hold the
    // test's values. The tester's columns are as before.
    double FTest(const Mat& X, double& F);
    // The same test without touching the tester: scratch in ws, all values in
    // *result when result is not null. Safe to run concurrently on one tester
    // with one workspace per caller.
    double FTest(const Mat& X, double& F, Hend3_workspace& ws, Hend3_result* result = nullptr) const;

    // Stepwise selection among candidate factors on top of the pushed base;
    // returns the indices of the selected candidates in selection order.
    std::vector<int> Stepwise(const std::vector<Mat>& candidates, double p_in, double p_out);
    // One forward step: tests every remaining candidate on base + selected;
    // moves the best one (p < p_in) from remaining to selected. False when
    // nothing enters.
    bool StepForward(const std::vector<Mat>& candidates, std::vector<int>& remaining, std::vector<int>& selected,
                     double p_in);
    // One backward step: tests every selected candidate against the others;
    // moves the worst one (p >= p_out) to the end of remaining. False when
    // nothing leaves.
    bool StepBackward(const std::vector<Mat>& candidates, std::vector<int>& remaining, std::vector<int>& selected,
                      double p_out);

    int n() const { return _n; }
    int column_count() const { return static_cast<int>(_X.size()); }
    int factor_count() const { return static_cast<int>(_factor_cols.size()); }
    double yy() const { return _yy; }
    double rank_base() const { return _rank_base; }
    double R_base() const { return _R_base; }
    double SS1() const { return _SS1; }
    double df1() const { return _df1; }
    double SSE() const { return _SSE; }
    double df2() const { return _df2; }

protected:
    // Cross products of the design _X followed by the columns of `extra`
    // (may be null), p columns in all, and of the ny responses y[t]:
    // ws.cols = the p column pointers, ws.S = X'X (p x p, row-major),
    // ws.r = X'y_t for each response (ny x p, response-major). With use_cache
    // and a base cache from the last FitBase that still describes the first
    // columns and the same ny responses, only the products with later
    // columns are computed; each entry is the same running sum either way.
    void cross_products(const Mat* extra, const double* const* y, int ny, bool use_cache, Hend3_workspace& ws) const;
    // The same with the extra columns given as `count` pointers to _n values.
    // When extra_y is not null it holds the products of the extra columns
    // with the responses (extra_y[j][t*stride] = the running sum of
    // y_t[i]*extra[j][i]); they are taken as they are instead of being formed
    // again whenever the cache holds every column of the design.
    void cross_products(const double* const* extra, int count, const double* const* y, int ny, bool use_cache,
                        Hend3_workspace& ws, const double* const* extra_y = nullptr, std::ptrdiff_t stride = 0) const;
    // Number of leading columns the base cache holds for ny responses (0 when
    // stale or when it was kept for another number of responses).
    int cached_columns(int ny) const;
    // Keeps ws.S (before inversion) and ws.r of ny responses as the base cache.
    void keep_base(const Hend3_workspace& ws, int ny);
    // Marks the cache stale; called whenever the columns or responses change.
    void touch() { ++_generation; }

    // F, p and the sums of one test from R and rank of base plus factor.
    Hend3_result finish_test(double R_full, double rank_full) const;

    int _n = 0;
    const Vec* _Y = nullptr;
    std::vector<const Vec*> _X;
    std::vector<int> _factor_cols;
    double _yy = 0.0;
    double _rank_base = 0.0;
    double _R_base = 0.0;
    double _SS1 = 0.0;
    double _df1 = 0.0;
    double _SSE = 0.0;
    double _df2 = 0.0;

    // Base cache: X'X of the first _base_p columns and X'y of _base_ny
    // responses (response-major) at the last FitBase.
    unsigned long _generation = 0;
    unsigned long _base_generation = ~0UL;
    int _base_p = 0;
    int _base_ny = 0;
    Vec _base_S;
    Vec _base_r;
    Hend3_workspace _work;  // scratch of the non-const operations
};

// Henderson's method III for several responses at once: one cross product and
// one generalized inverse per tested factor serve every response.
//
// Responses are held by pointer (the caller keeps them alive and unchanged).
// Use: init(y) for every response; CalcuYY(); PushBackX(background factors);
// FitBase(); then FValues(X, F) per factor. The const overload
// FValues(X, F, ws, &result) leaves the tester untouched, so tests on one
// fitted tester may run concurrently with one Hend3_workspace per caller.
#pragma once

#include <iosfwd>
#include <vector>

#include "models/hend3_st.h"

class Hend3_MT : public Hend3_ST {
public:
    Hend3_MT() = default;
    ~Hend3_MT() override;

    // Appends a response. Throws "Y is a empty vector! Hend3_MT::init" for an
    // empty Y and "The size of Y and _n mismatch! Hend3_MT::init" when its
    // length differs from that of the responses before it. The first response
    // also serves as the single response of the inherited operations.
    void init(const Vec& Y) override;
    // _yys[t] = sum of y_t[i]^2 for every response t.
    void CalcuYY() override;
    // Rank of the current design (_rank_base) and each response's base
    // reduction _R_bases[t]. Throws the inverse's message without columns.
    void FitBase() override;
    // F[t] (resized to trait_num()) = F of factor X for response t; _df1 and
    // _df2 hold the degrees of freedom afterwards. No p-values.
    void FValues(const Mat& X, Vec& F) override;
    // The same without touching the tester (see the class comment).
    void FValues(const Mat& X, Vec& F, Hend3_workspace& ws, Hend3_result* result = nullptr) const override;
    // The same with the responses in `blocks` consecutive blocks computed in
    // parallel (block b in ws[b]); for callers with fewer independent tests
    // than threads. X'X and its inverse are formed once, then every block
    // forms X'y_t and the F values of its own responses: each number is the
    // same sum as in the form above.
    void FValues(const Mat& X, Vec& F, std::vector<Hend3_workspace>& ws, int blocks,
                 Hend3_result* result) const override;
    // The const form for a factor whose products with the responses are
    // known: the c columns cols[j] (_n values each) and xy[j][t*stride], the
    // running sum over the observations of y_t[i]*cols[j][i] (as
    // CrossFunc::multi_dot or CrossFunc::block_dots form it). The same F
    // values as the form above for the factor of these columns; worth while
    // when many factors share the products (see the pair scan).
    void FValues_given(const double* const* cols, int c, const double* const* xy, std::ptrdiff_t stride, Vec& F,
                       Hend3_workspace& ws, Hend3_result* result = nullptr) const;
    // Diagnostic dump with every response's value on each observation line.
    void Print(std::ostream& os) const override;

    int trait_num() const { return _trait_num; }
    // The responses, in the order added (each of n() values).
    const std::vector<const double*>& responses() const { return _Ys; }
    const Vec& yys() const { return _yys; }
    const Vec& R_bases() const { return _R_bases; }

protected:
    // Appends the response y[0..n-1] with init's checks.
    void add_response(const double* y, int n);
    // F of response t from its reduction R_full (base plus factor) and the
    // test's degrees of freedom (df_ok: both usable).
    double f_value(int t, double R_full, double df1, double df2, bool df_ok) const;
    // F of every response from the cross products of base plus factor in ws
    // (ws.S, and ws.r of trait_num() responses, or r_t[l] = xy[l][t*stride]
    // when xy is not null); ws.S becomes its inverse.
    void finish_values(Hend3_workspace& ws, const double* const* xy, std::ptrdiff_t stride, Vec& F,
                       Hend3_result* result) const;

    int _trait_num = 0;
    std::vector<const double*> _Ys;
    Vec _yys;
    Vec _R_bases;
};

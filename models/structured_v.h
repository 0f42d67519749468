// The covariance algebra of a mixed model worked through the structure of
// its random factors, without any n x n matrix.
//
// V = w_e I + sum_i w_i U_i U_i'. A factor whose every row has at most one
// non-zero entry (an indicator of labels, or coefficients of one label per
// observation) makes U_i U_i' block diagonal by level with one rank-one
// block per level; the factor of this kind with the most non-zero columns
// is taken as the block part, whose inverse H = (w_e I + w_b U_b U_b')^-1 is
// applied level by level. Every other non-zero column is a low-rank update
// Z (r columns) taken in by the Woodbury identity:
//     V^-1 = H - F K^-1 F',  F = H Z,  K = D^-1 + Z' F  (D = the weights of Z),
//     Q = V^-1 - A G A',     A = V^-1 X, G = (X'A)^-
//       = H - E N E',        E = [F, A], N = diag(K^-1, G).
// E holds n (r + p) values; every product, trace and quadratic form below
// costs about n (r + p)^2. The route is used when r < n (a model with n or
// more low-rank columns keeps the dense route).
#pragma once

#include <vector>

#include "numeric/types.h"

// Read-only view of the columns of a mixed model.
struct model_columns {
    int n = 0;
    const Vec* Y = nullptr;
    const Mat* X = nullptr;                   // fixed columns
    const std::vector<Vec>* U_val = nullptr;  // sparse random columns
    const std::vector<std::vector<int>>* U_row = nullptr;
    const std::vector<int>* levels = nullptr;  // columns per factor, then n
};

class structured_v {
public:
    // Finds the block factor and the low-rank columns of `m`. Returns whether
    // the structured route applies (fewer than n low-rank columns).
    bool plan(const model_columns& m);

    // V^-1 for the weights w (k + 1 values, residual last). Factors of weight
    // 0 add nothing, as in V itself.
    void build(const model_columns& m, const Vec& w);
    // Q for the current weights. With at most one fixed column that column is
    // taken to be the column of ones.
    void build_Q(const model_columns& m);

    // out = Q x (n values each).
    void apply_Q(const double* x, double* out) const;
    // S[i][j] = tr(Q V_i Q V_j) for the components i, j = 0 .. k (V_k = I).
    void minque_traces(const model_columns& m, Mat& S) const;
    // Sum over the columns u of component i of o (1 - o u'V^-1 u); for the
    // residual, over the observations j of o (1 - o V^-1[j][j]).
    double em_trace(const model_columns& m, int i, double o) const;
    // M = X'V^-1 X (p x p row-major, lower triangle mirrored), g = X'V^-1 y.
    void gls_system(const model_columns& m, Vec& M, Vec& g) const;
    // out = V^-1 x (n values each).
    void Vi_times(const double* x, double* out) const { apply_Vi(x, out); }

    // V^-1 and Q as explicit n x n row-major matrices (for inspection on
    // small models; Q empty before build_Q).
    void dense_Vi(Vec& out) const;
    void dense_Q(Vec& out) const;

    int n() const { return _n; }
    bool has_Q() const { return _has_Q; }

private:
    // out = H x, out = V^-1 x.
    void apply_H(const double* x, double* out) const;
    void apply_Vi(const double* x, double* out) const;
    // out = H u for the sparse column c.
    void H_column(const model_columns& m, int c, double* out) const;
    // u'H u for the sparse column c.
    double H_quad(const model_columns& m, int c) const;
    // out = E'x (q values) for a dense x, or for the sparse column c.
    void Et_dense(const double* x, double* out) const;
    void Et_sparse(const model_columns& m, int c, double* out) const;
    // V^-1 (without the fixed part) or Q written out, n x n.
    void write_out(Vec& out, bool with_fixed) const;
    // y = N x (q values).
    void apply_N(const double* x, double* y) const;

    // Plan: the block factor (-1 when none) and the low-rank candidates.
    int _n = 0;
    int _block = -1;
    int _block_c0 = 0;
    int _mb = 0;                   // columns of the block factor
    std::vector<int> _row_level;   // level of every row in the block factor, -1 when none
    Vec _row_val;                  // its entry there (0 when none)
    std::vector<int> _other;       // non-zero columns of the other factors
    std::vector<int> _col_factor;  // factor of every column

    // Built for the weights.
    double _we = 1.0;
    Vec _kappa;           // per level: w_b / (w_b |u_l|^2 + w_e)
    Vec _u2;              // per level: |u_l|^2
    int _r = 0;           // low-rank columns of non-zero weight
    int _q = 0;           // columns of E
    std::vector<int> _Z;  // their column numbers
    Vec _E;               // n x q, column-major: F, then A
    Vec _Kinv;            // r x r
    Vec _G;               // pq x pq
    int _pq = 0;          // columns of A
    bool _has_Q = false;
    mutable Vec _level_sum;  // scratch of apply_H, one per level
};

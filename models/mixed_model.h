// Mixed linear model y = Xb + U_1 e_1 + ... + U_k e_k + e for one trait:
// variance components by MINQUE and iterations built on it, fixed effects by
// generalized or ordinary least squares, random-effect predictions (BLUP, LUP,
// AUP), and two resampling procedures that give standard errors and p-values:
// Gibbs sampling of the location parameters and a delete-a-group jackknife.
//
// Columns are lists of columns (Mat: outer index = column, inner index =
// observation). Component i means random factor i for i < k and the residual
// for i = k; every per-component list has the residual last.
//
// Use: import(y); push_back_X(fixed columns, the column of ones among them);
// push_back_U(each random factor); set _var_method, _fix_method,
// _pred_method (and _Gibbs_sample_size); then gibbs_sampling() or
// jackknife(predict, group_size), or a variance method alone; read output_b,
// output_e, var_cmp (or _b, _b_se, ...). The model gives numbers only: the
// tables that show them are formatted by their writers.
// The model copies its inputs (random columns by their non-zero entries).
// Its random stream belongs to the object and starts from the fixed seed, so
// equal data give equal results.
//
// Models whose random factors have the structure of every model of the
// analysis (structured_v.h: a many-level factor with at most one non-zero per
// row, and a low-rank rest) work through that structure in time and memory
// linear in n; V^-1 and Q are then never formed. Other models hold them as
// n x n matrices (V^-1 by one rank-one update per random column).
#pragma once

#include <string>
#include <vector>

#include "models/gls_covariance.h"
#include "models/structured_v.h"
#include "numeric/random_stream.h"
#include "numeric/types.h"

class progress_meter;

// The methods of a mixed model, each with the code it has in the method
// tables of the model (codes the enumerations do not name are refused by the
// procedures that dispatch on them).
// Variance components: MINQUE(0), MINQUE(1), iterated MINQUE, EM iterations
// for maximum likelihood, MINQUE(1) followed by MINQUE at its estimates.
enum class variance_method { minque0 = 0, minque1 = 1, iterative = 2, em_ml = 3, two_step = 5 };
// Fixed effects: ordinary or generalized least squares.
enum class fixed_method { ols = 0, gls = 1 };
// Random-effect predictions: BLUP, LUP, AUP.
enum class prediction_method { blup = 0, lup = 1, aup = 2 };

// Sweeps the Gibbs sampler runs for N kept ones: N of burn-in, then every
// tenth of the next 10 N is kept.
constexpr long gibbs_sweeps(long N) { return 11 * N; }

class mixed_model {
public:
    mixed_model();
    virtual ~mixed_model();

    // _Y = Y, _n = Y.size(), _levels = (n). Must come first. Throws
    // "\"Y\" is a empty vector! mixed_model::import" for an empty Y.
    void import(const Vec& Y);
    // Appends copies of the columns of X. Throws "\"X\" is empty!
    // mixed_model::push_back_X" without columns and "The size of \"X\" and
    // \"_n\" mismatch! mixed_model::push_back_X" when X[0].size() != _n.
    void push_back_X(const Mat& X);
    // Appends one fixed column. Throws "The size of \"X_col\" and \"_n\"
    // mismatch! mixed_model::push_back_X" when X_col.size() != _n.
    void push_back_X(const Vec& X_col);
    // Appends one random factor (its columns, their sparse forms, its level
    // count). Throws "Empty Ui! mixed_model::push_back_U" without columns and
    // "The row number of \"Ui\" and \"_n\" mismatch! mixed_model::push_back_U"
    // when Ui[0].size() != _n.
    void push_back_U(const Mat& Ui);
    // Appends one random factor with one level per distinct label (in order
    // of first appearance) and the indicator of that label as its column:
    // the factor push_back_U(MatFunc::coeff_X(labels)) appends, held by its
    // non-zero entries alone. Same failures as push_back_U.
    void push_back_U_labels(const std::vector<std::string>& labels);

    // Variance components (_var, k + 1 values, residual last).
    void minque0();
    void minque1();
    void minque_prior(const Vec& w);  // w: k + 1 prior weights, residual last
    void minque_two_step();
    void minque_iterative();
    void em_ml();

    // Fixed effects (_b, one per fixed column, in column order).
    void fixed_gls();
    void fixed_ols();

    // Random-effect predictions (_e, one Vec per component).
    void blup();
    void lup();
    void aup();

    // Copy of _var. Throws "No variance found! mixed_model::var_cmp" when empty.
    Vec var_cmp() const;

    // Fixed effect at index size(_b) - 1 - pos (pos 0 = last fixed column):
    // estimate, standard error, p-value. Throws "\"pos\" exceed the size of
    // \"_b\"! mixed_model::output_b" when pos > size(_b) - 1. A missing
    // standard error or p-value reads as 0 and 1.
    void output_b(int pos, double& b, double& se, double& p) const;
    // Component k - pos (pos 0 = residual): predictions, standard errors,
    // p-values (empty when the procedure gave none for it). Throws
    // "pos exceed the size of _e! mixed_model::output_e" when pos > k.
    void output_e(int pos, Vec& e, Vec& se, Vec& p) const;

    // Gibbs sampling of all fixed effects and random levels with the variance
    // components fixed at their two-step MINQUE estimates; N kept sweeps
    // (N = the _Gibbs_sample_size member, or the argument, >= 1), in
    // gibbs_sweeps(N) sweeps. Sets the method members to two-step MINQUE,
    // GLS and BLUP.
    void gibbs_sampling();
    void gibbs_sampling(int N);

    // Delete-a-group jackknife: whole-sample estimates by the method members,
    // then one estimate per deleted block of group_size consecutive
    // observations. Throws "Illegal method option of variance estimation!",
    // "Illegal method option for random prediction!" and
    // "Too few jackknife sampling times!" (fewer than 5 samples).
    // The deletion samples are estimated in parallel (each on its own copy
    // of the whole-sample model, with results kept per sample and gathered
    // in sample order), so the statistics do not depend on the thread count.
    void jackknife(bool predict, int group_size);

    // Delete-a-group jackknife with the given groups: groups[s] lists the
    // observations deletion sample s leaves out (any rows, in any order).
    // Otherwise as jackknife(predict, group_size).
    void jackknife(bool predict, const std::vector<std::vector<int>>& groups);

    // The covariance of the GLS estimates at the variance components _var
    // (those a procedure left, or the caller's), with what the Satterthwaite
    // degrees of freedom of its contrasts need (gls_covariance.h). Reads
    // only: the model's working matrices stay as they are.
    gls_covariance covariance() const;
    // A model for testing a group of terms as fixed cells: the fixed columns
    // `drop_fixed` are left out, and the columns of the random factors
    // `to_fixed` become fixed columns after the others (in factor order,
    // column by column), their components leaving _var. The other columns,
    // factors and components are kept in order. When the random columns
    // span the dropped fixed ones (an effect crossed with indicators that
    // cover every observation), the cells model the effect in every level
    // and testing them all is testing the effect and its interactions
    // together. Throws "The model has no variance components to keep!
    // mixed_model::cells_model" when _var is empty.
    mixed_model cells_model(const std::vector<int>& drop_fixed, const std::vector<int>& to_fixed) const;

    // Meter advanced by the resampling procedures (not owned, may be null):
    // gibbs_sampling counts one unit per sweep (gibbs_sweeps(N) in all),
    // jackknife jackknife_units per call, spread over its deletion samples.
    void set_progress(progress_meter* meter) { _progress = meter; }
    static constexpr long jackknife_units = 1000;

    // Method members, set by callers before a procedure runs.
    variance_method _var_method = variance_method::minque1;
    fixed_method _fix_method = fixed_method::gls;
    prediction_method _pred_method = prediction_method::lup;
    // Kept sweeps of gibbs_sampling() without an argument.
    int _Gibbs_sample_size = 20000;

    // Results.
    Vec _var;  // theta_1 .. theta_k, theta_e
    Vec _b, _b_se, _b_t, _b_p;
    std::vector<Vec> _e;  // one Vec per component (residual: n values)
    std::vector<Vec> _e_se, _e_p;
    // t statistics of the predictions (as _e_se) and the degrees of freedom of
    // every t of _b_t and _e_t (0 until a resampling procedure has run).
    std::vector<Vec> _e_t;
    double _t_df = 0;

    // Read access for inspection and tests.
    int n() const { return _n; }
    int k() const { return static_cast<int>(_levels.size()) - 1; }
    int p() const { return static_cast<int>(_X.size()); }
    int seed() const { return _seed; }
    const std::vector<int>& levels() const { return _levels; }
    const Vec& prior() const { return _prior; }
    const std::vector<Vec>& U_val() const { return _U_val; }
    const std::vector<std::vector<int>>& U_row() const { return _U_row; }
    const std::vector<int>& U_nz() const { return _U_nz; }
    // n x n, row-major: entry (i, j) at [i*n + j]. On the structured route
    // they are written out from its factors when asked for (inspection of
    // small models only).
    const Vec& Vi() const;
    const Vec& Q() const;
    // Whether V^-1 and Q are worked through the structure of the random
    // factors or held as n x n matrices. The columns choose at every build:
    // the structured route whenever the factors have the structure (see
    // structured_v.h).
    bool structured() const { return _structured; }

    const std::vector<Vec>& UQy() const { return _UQy; }
    const Vec& yQVQy() const { return _yQVQy; }
    const Mat& S() const { return _S; }

protected:
    // Keeps the general dense route whatever the columns (the reference the
    // structured route is compared with).
    void use_dense_route() { _dense_always = true; }

private:
    // Appends a random column given by its non-zero entries.
    void append_U_column(Vec&& all_val, std::vector<int>&& all_row);
    // _U_val, _U_row, _U_nz from _U_all_val, _U_all_row.
    void rebuild_sparse();
    // View of the columns for the structured route.
    model_columns columns() const;
    // Chooses the route for the current columns; true for the structured one.
    bool plan_route();
    // Dense S of one MINQUE step from W_i = Q U_i.
    void dense_traces();
    // _Vi = (w_e I + sum_i w_i U_i U_i')^-1 by Sherman-Morrison updates.
    void build_Vi(const Vec& w);
    void identity_Vi();
    // _Q = Vi - Vi X (X' Vi X)^- X' Vi (X taken as the column of ones when p <= 1).
    void compute_Q();
    // Qy = _Q * _Y into `out` (n values).
    void compute_Qy(Vec& out) const;
    // z = M u for a sparse random column u and a symmetric n x n M (row-major).
    void sparse_times(const Vec& M, int col, double* z) const;
    // U_i' Qy for component i (Qy itself for the residual).
    void component_UQy(int i, const Vec& Qy, Vec& out) const;
    // One MINQUE step on the current _Vi: _Q, _UQy, _yQVQy, _S, _var.
    void minque_step();
    // |y| of the first observation, or of the first non-zero one when that is 0:
    // the scale of the small-estimate replacement.
    double response_scale() const;
    // Small or negative components become u*scale*1e-5.
    void replace_small();
    // Column range of random factor i in _U.
    int first_column(int i) const;
    // True when the method (2 or 3) left V^-1 and Q in place and they still
    // match the data size.
    bool kept_matrices_usable() const;
    // Variance components, fixed effects and (with predict) predictions by the
    // method members.
    void estimate(bool predict);
    // A = _Vi X (n x p, row-major) and M = X'A (p x p, lower triangle computed
    // and mirrored).
    void vi_x(Vec& A, Vec& M) const;

    int _seed;
    StatFunc::random_stream _rng;  // table of the Gibbs stream; driven by _seed
    progress_meter* _progress = nullptr;
    int _n = 0;
    Vec _Y;
    Mat _X;
    // The random columns by their entries that are not exactly 0, in row
    // order (sums over them equal sums over the whole columns bit for bit).
    std::vector<Vec> _U_all_val;
    std::vector<std::vector<int>> _U_all_row;
    std::vector<Vec> _U_val;
    std::vector<std::vector<int>> _U_row;
    std::vector<int> _U_nz;
    std::vector<int> _levels;
    Vec _prior;
    bool _dense_always = false;
    bool _structured = false;  // the last build took the structured route
    structured_v _sv;          // its state
    mutable Vec _Vi;           // n x n, row-major (on the structured route, written out on request)
    mutable Vec _Q;            // n x n, row-major (likewise)
    mutable bool _written_out = false;
    std::vector<Vec> _UQy;
    Vec _yQVQy;
    Mat _S;
};

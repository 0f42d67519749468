// mixed_model: the covariance of the GLS estimates at the variance
// components, and the model that tests a group of terms as fixed cells.
#include <algorithm>
#include <cstddef>

#include "models/mixed_model.h"
#include "numeric/inverse.h"
#include "numeric/random_stream.h"

// Works at the components already in _var, one per random factor with the residual last; nothing
// is re-estimated. D and theta_cov keep that order, so index f means the same component in both.
gls_covariance mixed_model::covariance() const {
    // The working matrices of a copy are rebuilt for _var; this model keeps
    // those its procedure left.
    mixed_model m(*this);
    m._progress = nullptr;
    const int p = m.p();
    const int k = m.k();
    const std::size_t n = static_cast<std::size_t>(m._n);
    const std::size_t up = static_cast<std::size_t>(p);
    const std::size_t K = static_cast<std::size_t>(k) + 1;
    gls_covariance out;
    out.p = p;

    // Q is computed from the V^-1 just built, and the traces follow from these. S has to be formed
    // anew because minque_step overwrites _S with its inverse.
    m.build_Vi(m._var);
    m.compute_Q();
    Mat S;
    if (m._structured) {
        m._sv.minque_traces(m.columns(), S);
    } else {
        m.dense_traces();
        S = m._S;
    }

    // A = V^-1 X, column by column (n values each).
    Vec A(n * up, 0.0);
    for (std::size_t l = 0; l < up; ++l) {
        double* a = A.data() + l * n;
        if (m._structured) {
            m._sv.Vi_times(m._X[l].data(), a);
            continue;
        }
        for (std::size_t i = 0; i < n; ++i) {
            const double* vi = m._Vi.data() + i * n;
            double s = 0.0;
            for (std::size_t j = 0; j < n; ++j) s += vi[j] * m._X[l][j];
            a[i] = s;
        }
    }
    // C = (X'A)^-, b = C A'y.
    out.C.assign(up * up, 0.0);
    Vec g(up, 0.0);
    for (std::size_t l = 0; l < up; ++l) {
        const double* a = A.data() + l * n;
        for (std::size_t i = 0; i < n; ++i) g[l] += a[i] * m._Y[i];
        for (std::size_t c = 0; c <= l; ++c) {
            double s = 0.0;
            for (std::size_t i = 0; i < n; ++i) s += m._X[c][i] * a[i];
            out.C[l * up + c] = s;
            out.C[c * up + l] = s;
        }
    }
    double rank = 0.0;
    // Without fixed columns rank stays 0. Dependent columns lower it: 20 observations and three
    // columns, one the sum of the other two, give rank 2 and df_max 18.
    if (p > 0) {
        mat_function::inverse_workspace iws;
        rank = mat_function::inverse_svdcmp(out.C.data(), p, 1e-8, iws);
    }
    out.df_max = static_cast<double>(n) - rank;
    out.b.assign(up, 0.0);
    for (std::size_t l = 0; l < up; ++l)
        for (std::size_t c = 0; c < up; ++c) out.b[l] += out.C[l * up + c] * g[c];

    // D_i = (U_i'A)'(U_i'A) for the random factors, A'A for the residual.
    out.D.assign(K, Vec(up * up, 0.0));
    Vec r(up);
    int col = 0;
    // Each level adds the outer product of r = A'u, so D_f sums to X'V^-1 U_f U_f' V^-1 X, minus
    // the derivative of X'V^-1 X by component f. col runs on across the factors.
    for (int f = 0; f < k; ++f) {
        Vec& D = out.D[static_cast<std::size_t>(f)];
        for (int t = 0; t < m._levels[static_cast<std::size_t>(f)]; ++t, ++col) {
            const Vec& val = m._U_val[static_cast<std::size_t>(col)];
            const std::vector<int>& row = m._U_row[static_cast<std::size_t>(col)];
            for (std::size_t l = 0; l < up; ++l) {
                double s = 0.0;
                for (std::size_t e = 0; e < row.size(); ++e) s += val[e] * A[l * n + static_cast<std::size_t>(row[e])];
                r[l] = s;
            }
            for (std::size_t l = 0; l < up; ++l)
                for (std::size_t c = 0; c < up; ++c) D[l * up + c] += r[l] * r[c];
        }
    }
    Vec& De = out.D[K - 1];
    for (std::size_t l = 0; l < up; ++l)
        for (std::size_t c = 0; c <= l; ++c) {
            double s = 0.0;
            for (std::size_t i = 0; i < n; ++i) s += A[l * n + i] * A[c * n + i];
            De[l * up + c] = s;
            De[c * up + l] = s;
        }

    // 2 S^-1 over the components inside the parameter space: a component
    // held at the replacement value came out negative or zero and is taken
    // as known.
    const double y0 = m.response_scale();
    // Must repeat the product of replace_small, factor by factor in the same order, for the exact
    // comparison below to find a replaced value. The threshold alone would miss it: with y0 = 100
    // and a draw of 0.5 the replacement is 5e-4, above the limit of 1e-6.
    const double replaced = StatFunc::random_stream(StatFunc::fixed_seed).uniform() * y0 * 1e-5;
    std::vector<std::size_t> free;
    for (std::size_t i = 0; i < K; ++i)
        if (i + 1 == K || (m._var[i] != replaced && m._var[i] > y0 * 1e-8)) free.push_back(i);
    Mat Sf(free.size(), Vec(free.size(), 0.0));
    for (std::size_t a = 0; a < free.size(); ++a)
        for (std::size_t c = 0; c < free.size(); ++c) Sf[a][c] = S[free[a]][free[c]];
    // Cutting S down before inverting is what treats the left-out components as known. With K = 3
    // and free = {0, 2}, Sf[0][1] lands at theta_cov[2], while row and column 1 stay zero.
    mat_function::inverse_svdcmp(Sf, 1e-8);
    out.theta_cov.assign(K * K, 0.0);
    for (std::size_t a = 0; a < free.size(); ++a)
        for (std::size_t c = 0; c < free.size(); ++c) out.theta_cov[free[a] * K + free[c]] = 2.0 * Sf[a][c];
    return out;
}

// The kept fixed columns come first, then the cells of the moved factors in factor order, whatever
// the order of to_fixed. Four fixed columns with one dropped and a three-level factor moved put
// the cells at columns 3 to 5.
mixed_model mixed_model::cells_model(const std::vector<int>& drop_fixed, const std::vector<int>& to_fixed) const {
    if (_var.empty()) throw "The model has no variance components to keep! mixed_model::cells_model";
    const auto listed = [](const std::vector<int>& list, int i) {
        return std::find(list.begin(), list.end(), i) != list.end();
    };
    mixed_model m;
    m.import(_Y);
    for (int l = 0; l < p(); ++l)
        if (!listed(drop_fixed, l)) m.push_back_X(_X[static_cast<std::size_t>(l)]);
    Vec var;
    const int k = this->k();
    for (int f = 0; f < k; ++f) {
        if (listed(to_fixed, f)) continue;
        const int c0 = first_column(f);
        const int levels = _levels[static_cast<std::size_t>(f)];
        for (int c = c0; c < c0 + levels; ++c) {
            Vec val = _U_all_val[static_cast<std::size_t>(c)];
            std::vector<int> row = _U_all_row[static_cast<std::size_t>(c)];
            m.append_U_column(std::move(val), std::move(row));
        }
        // The last entry of _levels belongs to the residual, so a factor goes in just before it:
        // with 12 observations {12} becomes {4, 12}, then {4, 3, 12}. var grows in step.
        m._levels.insert(m._levels.end() - 1, levels);
        var.push_back(_var[static_cast<std::size_t>(f)]);
    }
    for (int f = 0; f < k; ++f) {
        if (!listed(to_fixed, f)) continue;
        const int c0 = first_column(f);
        for (int c = c0; c < c0 + _levels[static_cast<std::size_t>(f)]; ++c) {
            Vec column(static_cast<std::size_t>(_n), 0.0);
            const Vec& val = _U_all_val[static_cast<std::size_t>(c)];
            const std::vector<int>& row = _U_all_row[static_cast<std::size_t>(c)];
            for (std::size_t e = 0; e < row.size(); ++e) column[static_cast<std::size_t>(row[e])] = val[e];
            m.push_back_X(column);
        }
    }
    var.push_back(_var.back());
    // The components are carried over, not estimated again, so covariance() can run on the result
    // directly at the same variances.
    m._var = var;
    m._var_method = _var_method;
    m._fix_method = _fix_method;
    m._pred_method = _pred_method;
    m._Gibbs_sample_size = _Gibbs_sample_size;
    m._dense_always = _dense_always;
    return m;
}

// mixed_model: fixed effects (GLS, OLS) and random-effect predictions
// (BLUP, LUP, AUP).
#include <cmath>
#include <cstddef>

#include "models/mixed_model.h"
#include "numeric/inverse.h"
#include "numeric/mat_func.h"

namespace {

// b = M^- g for a p x p row-major M already inverted.
void solve(const Vec& Minv, const Vec& g, Vec& b) {
    const std::size_t p = g.size();
    b.assign(p, 0.0);
    for (std::size_t l = 0; l < p; ++l) {
        double s = 0.0;
        for (std::size_t m = 0; m < p; ++m) s += Minv[l * p + m] * g[m];
        b[l] = s;
    }
}

}  // namespace

bool mixed_model::kept_matrices_usable() const {
    if (_var_method != variance_method::iterative && _var_method != variance_method::em_ml) return false;
    if (_structured) return _sv.n() == _n && _sv.has_Q();
    const std::size_t nn = static_cast<std::size_t>(_n) * static_cast<std::size_t>(_n);
    return _Vi.size() == nn && _Q.size() == nn;
}

void mixed_model::fixed_gls() {
    // Iterated methods leave V^-1 of their last weights in place (unless the
    // data changed size since, as after a jackknife).
    if (!kept_matrices_usable()) build_Vi(_var);
    const int p = this->p();
    const std::size_t n = static_cast<std::size_t>(_n);
    const std::size_t up = static_cast<std::size_t>(p);
    // b = (X'V^-1 X)^- X'V^-1 y with A = V^-1 X.
    Vec A, M, g;
    mat_function::inverse_workspace iws;
    if (_structured) {
        _sv.gls_system(columns(), M, g);
        mat_function::inverse_svdcmp(M.data(), p, 1e-8, iws);
        solve(M, g, _b);
        return;
    }
    vi_x(A, M);
    mat_function::inverse_svdcmp(M.data(), p, 1e-8, iws);
    const std::size_t ld = up == 0 ? 0 : (up + 3) / 4 * 4;
    g.assign(up, 0.0);
    for (std::size_t l = 0; l < up; ++l) {
        double s = 0.0;
        for (std::size_t i = 0; i < n; ++i) s += A[i * ld + l] * _Y[i];
        g[l] = s;
    }
    solve(M, g, _b);
}

void mixed_model::fixed_ols() {
    Mat XtX;
    MatFunc::At_A(_X, XtX);
    const std::size_t p = _X.size();
    Vec g(p, 0.0);
    for (std::size_t l = 0; l < p; ++l) g[l] = MatFunc::vec_multiply(_X[l], _Y);
    mat_function::inverse_svdcmp(XtX, 1e-8);
    Vec M(p * p);
    for (std::size_t l = 0; l < p; ++l)
        for (std::size_t m = 0; m < p; ++m) M[l * p + m] = XtX[l][m];
    solve(M, g, _b);
}

void mixed_model::blup() {
    if (!kept_matrices_usable()) {
        build_Vi(_var);
        compute_Q();
    }
    Vec Qy;
    compute_Qy(Qy);
    const int k = this->k();
    _e.assign(static_cast<std::size_t>(k) + 1, Vec());
    for (int i = 0; i <= k; ++i) {
        Vec& e = _e[static_cast<std::size_t>(i)];
        component_UQy(i, Qy, e);
        const double theta = _var[static_cast<std::size_t>(i)];
        for (double& v : e) v = theta * v;
    }
}

void mixed_model::lup() {
    const std::size_t K = static_cast<std::size_t>(k()) + 1;
    _e.assign(K, Vec());
    for (std::size_t i = 0; i < K; ++i) {
        _e[i] = _UQy[i];
        for (double& v : _e[i]) v = _prior[i] * v;
    }
}

void mixed_model::aup() {
    const std::size_t K = static_cast<std::size_t>(k()) + 1;
    _e.assign(K, Vec());
    for (std::size_t i = 0; i < K; ++i) {
        const Vec& u = _UQy[i];
        double ss = 0.0;
        for (double v : u) ss += v * v;
        _e[i].assign(u.size(), 0.0);
        // No rescaling is defined for an all-zero U_i'Qy; its predictions stay 0.
        if (ss == 0.0) continue;
        const double scale = std::sqrt((_levels[i] - 1) * _var[i] / ss);
        for (std::size_t j = 0; j < u.size(); ++j) _e[i][j] = u[j] * scale;
    }
}

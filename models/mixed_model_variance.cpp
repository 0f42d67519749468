// mixed_model: variance components by MINQUE (zero, unit and prior weights,
// two-step, iterated) and by EM iterations for maximum likelihood.
#include <cmath>
#include <cstddef>

#include "models/mixed_model.h"
#include "numeric/inverse.h"
#include "numeric/random_stream.h"

void mixed_model::dense_traces() {
    const int k = this->k();
    const std::size_t n = static_cast<std::size_t>(_n);
    const std::size_t K = static_cast<std::size_t>(k) + 1;
    // W_i = Q U_i, one column of n values per column of U_i.
    std::vector<Vec> W(_U_val.size());
    for (std::size_t c = 0; c < _U_val.size(); ++c) {
        W[c].resize(n);
        sparse_times(_Q, static_cast<int>(c), W[c].data());
    }

    // S[i][j] = tr(Q V_i Q V_j): sum over t in U_i, h in U_j of (u_h' Q u_t)^2,
    // or the sum of squares of W_i when j is the residual (of Q for both).
    _S.assign(K, Vec(K, 0.0));
    for (int i = 0; i <= k; ++i) {
        for (int j = i; j <= k; ++j) {
            double s = 0.0;
            if (j < k) {
                const int ti = first_column(i), tj = first_column(j);
                for (int t = 0; t < _levels[static_cast<std::size_t>(i)]; ++t) {
                    const Vec& w = W[static_cast<std::size_t>(ti + t)];
                    for (int h = 0; h < _levels[static_cast<std::size_t>(j)]; ++h) {
                        const std::size_t ch = static_cast<std::size_t>(tj + h);
                        const Vec& val = _U_val[ch];
                        const std::vector<int>& row = _U_row[ch];
                        double d = 0.0;
                        for (std::size_t e = 0; e < row.size(); ++e) d += val[e] * w[static_cast<std::size_t>(row[e])];
                        s += d * d;
                    }
                }
            } else if (i < k) {
                const int ti = first_column(i);
                for (int t = 0; t < _levels[static_cast<std::size_t>(i)]; ++t)
                    for (double v : W[static_cast<std::size_t>(ti + t)]) s += v * v;
            } else {
                for (double v : _Q) s += v * v;
            }
            _S[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = s;
            _S[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)] = s;
        }
    }
}

void mixed_model::minque_step() {
    const int k = this->k();
    const std::size_t K = static_cast<std::size_t>(k) + 1;
    compute_Q();
    Vec Qy;
    compute_Qy(Qy);

    // U_i'Qy and y'Q V_i Q y = |U_i'Qy|^2 for every component (residual: Qy).
    _UQy.assign(K, Vec());
    _yQVQy.assign(K, 0.0);
    for (int i = 0; i <= k; ++i) {
        Vec& u = _UQy[static_cast<std::size_t>(i)];
        component_UQy(i, Qy, u);
        double s = 0.0;
        for (double v : u) s += v * v;
        _yQVQy[static_cast<std::size_t>(i)] = s;
    }

    if (_structured)
        _sv.minque_traces(columns(), _S);
    else
        dense_traces();

    // theta = S^- (y'Q V_i Q y)
    mat_function::inverse_svdcmp(_S, 1e-8);
    _var.assign(K, 0.0);
    for (std::size_t i = 0; i < K; ++i) {
        double s = 0.0;
        for (std::size_t j = 0; j < K; ++j) s += _S[i][j] * _yQVQy[j];
        _var[i] = s;
    }
}

double mixed_model::response_scale() const {
    // The first observation's size; when it is 0, the first non-zero one, so
    // that a replaced estimate is a small positive value and never 0 (a zero
    // residual weight would leave V^-1 undefined).
    for (double y : _Y)
        if (y != 0.0) return std::fabs(y);
    return 0.0;
}

void mixed_model::replace_small() {
    const double y0 = response_scale();
    for (double& theta : _var) {
        if (y0 * 1e-8 > theta) {
            // A fresh stream for every replaced value: u is the same number each time.
            StatFunc::random_stream stream(StatFunc::fixed_seed);
            const double u = stream.uniform();
            theta = u * y0 * 1e-5;
        }
    }
}

void mixed_model::minque0() {
    const std::size_t K = static_cast<std::size_t>(k()) + 1;
    _prior.assign(K, 0.0);
    _prior[K - 1] = 1.0;
    identity_Vi();
    minque_step();
    replace_small();
}

void mixed_model::minque1() {
    const std::size_t K = static_cast<std::size_t>(k()) + 1;
    _prior.assign(K, 1.0);
    build_Vi(_prior);
    minque_step();
    replace_small();
}

void mixed_model::minque_prior(const Vec& w) {
    _prior = w;
    build_Vi(_prior);
    minque_step();
    replace_small();
}

void mixed_model::minque_two_step() {
    minque1();
    const Vec first = _var;
    minque_prior(first);
}

void mixed_model::minque_iterative() {
    minque1();
    const double small = response_scale() * 1e-8;
    for (int it = 0; it < 10; ++it) {
        const Vec old = _var;
        minque_prior(old);
        bool converged = true;
        for (std::size_t i = 0; i < _var.size(); ++i)
            if (!(_var[i] <= small || std::fabs((_var[i] - old[i]) / old[i]) <= 0.01)) converged = false;
        if (converged) break;
    }
}

void mixed_model::em_ml() {
    minque1();
    const int k = this->k();
    const std::size_t n = static_cast<std::size_t>(_n);
    for (int it = 0; it < 10; ++it) {
        const Vec old = _var;
        build_Vi(old);
        compute_Q();
        Vec Qy;
        compute_Qy(Qy);
        _UQy.assign(static_cast<std::size_t>(k) + 1, Vec());
        _yQVQy.assign(static_cast<std::size_t>(k) + 1, 0.0);
        for (int i = 0; i <= k; ++i) {
            const std::size_t si = static_cast<std::size_t>(i);
            Vec& u = _UQy[si];
            component_UQy(i, Qy, u);
            double yq = 0.0;
            for (double v : u) yq += v * v;
            _yQVQy[si] = yq;
            // Sum over the diagonal of C_i = U_i' V^-1 U_i (V^-1 itself for
            // the residual) of old_i (1 - old_i C_i[j][j]).
            const double o = old[si];
            double trace = 0.0;
            if (_structured) {
                trace = _sv.em_trace(columns(), i, o);
            } else if (i == k) {
                for (std::size_t j = 0; j < n; ++j) trace += o * (1.0 - o * _Vi[j * n + j]);
            } else {
                const int c0 = first_column(i);
                for (int t = 0; t < _levels[si]; ++t) {
                    const std::size_t col = static_cast<std::size_t>(c0 + t);
                    const Vec& val = _U_val[col];
                    const std::vector<int>& row = _U_row[col];
                    // u' V^-1 u = sum_b (sum_a val_a Vi[row_a][row_b]) val_b
                    double cjj = 0.0;
                    for (std::size_t b = 0; b < row.size(); ++b) {
                        double z = 0.0;
                        for (std::size_t a = 0; a < row.size(); ++a)
                            z += _Vi[static_cast<std::size_t>(row[b]) * n + static_cast<std::size_t>(row[a])] * val[a];
                        cjj += val[b] * z;
                    }
                    trace += o * (1.0 - o * cjj);
                }
            }
            _var[si] = (o * o * yq + trace) / _levels[si];
        }
        bool converged = true;
        for (std::size_t i = 0; i < _var.size(); ++i)
            if (!(std::fabs((_var[i] - old[i]) / old[i]) <= 0.05)) converged = false;
        if (converged) break;
    }
}

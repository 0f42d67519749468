// mixed_model: Gibbs sampling of the location parameters (fixed effects and
// random levels) from their full conditionals, variance components fixed.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "models/mixed_model.h"
#include "numeric/incomplete_beta.h"
#include "numeric/progress.h"

namespace {

// Estimate, standard error, t and p of one parameter from its N kept sweeps;
// t statistic with N degrees of freedom.
void summarize(double mean, double var, double N, double& est, double& se, double& t, double& p) {
    est = mean;
    se = std::sqrt(var);
    if (std::fabs(est) < zero_tolerance) {
        se = 0.0;
        t = 0.0;
        p = 1.0;
        return;
    }
    t = se < zero_tolerance ? 103.56 : std::fabs(est / se);
    p = betai(N / 2.0, 0.5, N / (t * t + N));
}

}  // namespace

void mixed_model::gibbs_sampling() { gibbs_sampling(_Gibbs_sample_size); }

void mixed_model::gibbs_sampling(int N) {
    const int p = this->p();
    const int k = this->k();
    const std::size_t n = static_cast<std::size_t>(_n);

    // W = fixed columns, then all random columns; C = W'W (upper triangle,
    // mirrored), r = W'y. A random column enters by its non-zero entries: the
    // terms it leaves out are exact zeros, so every sum is the running sum
    // over all observations.
    const std::size_t up = static_cast<std::size_t>(p);
    const std::size_t f = up + _U_all_val.size();
    Vec C(f * f), r(f);
    auto sparse_dense = [&](std::size_t u, const double* x) {
        const Vec& val = _U_all_val[u];
        const std::vector<int>& row = _U_all_row[u];
        double s = 0.0;
        for (std::size_t e = 0; e < row.size(); ++e) s += x[static_cast<std::size_t>(row[e])] * val[e];
        return s;
    };
    auto sparse_sparse = [&](std::size_t a, std::size_t b) {
        const Vec &va = _U_all_val[a], &vb = _U_all_val[b];
        const std::vector<int>&ra = _U_all_row[a], &rb = _U_all_row[b];
        double s = 0.0;
        for (std::size_t i = 0, j = 0; i < ra.size() && j < rb.size();) {
            if (ra[i] < rb[j]) {
                ++i;
            } else if (rb[j] < ra[i]) {
                ++j;
            } else {
                s += va[i] * vb[j];
                ++i;
                ++j;
            }
        }
        return s;
    };
    for (std::size_t j = 0; j < f; ++j) {
        for (std::size_t l = j; l < f; ++l) {
            double s = 0.0;
            if (l < up) {
                for (std::size_t i = 0; i < n; ++i) s += _X[j][i] * _X[l][i];
            } else if (j < up) {
                s = sparse_dense(l - up, _X[j].data());
            } else {
                s = sparse_sparse(j - up, l - up);
            }
            C[j * f + l] = s;
            C[l * f + j] = s;
        }
        double s = 0.0;
        if (j < up) {
            for (std::size_t i = 0; i < n; ++i) s += _X[j][i] * _Y[i];
        } else {
            const Vec& val = _U_all_val[j - up];
            const std::vector<int>& row = _U_all_row[j - up];
            for (std::size_t e = 0; e < row.size(); ++e) s += val[e] * _Y[static_cast<std::size_t>(row[e])];
        }
        r[j] = s;
    }

    _var_method = variance_method::two_step;
    _fix_method = fixed_method::gls;
    _pred_method = prediction_method::blup;
    minque_two_step();
    fixed_gls();
    blup();
    const Vec theta = _var;
    const double theta_e = theta[static_cast<std::size_t>(k)];

    // Diagonal of the mixed-model equations and the start state.
    Vec d(f), sd(f), q(f), var_cond(f);
    std::size_t j = 0;
    for (int l = 0; l < p; ++l, ++j) {
        d[j] = C[j * f + j];
        q[j] = _b[static_cast<std::size_t>(l)];
    }
    for (int i = 0; i < k; ++i) {
        const double ratio = theta_e / theta[static_cast<std::size_t>(i)];
        for (int t = 0; t < _levels[static_cast<std::size_t>(i)]; ++t, ++j) {
            d[j] = C[j * f + j] + ratio;
            q[j] = _e[static_cast<std::size_t>(i)][static_cast<std::size_t>(t)];
        }
    }
    // A parameter whose column is zero (d below the tolerance) carries no
    // information; it is held at 0 instead of dividing by d.
    std::vector<char> held(f, 0);
    for (std::size_t l = 0; l < f; ++l) {
        held[l] = d[l] < zero_tolerance;
        var_cond[l] = held[l] ? 0.0 : theta_e / d[l];
        sd[l] = std::sqrt(var_cond[l]);
    }

    // Sweeps: the first N are burn-in, then every tenth of the next 10 N is
    // kept (exactly N kept sweeps). Kept: the sums of the conditional means
    // and of their squares; the conditional variance of a parameter is the
    // same in every sweep.
    Vec sum_mu(f, 0.0), sum_mu2(f, 0.0);
    long kept = 0;
    const long sweeps = gibbs_sweeps(N);
    // The sum of parameter j runs over l = 0 .. j-1 (values of this sweep),
    // then over l = j+1 .. f-1 (values of the last sweep), in that order. Its
    // first part is built up as the parameters before j are drawn: when q[l]
    // is drawn, C[i][l] q[l] is added to the partial sum lower[i] of every
    // later parameter i (C is symmetric: C[i][l] is C[l][i]). Only the second
    // part then waits for the draw before j, and every sum is the same
    // running sum, term for term, as the plain double loop.
    Vec lower(f);
    for (long A = 0; A < sweeps; ++A) {
        const bool keep = A >= N && A % 10 == 0;
        std::fill(lower.begin(), lower.end(), 0.0);
        for (std::size_t jj = 0; jj < f; ++jj) {
            // mu_j = (r[j] - sum over l != j of C[j][l] q[l]) / d[j]
            const double* cj = C.data() + jj * f;
            double s = lower[jj];
            for (std::size_t l = jj + 1; l < f; ++l) s += cj[l] * q[l];
            const double mu = held[jj] ? 0.0 : (r[jj] - s) / d[jj];
            const double qj = mu + sd[jj] * _rng.normal(_seed);
            q[jj] = qj;
            for (std::size_t i = jj + 1; i < f; ++i) lower[i] += cj[i] * qj;
            if (keep) {
                sum_mu[jj] += mu;
                sum_mu2[jj] += mu * mu;
            }
        }
        if (keep) ++kept;
        if (_progress != nullptr && (A + 1) % 1000 == 0) _progress->advance(1000);
    }
    if (_progress != nullptr) _progress->advance(sweeps % 1000);

    // Posterior mean = mean of the conditional means; posterior variance =
    // mean conditional variance + variance of the conditional means.
    const double Nd = static_cast<double>(kept);
    auto moments = [&](std::size_t l, double& mean, double& var) {
        mean = sum_mu[l] / Nd;
        double spread = sum_mu2[l] / Nd - mean * mean;
        if (spread < 0.0) spread = 0.0;
        var = var_cond[l] + spread;
    };
    _b.assign(up, 0.0);
    _b_se.assign(up, 0.0);
    _b_t.assign(up, 0.0);
    _b_p.assign(up, 1.0);
    for (std::size_t l = 0; l < up; ++l) {
        double mean = 0.0, var = 0.0;
        moments(l, mean, var);
        summarize(mean, var, Nd, _b[l], _b_se[l], _b_t[l], _b_p[l]);
    }
    _e_se.assign(static_cast<std::size_t>(k), Vec());
    _e_p.assign(static_cast<std::size_t>(k), Vec());
    _e_t.assign(static_cast<std::size_t>(k), Vec());
    _t_df = Nd;
    j = up;
    for (int i = 0; i < k; ++i) {
        const std::size_t si = static_cast<std::size_t>(i);
        const std::size_t ci = static_cast<std::size_t>(_levels[si]);
        _e[si].assign(ci, 0.0);
        _e_se[si].assign(ci, 0.0);
        _e_p[si].assign(ci, 1.0);
        _e_t[si].assign(ci, 0.0);
        for (std::size_t t = 0; t < ci; ++t, ++j) {
            double mean = 0.0, var = 0.0;
            moments(j, mean, var);
            summarize(mean, var, Nd, _e[si][t], _e_se[si][t], _e_t[si][t], _e_p[si][t]);
        }
    }
}

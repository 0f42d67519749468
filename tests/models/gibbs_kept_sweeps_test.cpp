// Which sweeps the Gibbs sampler keeps: after N burn-in sweeps, every tenth of
// the remaining 10 N, exactly N of them. The reference below runs the chain as
// the plain textbook loop on its own copy of the stream and averages the
// conditional means of exactly those sweeps; the sampler's posterior means
// must be that average, and its p-values must use N degrees of freedom.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "models/mixed_model.h"
#include "numeric/incomplete_beta.h"
#include "numeric/random_stream.h"

namespace {

// 24 observations: the mean and a covariate fixed, 4 groups random.
struct gibbs_data {
    Vec y, x;
    Mat U;
    gibbs_data() : y(24), x(24), U(4, Vec(24, 0.0)) {
        unsigned s = 11;
        auto r = [&] {
            s = s * 1103515245u + 12345u;
            return (s >> 8) / 16777216.0 - 0.5;
        };
        for (std::size_t i = 0; i < y.size(); ++i) {
            x[i] = r();
            U[i % 4][i] = 1.0;
            y[i] = 1.0 + 0.4 * x[i] + 0.25 * static_cast<double>(i % 4) + r();
        }
    }
    void fill(mixed_model& m) const {
        m.import(y);
        m.push_back_X(Vec(y.size(), 1.0));
        m.push_back_X(x);
        m.push_back_U(U);
    }
};

// The conditional mean of every parameter in every sweep A = 0 .. 11 N - 1,
// indexed [A][j], from the start state q and the variance components theta.
std::vector<Vec> conditional_means(const gibbs_data& g, Vec q, const Vec& theta, int N) {
    Mat W = {Vec(g.y.size(), 1.0), g.x};
    W.insert(W.end(), g.U.begin(), g.U.end());
    const std::size_t f = W.size();
    auto dot = [](const Vec& a, const Vec& b) {
        double s = 0.0;
        for (std::size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
        return s;
    };
    const double te = theta.back();
    Vec d(f);
    for (std::size_t j = 0; j < f; ++j) d[j] = dot(W[j], W[j]) + (j >= 2 ? te / theta[0] : 0.0);
    StatFunc::random_stream stream(StatFunc::fixed_seed);
    int seed = StatFunc::fixed_seed;
    std::vector<Vec> mu(static_cast<std::size_t>(11 * N), Vec(f));
    for (int A = 0; A < 11 * N; ++A) {
        for (std::size_t j = 0; j < f; ++j) {
            double s = dot(W[j], g.y);
            for (std::size_t l = 0; l < f; ++l)
                if (l != j) s -= dot(W[j], W[l]) * q[l];
            mu[static_cast<std::size_t>(A)][j] = s / d[j];
            q[j] = s / d[j] + std::sqrt(te / d[j]) * stream.normal(seed);
        }
    }
    return mu;
}

// Mean of parameter j over the sweeps first, first + 10, ... below `end`.
double mean_over(const std::vector<Vec>& mu, std::size_t j, int first, int end, int& count) {
    double s = 0.0;
    count = 0;
    for (int A = first; A < end; A += 10, ++count) s += mu[static_cast<std::size_t>(A)][j];
    return s / count;
}

TEST(GibbsKeptSweeps, PosteriorMeansAverageEveryTenthSweepAfterNBurnIn) {
    const gibbs_data g;
    for (int N : {1000, 1003}) {
        SCOPED_TRACE(N);
        mixed_model m;
        g.fill(m);
        m.gibbs_sampling(N);

        // The start state: the estimates the sampler starts from.
        mixed_model start;
        g.fill(start);
        start._var_method = variance_method::two_step;
        start._fix_method = fixed_method::gls;
        start._pred_method = prediction_method::blup;
        start.minque_two_step();
        start.fixed_gls();
        start.blup();
        ASSERT_EQ(start._var, m._var);
        Vec q = start._b;
        q.insert(q.end(), start._e[0].begin(), start._e[0].end());
        const std::vector<Vec> mu = conditional_means(g, q, m._var, N);

        const int first = (N + 9) / 10 * 10;  // the first multiple of 10 from N on
        std::vector<double> est = m._b;
        est.insert(est.end(), m._e[0].begin(), m._e[0].end());
        ASSERT_EQ(est.size(), mu[0].size());
        for (std::size_t j = 0; j < est.size(); ++j) {
            int count = 0;
            const double kept = mean_over(mu, j, first, 11 * N, count);
            ASSERT_EQ(count, N);
            EXPECT_NEAR(est[j], kept, 1e-9) << "parameter " << j;
            // The test can tell a window one kept sweep earlier or later.
            int other = 0;
            ASSERT_GT(std::fabs(mean_over(mu, j, first + 10, 11 * N, other) - kept), 1e-7);
            ASSERT_GT(std::fabs(mean_over(mu, j, first - 10, 11 * N - 10, other) - kept), 1e-7);
        }

        // t-based p-values with N degrees of freedom, for the random levels.
        const double n = N;
        for (std::size_t j = 0; j < m._e[0].size(); ++j) {
            const double t = std::fabs(m._e[0][j] / m._e_se[0][j]);
            const double p = betai(n / 2, 0.5, n / (t * t + n));
            ASSERT_GT(std::fabs(betai((n - 1) / 2, 0.5, (n - 1) / (t * t + n - 1)) - p), 1e-12 * p);
            EXPECT_NEAR(m._e_p[0][j], p, 1e-13 * p) << "level " << j;
        }
    }
}

}  // namespace

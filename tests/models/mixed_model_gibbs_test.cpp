// Gibbs sampler: standard errors from the mean conditional variance plus the
// spread of the conditional means, reproducibility, degenerate parameters.
#include <gtest/gtest.h>

#include <cmath>

#include "models/mixed_model.h"
#include "tests/support/reference_linalg.h"

namespace {

using test_la::ones;

// Builds one 0/1 indicator column per group over groups * reps rows, with group g on rows g * reps
// to g * reps + reps - 1. For example, (2, 2) gives {1, 1, 0, 0} and {0, 0, 1, 1}. The product
// must equal the length of y.
Mat group_columns(int groups, int reps) {
    Mat U(static_cast<std::size_t>(groups), Vec(static_cast<std::size_t>(groups * reps), 0.0));
    for (int g = 0; g < groups; ++g)
        for (int r = 0; r < reps; ++r) U[g][g * reps + r] = 1.0;
    return U;
}

// sqrt(theta_e / d) of every parameter: d = W'W diagonal, plus theta_e/theta_i
// on the levels of random factor i.
Vec conditional_sd(const mixed_model& m, const Mat& X, const std::vector<Mat>& Us) {
    // The residual variance is the last entry of _var; the entries before it follow the order of
    // the random factors. Call this only after the variances have been estimated.
    const double te = m._var.back();
    Vec sd;
    for (const Vec& c : X) {
        double d = 0.0;
        for (double v : c) d += v * v;
        sd.push_back(std::sqrt(te / d));
    }
    for (std::size_t f = 0; f < Us.size(); ++f)
        for (const Vec& c : Us[f]) {
            // The variance ratio acts as extra observations and shrinks the level: with te = 2.5,
            // variance 6.75 and two rows, d = 0.370 + 2 and the result is about 1.027.
            double d = te / m._var[f];
            for (double v : c) d += v * v;
            sd.push_back(std::sqrt(te / d));
        }
    // Fixed columns come first, then the levels factor by factor; callers index the result by that
    // layout.
    return sd;
}

TEST(Gibbs, ExampleOfFourObservations) {
    mixed_model m;
    // The group means are 1.5 and 5.5, so the mean squares are 16 between and 2.5 within, which
    // gives variances (16 - 2.5) / 2 = 6.75 and 2.5.
    m.import({1, 2, 4, 7});
    m.push_back_X(ones(4));
    m.push_back_U(group_columns(2, 2));
    // Set to another method on purpose, so that the check after the run shows the sampler putting
    // its own choice in place.
    m._var_method = variance_method::minque0;
    m.gibbs_sampling(1000);
    EXPECT_EQ(m._var_method, variance_method::two_step);
    EXPECT_EQ(m._fix_method, fixed_method::gls);
    EXPECT_EQ(m._pred_method, prediction_method::blup);
    EXPECT_NEAR(m._var[0], 6.75, 1e-12);
    EXPECT_NEAR(m._var[1], 2.5, 1e-12);
    ASSERT_EQ(m._b.size(), 1u);
    EXPECT_NEAR(m._b[0], 3.5, 0.5);
    // Only a lower bound holds here, because the spread of the conditional means adds to the
    // conditional variance.
    EXPECT_GE(m._b_se[0], std::sqrt(2.5 / 4.0));
    const double level_sd = std::sqrt(2.5 / (2.0 + 2.5 / 6.75));
    ASSERT_EQ(m._e_se.size(), 1u);  // the residual has no standard errors
    ASSERT_EQ(m._e.size(), 2u);
    EXPECT_EQ(m._e[1].size(), 4u);  // its BLUP values stay
    for (int j = 0; j < 2; ++j) EXPECT_GE(m._e_se[0][j], level_sd);
    EXPECT_LT(m._e[0][0], 0.0);
    EXPECT_GT(m._e[0][1], 0.0);
    EXPECT_NEAR(m._e[0][0], -m._e[0][1], 0.5);
}

// Mutually orthogonal columns: every conditional mean is constant, so the
// standard errors equal the conditional standard deviations.
TEST(Gibbs, OrthogonalColumnsKeepTheConditionalStandardDeviation) {
    const std::size_t n = 8;
    const Mat X = {ones(n), {1, 1, 1, 1, -1, -1, -1, -1}};
    // Each column contrasts two rows within one half of the data, so it is orthogonal to both
    // fixed columns and to the other levels.
    const Mat U = {{1, -1, 0, 0, 0, 0, 0, 0}, {0, 0, 1, -1, 0, 0, 0, 0}, {0, 0, 0, 0, 1, -1, 0, 0}};
    mixed_model m;
    m.import({3.1, 1.2, 4.4, 2.0, 6.3, 5.1, 7.7, 6.4});
    m.push_back_X(X);
    m.push_back_U(U);
    m.gibbs_sampling(1000);
    const Vec sd = conditional_sd(m, X, {U});
    for (int l = 0; l < 2; ++l) EXPECT_NEAR(m._b_se[l], sd[l], 1e-9 * sd[l]);
    for (int t = 0; t < 3; ++t) EXPECT_NEAR(m._e_se[0][t], sd[2 + t], 1e-9 * sd[2 + t]);
}

struct CollinearModel {
    Mat X;
    Mat U;
    Vec y;
    CollinearModel() {
        test_la::lcg g(71);
        const std::size_t n = 40;
        const Vec x1 = test_la::random_vec(g, n);
        Vec x2 = x1;
        for (double& v : x2) v += 0.02 * g.normal();
        X = {ones(n), x1, x2};
        U = group_columns(8, 5);
        y = test_la::random_vec(g, n);
        // Integer arithmetic gives each block of five rows a shift of 0, 0.5 or 1 in turn,
        // matching the groups of U. x2 does not enter y.
        for (std::size_t i = 0; i < n; ++i) y[i] += 1.0 + x1[i] + 0.5 * (i / 5 % 3);
    }
    mixed_model run(int N) const {
        mixed_model m;
        m.import(y);
        m.push_back_X(X);
        m.push_back_U(U);
        m.gibbs_sampling(N);
        return m;
    }
};

TEST(Gibbs, NearlyCollinearColumnsRaiseTheStandardError) {
    const CollinearModel d;
    const mixed_model m = d.run(2000);
    const Vec sd = conditional_sd(m, d.X, {d.U});
    for (std::size_t l = 0; l < sd.size(); ++l) {
        const double se = l < 3 ? m._b_se[l] : m._e_se[0][l - 3];
        EXPECT_GE(se, sd[l]) << l;
    }
    // The conditional deviation holds the near-twin column fixed and so misses the uncertainty the
    // two share; only the spread of the conditional means can show it.
    EXPECT_GT(m._b_se[1], 10.0 * sd[1]);
    EXPECT_GT(m._b_se[2], 10.0 * sd[2]);
}

// The comparisons are exact, so no random state may carry over from one run to the next.
TEST(Gibbs, TwoRunsAgreeToTheBit) {
    const CollinearModel d;
    const mixed_model a = d.run(1000), b = d.run(1000);
    EXPECT_EQ(a._b, b._b);
    EXPECT_EQ(a._b_se, b._b_se);
    EXPECT_EQ(a._b_t, b._b_t);
    EXPECT_EQ(a._b_p, b._b_p);
    EXPECT_EQ(a._e, b._e);
    EXPECT_EQ(a._e_se, b._e_se);
    EXPECT_EQ(a._e_p, b._e_p);
}

TEST(Gibbs, SampleSizeComesFromTheModelsOption) {
    const CollinearModel d;
    mixed_model m;
    m.import(d.y);
    m.push_back_X(d.X);
    m.push_back_U(d.U);
    m._Gibbs_sample_size = 1000;
    m.gibbs_sampling();
    const mixed_model ref = d.run(1000);
    EXPECT_EQ(m._b, ref._b);
    EXPECT_EQ(m._b_se, ref._b_se);
}

// A replaced (tiny) random-factor variance pins its levels near 0.
TEST(Gibbs, ReplacedVarianceKeepsLevelsNearZero) {
    mixed_model m;
    // Every group mean is 1, so the between mean square is 0 against 8 within, and the raw factor
    // variance would be (0 - 8) / 2 = -4.
    m.import({-1, 3, -1, 3, -1, 3});
    m.push_back_X(ones(6));
    m.push_back_U(group_columns(3, 2));
    m.gibbs_sampling(1000);
    EXPECT_LT(m._var[0], 1e-5);
    for (double e : m._e[0]) EXPECT_LT(std::fabs(e), 1e-3);
}

// An all-zero fixed column has no information: its estimate is 0 with SE 0,
// t 0 and p 1, and the other parameters stay finite.
TEST(Gibbs, AllZeroFixedColumnReportsZero) {
    const std::size_t n = 6;
    mixed_model m;
    m.import({1, 2, 4, 7, 3, 5});
    m.push_back_X(ones(n));
    m.push_back_X(Vec(n, 0.0));
    m.push_back_U(group_columns(3, 2));
    m.gibbs_sampling(1000);
    EXPECT_EQ(m._b[1], 0.0);
    EXPECT_EQ(m._b_se[1], 0.0);
    EXPECT_EQ(m._b_t[1], 0.0);
    EXPECT_EQ(m._b_p[1], 1.0);
    // Each parameter is drawn given the others, so a NaN from dividing by the zero column's sum of
    // squares would spread to these.
    EXPECT_TRUE(std::isfinite(m._b[0]));
    EXPECT_TRUE(std::isfinite(m._b_se[0]));
    for (double e : m._e[0]) EXPECT_TRUE(std::isfinite(e));
}

}  // namespace

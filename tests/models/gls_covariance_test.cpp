// Model-based tests of the fixed effects: on balanced designs whose variance
// components are the analysis-of-variance estimates, the standard errors,
// Satterthwaite degrees of freedom and Wald F are the textbook ones.
#include <gtest/gtest.h>

#include <cmath>

#include "models/gls_covariance.h"
#include "models/mixed_model.h"
#include "numeric/random_stream.h"
#include "tests/support/reference_linalg.h"

namespace {

using test_la::ones;

// y[i][j] of a groups x per layout, deterministic but uneven.
double cell(int i, int j) { return 3.0 + 1.5 * ((i * 7) % 5) + 0.9 * std::sin(1.7 * i + 2.3 * j) + 0.2 * j; }

// One-way layout, groups random: the test of the mean is on a - 1 degrees
// of freedom with variance MS_A / (a n), whatever the number of groups.
TEST(GlsCovariance, BalancedOneWayMeanIsTestedOnGroupsMinusOne) {
    for (const int a : {3, 6, 11}) {
        const int per = 4;
        const std::size_t n = static_cast<std::size_t>(a * per);
        Vec y(n);
        Mat U(static_cast<std::size_t>(a), Vec(n, 0.0));
        double grand = 0;
        Vec means(static_cast<std::size_t>(a), 0.0);
        for (int i = 0; i < a; ++i)
            for (int j = 0; j < per; ++j) {
                const std::size_t r = static_cast<std::size_t>(i * per + j);
                y[r] = cell(i, j);
                U[static_cast<std::size_t>(i)][r] = 1.0;
                means[static_cast<std::size_t>(i)] += y[r] / per;
                grand += y[r] / static_cast<double>(n);
            }
        double ssa = 0, sse = 0;
        for (int i = 0; i < a; ++i) {
            ssa += per * std::pow(means[static_cast<std::size_t>(i)] - grand, 2);
            for (int j = 0; j < per; ++j)
                sse += std::pow(y[static_cast<std::size_t>(i * per + j)] - means[static_cast<std::size_t>(i)], 2);
        }
        const double msa = ssa / (a - 1), mse = sse / (a * (per - 1));
        ASSERT_GT(msa, mse);
        mixed_model m;
        m.import(y);
        m.push_back_X(ones(n));
        m.push_back_U(U);
        m._var = {(msa - mse) / per, mse};
        const gls_covariance c = m.covariance();
        const gls_covariance::t_test t = c.test(0);
        EXPECT_NEAR(t.estimate, grand, 1e-10) << a;
        EXPECT_NEAR(t.se, std::sqrt(msa / static_cast<double>(n)), 1e-10) << a;
        EXPECT_NEAR(t.df, a - 1.0, 1e-7) << a;
        EXPECT_NEAR(c.df_max, static_cast<double>(n) - 1.0, 1e-12);
    }
}

// Randomized complete blocks, blocks random and treatments fixed: a
// treatment difference has variance 2 MS_E / b on (b - 1)(t - 1) degrees of
// freedom, and the joint test of the treatments is the analysis-of-variance
// F = MS_T / MS_E on t - 1 and (b - 1)(t - 1).
TEST(GlsCovariance, BlockDesignTreatmentsAreTestedOnTheErrorStratum) {
    const int b = 7, t = 4;
    const std::size_t n = static_cast<std::size_t>(b * t);
    Vec y(n);
    Mat U(static_cast<std::size_t>(b), Vec(n, 0.0));
    Mat X = {ones(n)};
    for (int j = 1; j < t; ++j) X.push_back(Vec(n, 0.0));
    Vec bm(static_cast<std::size_t>(b), 0.0), tm(static_cast<std::size_t>(t), 0.0);
    double grand = 0;
    for (int i = 0; i < b; ++i)
        for (int j = 0; j < t; ++j) {
            const std::size_t r = static_cast<std::size_t>(i * t + j);
            y[r] = cell(i, j) + 0.3 * j;
            U[static_cast<std::size_t>(i)][r] = 1.0;
            if (j > 0) X[static_cast<std::size_t>(j)][r] = 1.0;
            bm[static_cast<std::size_t>(i)] += y[r] / t;
            tm[static_cast<std::size_t>(j)] += y[r] / b;
            grand += y[r] / static_cast<double>(n);
        }
    double ssb = 0, sst = 0, sse = 0;
    for (int i = 0; i < b; ++i) ssb += t * std::pow(bm[static_cast<std::size_t>(i)] - grand, 2);
    for (int j = 0; j < t; ++j) sst += b * std::pow(tm[static_cast<std::size_t>(j)] - grand, 2);
    for (int i = 0; i < b; ++i)
        for (int j = 0; j < t; ++j)
            sse += std::pow(y[static_cast<std::size_t>(i * t + j)] - bm[static_cast<std::size_t>(i)] -
                                tm[static_cast<std::size_t>(j)] + grand,
                            2);
    const double df_e = (b - 1.0) * (t - 1.0);
    const double msb = ssb / (b - 1), mst = sst / (t - 1), mse = sse / df_e;
    ASSERT_GT(msb, mse);
    mixed_model m;
    m.import(y);
    m.push_back_X(X);
    m.push_back_U(U);
    m._var = {(msb - mse) / t, mse};
    const gls_covariance c = m.covariance();

    const gls_covariance::t_test d = c.test(2);  // treatment 3 - treatment 1
    EXPECT_NEAR(d.estimate, tm[2] - tm[0], 1e-10);
    EXPECT_NEAR(d.se, std::sqrt(2 * mse / b), 1e-10);
    EXPECT_NEAR(d.df, df_e, 1e-7);

    std::vector<Vec> L;
    for (int j = 1; j < t; ++j) {
        Vec l(static_cast<std::size_t>(t), 0.0);
        l[static_cast<std::size_t>(j)] = 1.0;
        L.push_back(l);
    }
    const gls_covariance::f_test f = c.test(L);
    EXPECT_NEAR(f.F, mst / mse, 1e-9 * mst / mse);
    EXPECT_EQ(f.df1, t - 1.0);
    EXPECT_NEAR(f.df2, df_e, 1e-6);
    // The mean is tested against blocks: b - 1 degrees of freedom.
    EXPECT_NEAR(c.df(Vec{1.0, 0.25, 0.25, 0.25}), b - 1.0, 1e-7);
}

// A fixed factor crossed with a random one, with their random interaction
// (a QTL effect in a few environments): a difference of the fixed levels has
// variance 2 MS_AB / (b n) on (a - 1)(b - 1) degrees of freedom, and the
// joint test is F = MS_A / MS_AB, the textbook test against the interaction.
TEST(GlsCovariance, FixedFactorIsTestedAgainstItsRandomInteraction) {
    const int a = 3, b = 4, per = 2;
    const std::size_t n = static_cast<std::size_t>(a * b * per);
    Vec y(n);
    Mat X = {ones(n), Vec(n, 0.0), Vec(n, 0.0)};
    Mat UB(static_cast<std::size_t>(b), Vec(n, 0.0)), UAB(static_cast<std::size_t>(a * b), Vec(n, 0.0));
    std::vector<Vec> cellm(static_cast<std::size_t>(a), Vec(static_cast<std::size_t>(b), 0.0));
    for (int i = 0; i < a; ++i)
        for (int j = 0; j < b; ++j)
            for (int r = 0; r < per; ++r) {
                const std::size_t o = static_cast<std::size_t>((i * b + j) * per + r);
                y[o] = 5.0 + 0.8 * i + 2.0 * std::cos(2.1 * j) + 1.1 * std::sin(3.7 * i + 1.9 * j) +
                       0.4 * std::sin(7.3 * o);
                if (i > 0) X[static_cast<std::size_t>(i)][o] = 1.0;
                UB[static_cast<std::size_t>(j)][o] = 1.0;
                UAB[static_cast<std::size_t>(i * b + j)][o] = 1.0;
                cellm[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] += y[o] / per;
            }
    Vec am(static_cast<std::size_t>(a), 0.0), bm(static_cast<std::size_t>(b), 0.0);
    double grand = 0;
    for (int i = 0; i < a; ++i)
        for (int j = 0; j < b; ++j) {
            const double c = cellm[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
            am[static_cast<std::size_t>(i)] += c / b;
            bm[static_cast<std::size_t>(j)] += c / a;
            grand += c / (a * b);
        }
    double ssa = 0, ssb = 0, ssab = 0, sse = 0;
    for (int i = 0; i < a; ++i) ssa += b * per * std::pow(am[static_cast<std::size_t>(i)] - grand, 2);
    for (int j = 0; j < b; ++j) ssb += a * per * std::pow(bm[static_cast<std::size_t>(j)] - grand, 2);
    for (int i = 0; i < a; ++i)
        for (int j = 0; j < b; ++j) {
            const double c = cellm[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
            ssab += per * std::pow(c - am[static_cast<std::size_t>(i)] - bm[static_cast<std::size_t>(j)] + grand, 2);
            for (int r = 0; r < per; ++r) sse += std::pow(y[static_cast<std::size_t>((i * b + j) * per + r)] - c, 2);
        }
    const double df_ab = (a - 1.0) * (b - 1.0);
    const double msa = ssa / (a - 1), msb = ssb / (b - 1), msab = ssab / df_ab, mse = sse / (a * b * (per - 1.0));
    ASSERT_GT(msb, msab);
    ASSERT_GT(msab, mse);
    mixed_model m;
    m.import(y);
    m.push_back_X(X);
    m.push_back_U(UB);
    m.push_back_U(UAB);
    m._var = {(msb - msab) / (a * per), (msab - mse) / per, mse};
    const gls_covariance c = m.covariance();
    const gls_covariance::t_test d = c.test(1);
    EXPECT_NEAR(d.estimate, am[1] - am[0], 1e-10);
    EXPECT_NEAR(d.se, std::sqrt(2 * msab / (b * per)), 1e-10);
    EXPECT_NEAR(d.df, df_ab, 1e-6);
    const gls_covariance::f_test f = c.test(std::vector<Vec>{{0, 1, 0}, {0, 0, 1}});
    EXPECT_NEAR(f.F, msa / msab, 1e-9 * msa / msab);
    EXPECT_EQ(f.df1, a - 1.0);
    EXPECT_NEAR(f.df2, df_ab, 1e-5);
}

// Below one degree of freedom a test has no p-value; a component held at
// the replacement value of a negative estimate carries no uncertainty into
// the degrees of freedom.
TEST(GlsCovariance, NoPValueBelowOneDegreeOfFreedomAndKnownComponentsAddNone) {
    const std::size_t n = 8;
    const Vec y = {1.0, 1.4, 0.8, 1.1, 3.0, 3.3, 2.9, 3.6};
    const auto model = [&](const std::vector<int>& group_of) {
        Mat U(2, Vec(n, 0.0));
        for (std::size_t i = 0; i < n; ++i) U[static_cast<std::size_t>(group_of[i])][i] = 1.0;
        mixed_model m;
        m.import(y);
        m.push_back_X(ones(n));
        m.push_back_U(U);
        return m;
    };
    // Two balanced groups: one degree of freedom for the mean.
    mixed_model m = model({0, 0, 0, 0, 1, 1, 1, 1});
    m._var = {2.0, 0.1};
    EXPECT_NEAR(m.covariance().test(0).df, 1.0, 1e-7);
    EXPECT_FALSE(std::isnan(m.covariance().test(0).p));
    // One observation alone in its group: less than one, and no p-value.
    mixed_model u = model({0, 1, 1, 1, 1, 1, 1, 1});
    u._var = {2.0, 0.1};
    const gls_covariance::t_test t = u.covariance().test(0);
    EXPECT_LT(t.df, 1.0);
    EXPECT_TRUE(std::isnan(t.p));
    EXPECT_GT(t.se, 0.0);
    // The group component at the replacement value: only the residual is
    // uncertain, and V is nearly the residual's alone: n - 1.
    m._var = {StatFunc::random_stream(StatFunc::fixed_seed).uniform() * y[0] * 1e-5, 0.1};
    EXPECT_NEAR(m.covariance().test(0).df, static_cast<double>(n) - 1.0, 1e-6);
}

// The cells model of an effect crossed with two levels: the effect's fixed
// column gives way to its two crossed columns, its component leaves.
TEST(GlsCovariance, CellsModelTurnsTheCrossedFactorIntoFixedColumns) {
    const std::size_t n = 6;
    const Vec x = {1, -1, 0.5, 1, 0, -0.5};
    const Vec y = {2, 1, 3, 4, 2, 5};
    Mat env(2, Vec(n, 0.0));
    for (std::size_t i = 0; i < n; ++i) env[i < 3 ? 0 : 1][i] = 1.0;
    Mat crossed(2, Vec(n, 0.0));
    for (std::size_t i = 0; i < n; ++i) crossed[i < 3 ? 0 : 1][i] = x[i];
    mixed_model m;
    m.import(y);
    m.push_back_X(ones(n));
    m.push_back_U(env);
    m.push_back_X(x);
    m.push_back_U(crossed);
    m._var = {0.5, 0.25, 1.0};
    const mixed_model cells = m.cells_model({1}, {1});
    ASSERT_EQ(cells.p(), 3);
    ASSERT_EQ(cells.k(), 1);
    EXPECT_EQ(cells._var, (Vec{0.5, 1.0}));
    const gls_covariance c = cells.covariance();
    ASSERT_EQ(c.b.size(), 3u);
    EXPECT_EQ(cells.levels(), (std::vector<int>{2, static_cast<int>(n)}));
    // The same as the model written with those columns from the start.
    mixed_model direct;
    direct.import(y);
    direct.push_back_X(ones(n));
    direct.push_back_U(env);
    direct.push_back_X(crossed);
    direct._var = {0.5, 1.0};
    const gls_covariance d = direct.covariance();
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(c.b[i], d.b[i], 1e-12);
    for (std::size_t i = 0; i < 9; ++i) EXPECT_NEAR(c.C[i], d.C[i], 1e-12);
    mixed_model empty;
    empty.import(y);
    EXPECT_THROW(empty.cells_model({}, {}), const char*);
}

}  // namespace

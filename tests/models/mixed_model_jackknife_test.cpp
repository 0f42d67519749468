// Delete-a-group jackknife: block layout, statistics against an independent
// recomputation, degenerate estimates and the restored whole-sample state.
#include <gtest/gtest.h>

#include <cmath>

#include "models/mixed_model.h"
#include "numeric/incomplete_beta.h"
#include "tests/support/reference_linalg.h"

namespace {

using test_la::ones;

Mat group_columns(int groups, int reps) {
    Mat U(static_cast<std::size_t>(groups), Vec(static_cast<std::size_t>(groups * reps), 0.0));
    for (int g = 0; g < groups; ++g)
        for (int r = 0; r < reps; ++r) U[g][g * reps + r] = 1.0;
    return U;
}

struct Data {
    Vec y;
    Mat X;
    Mat U;
    explicit Data(std::size_t n) {
        test_la::lcg g(n);
        y = test_la::random_vec(g, n);
        X = {ones(n), test_la::random_vec(g, n)};
        for (std::size_t i = 0; i < n; ++i) y[i] += 2.0 + X[1][i];
        U = {Vec(n, 0.0), Vec(n, 0.0)};
        for (std::size_t i = 0; i < n; ++i) U[i % 2][i] = 1.0;
    }
    mixed_model model() const {
        mixed_model m;
        m.import(y);
        m.push_back_X(X);
        m.push_back_U(U);
        return m;
    }
};

// The OLS fit of (X, y) without the rows for which `gone` holds.
template <typename Gone>
Vec ols_without(const Mat& X, const Vec& y, Gone gone) {
    Vec ys;
    Mat Xs(X.size());
    for (std::size_t i = 0; i < y.size(); ++i)
        if (!gone(i)) {
            ys.push_back(y[i]);
            for (std::size_t k = 0; k < X.size(); ++k) Xs[k].push_back(X[k][i]);
        }
    return test_la::ols(Xs, ys);
}

// Mean and jackknife standard error of coefficient k over the samples.
double jack_se(const std::vector<Vec>& samples, int k, double& mean) {
    const double ms = static_cast<double>(samples.size());
    mean = 0.0;
    for (const Vec& s : samples) mean += s[k];
    mean /= ms;
    double ss = 0.0;
    for (const Vec& s : samples) ss += (s[k] - mean) * (s[k] - mean);
    return std::sqrt((ms - 1) / ms * ss);
}

TEST(Jackknife, TwelveObservationsInGroupsOfThreeAreTooFew) {
    const Data d(12);
    mixed_model m = d.model();
    try {
        m.jackknife(false, 3);
        FAIL() << "expected a throw";
    } catch (const char* msg) {
        EXPECT_STREQ(msg, "Too few jackknife sampling times!");
    }
    mixed_model m2 = d.model();
    EXPECT_NO_THROW(m2.jackknife(false, 2));  // 6 samples
}

// With OLS the jackknife statistics can be recomputed directly from the
// blocks [h, h + g) of consecutive observations; the last block is shorter
// when g does not divide n (16 in threes: 0-2, ..., 12-14 and 15).
TEST(Jackknife, StatisticsMatchADirectRecomputation) {
    const std::size_t cases[][2] = {{10, 2}, {16, 3}, {11, 2}};
    for (const auto& c : cases) {
        const std::size_t n = c[0], gsize = c[1];
        test_la::lcg g(n);
        Vec y = test_la::random_vec(g, n);
        const Mat X = {ones(n), test_la::random_vec(g, n)};
        for (std::size_t i = 0; i < n; ++i) y[i] += 1.0 + 0.5 * X[1][i];
        mixed_model m;
        m.import(y);
        m.push_back_X(X);
        m.push_back_U(Mat{X[1]});
        m._var_method = variance_method::minque0;
        m._fix_method = fixed_method::ols;
        m.jackknife(false, static_cast<int>(gsize));

        const Vec whole = test_la::ols(X, y);
        std::vector<Vec> samples;
        for (std::size_t h = 0; h < n; h += gsize)
            samples.push_back(ols_without(X, y, [&](std::size_t i) { return i >= h && i < h + gsize; }));
        const double ms = static_cast<double>(samples.size());
        for (int k = 0; k < 2; ++k) {
            double mean = 0.0;
            const double se = jack_se(samples, k, mean);
            const double t = std::fabs((ms * whole[k] - (ms - 1) * mean) / se);
            EXPECT_NEAR(m._b[k], whole[k], 1e-10) << n << "/" << gsize;
            EXPECT_NEAR(m._b_se[k], se, 1e-9 * se) << n << "/" << gsize;
            EXPECT_NEAR(m._b_t[k], t, 1e-7 * t) << n << "/" << gsize;
            EXPECT_NEAR(m._b_p[k], betai((ms - 1) / 2, 0.5, (ms - 1) / ((ms - 1) + t * t)), 1e-9);
        }
    }
    // Ten in threes: four blocks (0-2, 3-5, 6-8, 9), too few samples.
    const Data d(10);
    mixed_model m = d.model();
    EXPECT_THROW(m.jackknife(false, 3), const char*);
}

// Groups given as lists of rows (here rows i, i + 6, i + 12 for the group
// i: one row from each third of the data, as groups drawn from every
// environment are) leave out exactly their rows: the statistics match OLS
// fits of the data without them.
TEST(Jackknife, GivenGroupsLeaveOutTheirRowsWhereverTheyAre) {
    const std::size_t n = 18, stride = 6;
    test_la::lcg g(n);
    Vec y = test_la::random_vec(g, n);
    const Mat X = {ones(n), test_la::random_vec(g, n)};
    for (std::size_t i = 0; i < n; ++i) y[i] += 1.0 + 0.5 * X[1][i];
    std::vector<std::vector<int>> groups(stride);
    for (std::size_t i = 0; i < n; ++i) groups[i % stride].push_back(static_cast<int>(i));
    mixed_model m;
    m.import(y);
    m.push_back_X(X);
    m.push_back_U(Mat{X[1]});
    m._var_method = variance_method::minque0;
    m._fix_method = fixed_method::ols;
    m.jackknife(false, groups);

    const Vec whole = test_la::ols(X, y);
    std::vector<Vec> samples;
    for (std::size_t s = 0; s < stride; ++s)
        samples.push_back(ols_without(X, y, [&](std::size_t i) { return i % stride == s; }));
    for (int k = 0; k < 2; ++k) {
        double mean = 0.0;
        const double se = jack_se(samples, k, mean);
        EXPECT_NEAR(m._b[k], whole[k], 1e-10);
        EXPECT_NEAR(m._b_se[k], se, 1e-9 * se);
    }
    // Blocks of consecutive rows given as lists are the blocks of a group size.
    mixed_model a, b;
    for (mixed_model* x : {&a, &b}) {
        x->import(y);
        x->push_back_X(X);
        x->push_back_U(Mat{X[1]});
    }
    std::vector<std::vector<int>> blocks(n / 3);
    for (std::size_t i = 0; i < n; ++i) blocks[i / 3].push_back(static_cast<int>(i));
    a.jackknife(false, 3);
    b.jackknife(false, blocks);
    EXPECT_EQ(a._b_se, b._b_se);
    EXPECT_EQ(a._b_p, b._b_p);
}

TEST(Jackknife, ZeroEstimateAndZeroSpread) {
    const std::size_t n = 10;
    mixed_model m;
    m.import(Vec(n, 1.0));
    m.push_back_X(ones(n));
    m.push_back_X(Vec(n, 0.0));  // estimated as 0
    m.push_back_U(group_columns(2, 5));
    m._fix_method = fixed_method::ols;
    m.jackknife(false, 2);  // every sample keeps 8 observations: b = 1 exactly
    ASSERT_EQ(m._b.size(), 2u);
    EXPECT_EQ(m._b[0], 1.0);
    EXPECT_EQ(m._b_se[0], 0.0);
    EXPECT_EQ(m._b_t[0], 103.56);
    EXPECT_EQ(m._b_p[0], betai(2.0, 0.5, 4.0 / (4.0 + 103.56 * 103.56)));
    EXPECT_LT(std::fabs(m._b[1]), zero_tolerance);
    EXPECT_EQ(m._b_se[1], 0.0);
    EXPECT_EQ(m._b_t[1], 0.0);
    EXPECT_EQ(m._b_p[1], 1.0);
}

TEST(Jackknife, WholeSampleStateIsRestoredAndPredictionsGetStatistics) {
    const Data d(30);
    mixed_model ref = d.model();
    ref.minque1();
    ref.fixed_gls();
    ref.lup();

    mixed_model m = d.model();
    m.jackknife(true, 1);
    EXPECT_EQ(m.var_cmp(), ref._var);
    EXPECT_EQ(m._b, ref._b);
    EXPECT_EQ(m._e, ref._e);
    EXPECT_EQ(m.n(), 30);
    EXPECT_EQ(m.levels().back(), 30);
    ASSERT_EQ(m._e_se.size(), 1u);
    ASSERT_EQ(m._e_se[0].size(), 2u);
    for (int j = 0; j < 2; ++j) {
        EXPECT_GT(m._e_se[0][j], 0.0);
        EXPECT_GT(m._e_p[0][j], 0.0);
        EXPECT_LE(m._e_p[0][j], 1.0);
    }
}

// Iterated methods reuse the V^-1 of their last step; after a jackknife the
// stored matrices belong to a deletion sample and are rebuilt instead.
TEST(Jackknife, LaterPredictionAfterIteratedMethodUsesWholeSample) {
    const Data d(12);
    mixed_model m = d.model();
    m._var_method = variance_method::iterative;
    m.jackknife(false, 1);
    m.blup();
    mixed_model ref = d.model();
    ref._var = m._var;
    ref._var_method = variance_method::minque1;  // rebuilds V^-1 and Q for _var
    ref.blup();
    ASSERT_EQ(m._e.size(), 2u);
    EXPECT_EQ(m._e[1].size(), 12u);
    EXPECT_EQ(m._e, ref._e);
}

// Observations 0-1 carry every non-zero entry: the sample that deletes them
// has an all-zero design and is skipped, so five blocks count four samples.
TEST(Jackknife, SkipsSamplesWithoutAnyNonZeroColumn) {
    const std::size_t n = 10;
    Vec x(n, 0.0), u(n, 0.0);
    x[0] = x[1] = 1.0;
    u[0] = 1.0;
    test_la::lcg g(1);
    mixed_model m;
    m.import(test_la::random_vec(g, n));
    m.push_back_X(x);
    m.push_back_U(Mat{u});
    m._var_method = variance_method::minque0;
    m._fix_method = fixed_method::ols;
    EXPECT_THROW(m.jackknife(false, 2), const char*);
    x[2] = 1.0;  // now the first sample keeps a non-zero fixed entry
    mixed_model m2;
    m2.import(test_la::random_vec(g, n));
    m2.push_back_X(x);
    m2.push_back_U(Mat{u});
    m2._var_method = variance_method::minque0;
    m2._fix_method = fixed_method::ols;
    EXPECT_NO_THROW(m2.jackknife(false, 2));
}

}  // namespace

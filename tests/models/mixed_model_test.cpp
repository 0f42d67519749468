// Mixed model: variance components against balanced closed forms, V^-1 and Q
// against explicit matrix algebra, fixed effects and predictions against
// their formulas, the small-estimate replacement and the output operations.
#include <gtest/gtest.h>

#include <cmath>

#include "models/mixed_model.h"
#include "numeric/random_stream.h"
#include "tests/support/reference_linalg.h"

namespace {

using test_la::Dense;
using test_la::ones;

// Indicator columns of `groups` consecutive groups of `reps` observations.
Mat group_columns(int groups, int reps) {
    // A Mat is a list of columns, so U[g] is one group's indicator over all observations. With
    // groups 2 and reps 2 the columns are {1, 1, 0, 0} and {0, 0, 1, 1}.
    Mat U(static_cast<std::size_t>(groups), Vec(static_cast<std::size_t>(groups * reps), 0.0));
    for (int g = 0; g < groups; ++g)
        for (int r = 0; r < reps; ++r) U[g][g * reps + r] = 1.0;
    return U;
}

// V = theta_e I + sum_i theta_i U_i U_i' as an explicit matrix.
Dense covariance(const std::vector<Mat>& Us, const Vec& theta, std::size_t n) {
    // theta holds one variance per factor in the order of Us, then the residual variance last. The
    // identity is scaled by that last entry before the factors are added, so theta needs one entry
    // more than Us.
    Dense V = test_la::identity(n);
    for (double& v : V.a) v *= theta.back();
    for (std::size_t f = 0; f < Us.size(); ++f) {
        const Dense U = test_la::from_columns(Us[f]);
        V = test_la::add(V, test_la::multiply(U, test_la::transpose(U)), theta[f]);
    }
    return V;
}

// One-way ANOVA estimates (theta_1, theta_e) of a balanced design.
void anova(const Vec& y, int groups, int reps, double& t1, double& te) {
    // Works only for balanced data with at least two groups and two observations per group, since
    // both degrees of freedom are divisors. For {1, 2, 4, 7} in two pairs, the pair means are 1.5
    // and 5.5 around 3.5, so ssb is 16 and ssw is 5.
    double grand = 0.0;
    for (double v : y) grand += v;
    grand /= y.size();
    double ssb = 0.0, ssw = 0.0;
    for (int g = 0; g < groups; ++g) {
        double m = 0.0;
        for (int r = 0; r < reps; ++r) m += y[g * reps + r];
        m /= reps;
        ssb += reps * (m - grand) * (m - grand);
        for (int r = 0; r < reps; ++r) ssw += (y[g * reps + r] - m) * (y[g * reps + r] - m);
    }
    const double msb = ssb / (groups - 1), msw = ssw / (groups * (reps - 1));
    te = msw;
    // The between mean square has expectation te + reps * t1, which is solved for t1 here. With
    // msb 16, msw 2.5 and two observations per group this gives 6.75. The result is negative when
    // the group means differ less than the noise within groups.
    t1 = (msb - msw) / reps;
}

// Small enough to check by hand: one fixed column of ones and two pairs, whose ANOVA estimates are
// 6.75 for the groups and 2.5 for the residual.
mixed_model balanced_example() {
    mixed_model m;
    m.import({1, 2, 4, 7});
    m.push_back_X(ones(4));
    m.push_back_U(group_columns(2, 2));
    return m;
}

TEST(MixedModel, BalancedExampleOfFourObservations) {
    mixed_model m = balanced_example();
    m.minque1();
    ASSERT_EQ(m._var.size(), 2u);
    EXPECT_NEAR(m._var[0], 6.75, 1e-12);
    EXPECT_NEAR(m._var[1], 2.5, 1e-12);
    // With both weights 1, each pair's block of V is {{2, 1}, {1, 2}}, and V^-1 divides a pair's
    // sum by 3. The deviations from the mean 3.5 are -2.5, -1.5, 0.5 and 3.5, so the pair sums -4
    // and 4 become -4/3 and 4/3.
    EXPECT_NEAR(m.UQy()[0][0], -4.0 / 3.0, 1e-12);
    EXPECT_NEAR(m.UQy()[0][1], 4.0 / 3.0, 1e-12);
    // The prior keeps the weights that went into the step, not the estimates that came out of it.
    EXPECT_EQ(m.prior(), Vec({1.0, 1.0}));
    m.lup();  // prior weights 1: the predictions are U'Qy itself
    EXPECT_EQ(m._e[0], m.UQy()[0]);

    mixed_model two = balanced_example();
    two.minque_two_step();
    // The second step weighs by the first estimates, yet the answer stays the same because
    // balanced data make MINQUE independent of its weights.
    EXPECT_NEAR(two._var[0], 6.75, 1e-12);
    EXPECT_NEAR(two._var[1], 2.5, 1e-12);
    two.fixed_gls();
    ASSERT_EQ(two._b.size(), 1u);
    EXPECT_NEAR(two._b[0], 3.5, 1e-12);
    two.blup();
    ASSERT_EQ(two._e.size(), 2u);
    // The first pair lies below the mean, so its prediction is negative: 6.75 * -4 / (2.5 + 2 *
    // 6.75) = -1.6875. The two pairs mirror each other because their sums of deviations are
    // opposite.
    EXPECT_LT(two._e[0][0], 0.0);
    EXPECT_NEAR(two._e[0][0], -two._e[0][1], 1e-12);
}

// With balanced data every MINQUE variant gives the ANOVA estimates.
TEST(MixedModel, SecondBalancedDesignGivesAnovaEstimates) {
    const int groups = 5, reps = 3;
    test_la::lcg g(17);
    Vec y(groups * reps);
    for (int a = 0; a < groups; ++a) {
        const double effect = 3.0 * g.normal();
        for (int r = 0; r < reps; ++r) y[a * reps + r] = 10.0 + effect + g.normal();
    }
    double t1 = 0.0, te = 0.0;
    anova(y, groups, reps, t1, te);
    // A negative group estimate would be replaced by a small positive value inside the model and
    // could no longer match the ANOVA formula, so the data must give a positive one.
    ASSERT_GT(t1, 0.0);
    struct Case {
        const char* name;
        void (mixed_model::*run)();
    };
    const Case cases[] = {{"minque0", &mixed_model::minque0},
                          {"minque1", &mixed_model::minque1},
                          {"two_step", &mixed_model::minque_two_step},
                          {"iterative", &mixed_model::minque_iterative}};
    // Each variant gets a new model, so no weights or estimates carry over from the one before.
    for (const Case& c : cases) {
        mixed_model m;
        m.import(y);
        m.push_back_X(ones(y.size()));
        m.push_back_U(group_columns(groups, reps));
        (m.*c.run)();
        EXPECT_NEAR(m._var[0], t1, 1e-9 * t1) << c.name;
        EXPECT_NEAR(m._var[1], te, 1e-9 * te) << c.name;
    }
}

// V^-1 by rank-one updates and Q with only the mean fixed, against explicit
// matrices; rows of Q sum to zero.
TEST(MixedModel, InverseCovarianceAndQWithOnlyTheMean) {
    test_la::lcg g(4);
    const std::size_t n = 12;
    const Vec y = test_la::random_vec(g, n);
    const Mat U1 = group_columns(4, 3);
    Mat U2 = test_la::random_cols(g, n, 2);
    // A zero inside an otherwise dense column checks that a skipped entry keeps the remaining
    // values on their own rows.
    U2[1][5] = 0.0;
    // Weights follow the push order, U1 then U2, with the residual last, the same layout that
    // covariance expects for theta.
    const Vec w = {0.7, 1.9, 1.3};
    mixed_model m;
    m.import(y);
    m.push_back_X(ones(n));
    m.push_back_U(U1);
    m.push_back_U(U2);
    m.minque_prior(w);

    const Dense Vinv = test_la::inverse(covariance({U1, U2}, w, n));
    // With only the mean fixed, X'V^-1 X is the single number a, the sum of all entries of V^-1. Q
    // then reduces to V^-1 minus the outer product of its row sums divided by a.
    const Vec Vi1 = test_la::times(Vinv, ones(n));
    double a = 0.0;
    for (double v : Vi1) a += v;
    for (std::size_t i = 0; i < n; ++i) {
        double row = 0.0;
        for (std::size_t j = 0; j < n; ++j) {
            EXPECT_NEAR(m.Vi()[i * n + j], Vinv(i, j), 1e-12);
            // Symmetry is compared exactly, unlike the values: both triangles must hold the same
            // bits, not two separately rounded results.
            EXPECT_EQ(m.Vi()[i * n + j], m.Vi()[j * n + i]);
            EXPECT_NEAR(m.Q()[i * n + j], Vinv(i, j) - Vi1[i] * Vi1[j] / a, 1e-12);
            row += m.Q()[i * n + j];
        }
        EXPECT_NEAR(row, 0.0, 1e-12);
    }
}

// Several fixed columns: Q = V^-1 - V^-1 X (X'V^-1 X)^-1 X'V^-1, QX = 0, and
// GLS, OLS and BLUP against their explicit formulas.
TEST(MixedModel, ProjectionFixedEffectsAndBlupWithSeveralFixedColumns) {
    test_la::lcg g(23);
    const std::size_t n = 18;
    const Mat X = {ones(n), test_la::random_vec(g, n), test_la::random_vec(g, n)};
    const Mat U = group_columns(6, 3);
    Vec y = test_la::random_vec(g, n);
    // Adds a mean, a slope of 1 on the first covariate and a shift of 2 for every second group, so
    // that fixed and group effects are both present. Observation 4 is in group 1 and gets the
    // shift; observation 6 is in group 2 and does not.
    for (std::size_t i = 0; i < n; ++i) y[i] += 2.0 + X[1][i] + 2.0 * (i / 3 % 2);
    mixed_model m;
    m.import(y);
    m.push_back_X(X);
    m.push_back_U(U);
    m.minque1();

    // minque1 builds Q from weights 1, so the reference uses unit variances here and not the
    // estimates in _var.
    const Dense Vinv = test_la::inverse(covariance({U}, {1.0, 1.0}, n));
    const Dense D = test_la::from_columns(X), Dt = test_la::transpose(D);
    const Dense VX = test_la::multiply(Vinv, D);
    const Dense G = test_la::inverse(test_la::multiply(Dt, VX));
    const Dense Qref = test_la::add(Vinv, test_la::multiply(test_la::multiply(VX, G), test_la::transpose(VX)), -1.0);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            EXPECT_NEAR(m.Q()[i * n + j], Qref(i, j), 1e-12);
            EXPECT_EQ(m.Q()[i * n + j], m.Q()[j * n + i]);
        }
        for (const Vec& col : X) {
            double s = 0.0;
            for (std::size_t j = 0; j < n; ++j) s += m.Q()[i * n + j] * col[j];
            EXPECT_NEAR(s, 0.0, 1e-12);
        }
    }

    // GLS with V of the estimated components, and BLUP = theta U'V^-1(y - Xb).
    m.fixed_gls();
    // From here V is rebuilt from the estimates, because fixed_gls and blup are compared at _var
    // and no longer at the unit weights behind Q.
    const Dense Vest = test_la::inverse(covariance({U}, m._var, n));
    const Dense VXe = test_la::multiply(Vest, D);
    const Vec b_ref =
        test_la::times(test_la::inverse(test_la::multiply(Dt, VXe)), test_la::times(test_la::transpose(VXe), y));
    ASSERT_EQ(m._b.size(), 3u);
    for (int l = 0; l < 3; ++l) EXPECT_NEAR(m._b[l], b_ref[l], 1e-10);
    m.blup();
    // The residuals use the model's own _b, so this must come after fixed_gls and before fixed_ols
    // overwrites _b.
    Vec resid = y;
    const Vec fit = test_la::times(D, m._b);
    for (std::size_t i = 0; i < n; ++i) resid[i] -= fit[i];
    const Vec Vr = test_la::times(Vest, resid);
    for (std::size_t t = 0; t < U.size(); ++t) {
        double s = 0.0;
        for (std::size_t i = 0; i < n; ++i) s += U[t][i] * Vr[i];
        EXPECT_NEAR(m._e[0][t], m._var[0] * s, 1e-10);
    }
    // The residual acts as a factor with an identity design, so its predictions need no U' and
    // there is one per observation.
    for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(m._e[1][i], m._var[1] * Vr[i], 1e-10);

    m.fixed_ols();
    const Vec b_ols = test_la::ols(X, y);
    for (int l = 0; l < 3; ++l) EXPECT_NEAR(m._b[l], b_ols[l], 1e-10);
}

TEST(MixedModel, AupRescalesToTheComponentVariance) {
    mixed_model m;
    test_la::lcg g(6);
    const Vec y = test_la::random_vec(g, 15);
    m.import(y);
    m.push_back_X(ones(15));
    m.push_back_U(group_columns(5, 3));
    m.minque1();
    m.aup();
    for (int i = 0; i < 2; ++i) {
        double ss = 0.0;
        for (double v : m._e[i]) ss += v * v;
        // The predictions are scaled so that their sum of squares over levels minus one equals the
        // component: 4 * _var[0] for the five groups and 14 * _var[1] for the fifteen residuals.
        EXPECT_NEAR(ss, (m.levels()[i] - 1) * m._var[i], 1e-9 * ss);
        EXPECT_GT(m._e[i][0] * m.UQy()[i][0], 0.0);  // same direction as U'Qy
    }
}

TEST(MixedModel, NegativeEstimateIsReplacedByTheSameSmallValue) {
    StatFunc::random_stream fresh(StatFunc::fixed_seed);
    const double u = fresh.uniform();
    // Both runs and both methods expect the first draw of the fixed seed. A stream that went on
    // between replacements would give a different value the second time.
    for (int run = 0; run < 2; ++run) {
        mixed_model m;  // equal group means: theta_1 = (0 - 2) / 2 < 0
        m.import({-1, 3, -1, 3});
        m.push_back_X(ones(4));
        m.push_back_U(group_columns(2, 2));
        m.minque1();
        // The scale is the magnitude of the first observation, so -1 counts as 1 and the
        // replacement stays positive.
        EXPECT_EQ(m._var[0], u * 1.0 * 1e-5);
        // Every observation is 2 away from its group mean, so the within-group squares sum to 16
        // over 2 degrees of freedom. Replacing the group component leaves this one untouched.
        EXPECT_NEAR(m._var[1], 8.0, 1e-12);
        m.minque0();
        EXPECT_EQ(m._var[0], u * 1.0 * 1e-5);
    }
}

// EM iterations move from MINQUE(1) towards the maximum-likelihood estimates
// of the balanced design, sigma_e^2 = MSW and sigma_a^2 = ((1 - 1/a) MSB - MSW)/n.
TEST(MixedModel, EmIterationsApproachMaximumLikelihood) {
    const int groups = 6, reps = 4;
    test_la::lcg g(12);
    Vec y(groups * reps);
    for (int a = 0; a < groups; ++a) {
        const double effect = 2.0 * g.normal();
        for (int r = 0; r < reps; ++r) y[a * reps + r] = 5.0 + effect + g.normal();
    }
    double t1 = 0.0, te = 0.0;
    anova(y, groups, reps, t1, te);
    const double msb = reps * t1 + te;
    // Maximum likelihood divides the between-group squares by the number of groups and not by one
    // less, so its estimate is lower than t1 by msb / (groups * reps), here msb / 24.
    const double ml_a = ((1.0 - 1.0 / groups) * msb - te) / reps;
    mixed_model m;
    m.import(y);
    m.push_back_X(ones(y.size()));
    m.push_back_U(group_columns(groups, reps));
    m.em_ml();
    // The tolerance is a wide 10 percent because a finite number of EM steps only approaches the
    // limit.
    EXPECT_NEAR(m._var[0], ml_a, 0.1 * ml_a);
    EXPECT_NEAR(m._var[1], te, 0.1 * te);
    // t1 is also the MINQUE(1) starting point, so this shows that the iterations moved the right
    // way and did not merely start close.
    EXPECT_LT(std::fabs(m._var[0] - ml_a), std::fabs(t1 - ml_a));
    EXPECT_EQ(m.prior(), Vec({1.0, 1.0}));  // the weights of the first MINQUE(1) step
}

TEST(MixedModel, AllZeroRandomColumnStoresNothingAndPredictsZero) {
    mixed_model m;
    m.import({1, 2, 4, 7, 3, 5});
    m.push_back_X(ones(6));
    Mat U = group_columns(3, 2);
    // A fourth level that no observation belongs to; it still counts in levels() although it has
    // no stored entries.
    U.push_back(Vec(6, 0.0));
    m.push_back_U(U);
    EXPECT_EQ(m.U_nz()[3], 0);
    EXPECT_TRUE(m.U_row()[3].empty());
    EXPECT_EQ(m.U_nz()[0], 2);
    EXPECT_EQ(m.levels(), std::vector<int>({4, 6}));
    m.minque1();
    m.blup();
    EXPECT_EQ(m._e[0][3], 0.0);
}

TEST(MixedModel, OutputPositionsCountFromTheEnd) {
    mixed_model m;
    m.import({1, 2, 4, 7});
    m.push_back_X(ones(4));
    m.push_back_X(Vec{0, 1, 0, 1});
    m.push_back_U(group_columns(2, 2));
    // The results are filled in by hand, so the positions are tested without running an
    // estimation.
    m._b = {1.25, -2.5};
    m._b_se = {0.5, 0.25};
    m._b_p = {0.5, 0.125};
    // The residual comes last in _e but has no entry in _e_se or _e_p, so those two lists are
    // shorter by one.
    m._e = {{-0.5, 0.5}, {1, 2, 3, 4}};
    m._e_se = {{0.1, 0.2}};
    m._e_p = {{0.03125, 0.0625}};
    double b = 0.0, se = 0.0, p = 0.0;
    // Position 0 is the last fixed column and position 1 the one before it, so the index is size -
    // 1 - pos.
    m.output_b(0, b, se, p);
    EXPECT_EQ(b, -2.5);
    EXPECT_EQ(se, 0.25);
    EXPECT_EQ(p, 0.125);
    m.output_b(1, b, se, p);
    EXPECT_EQ(b, 1.25);

    Vec e, ese, ep;
    m.output_e(0, e, ese, ep);  // the residual: predictions only
    EXPECT_EQ(e, Vec({1, 2, 3, 4}));
    EXPECT_TRUE(ese.empty());
    // Position 1 steps back from the residual to the only random factor, which does have standard
    // errors and p-values.
    m.output_e(1, e, ese, ep);
    EXPECT_EQ(e, Vec({-0.5, 0.5}));
    EXPECT_EQ(ep, Vec({0.03125, 0.0625}));
}

TEST(MixedModel, VarCmpCopiesTheComponents) {
    mixed_model m = balanced_example();
    m.minque1();
    EXPECT_EQ(m.var_cmp(), m._var);
}

}  // namespace

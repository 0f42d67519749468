#include "numeric/f_dist.h"
#include "numeric/fdr.h"
#include "numeric/incomplete_beta.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(IncompleteBeta, ClosedForms) {
    for (double x : {0.0, 1e-6, 0.1, 0.33, 0.5, 0.77, 0.999, 1.0}) {
        EXPECT_NEAR(betai(1, 1, x), x, 1e-9) << x;
        for (double a : {0.5, 2.0, 7.5}) EXPECT_NEAR(betai(a, 1, x), std::pow(x, a), 1e-9) << a << " " << x;
        for (double b : {0.5, 3.0, 12.0})
            EXPECT_NEAR(betai(1, b, x), 1.0 - std::pow(1.0 - x, b), 1e-9) << b << " " << x;
        EXPECT_NEAR(betai(2, 2, x), x * x * (3 - 2 * x), 1e-9) << x;
    }
    for (double a : {0.5, 3.0, 40.0}) {
        EXPECT_EQ(betai(a, 2.5, 0.0), 0.0);
        EXPECT_EQ(betai(a, 2.5, 1.0), 1.0);
        EXPECT_NEAR(betai(a, a, 0.5), 0.5, 1e-9);
        EXPECT_NEAR(betai(a, 2.5, 0.3) + betai(2.5, a, 0.7), 1.0, 1e-9);
    }
}

TEST(IncompleteBeta, IntegerArgumentsAreBinomialTails) {
    // I_x(a, b) = P(Binomial(a + b - 1, x) >= a) for integer a, b.
    for (int a : {1, 3, 10, 25})
        for (int b : {1, 4, 30})
            for (double x : {0.05, 0.4, 0.8}) {
                const int n = a + b - 1;
                long double tail = 0.0L;
                for (int j = a; j <= n; ++j) {
                    long double c = 1.0L;
                    for (int i = 0; i < j; ++i) c = c * (n - i) / (i + 1);
                    tail += c * std::pow((long double)x, j) * std::pow(1.0L - x, n - j);
                }
                EXPECT_NEAR(betai(a, b, x), (double)tail, 1e-9) << a << " " << b << " " << x;
            }
}

TEST(IncompleteBeta, LargeArgumentsNeedTheLongFraction) {
    // Near the mean with a = b = 1e5 the fraction takes about 170 steps.
    EXPECT_NEAR(betai(1e5, 1e5, 0.5), 0.5, 1e-7);
    EXPECT_NEAR(betai(5e4, 5e4, 0.5), 0.5, 1e-7);
}

TEST(IncompleteBeta, ContinuedFractionSurvivesAZeroDenominator) {
    // 1 - (a+b)x/(a+1) = 0 for a = 1, b = 3, x = 1/2: the tiny floor keeps the
    // method going, and the value is I_x(1,3)*a / (x^a (1-x)^b / B(a,b)) = 14/3.
    EXPECT_NEAR(beta_cont_frac(1, 3, 0.5), 14.0 / 3.0, 1e-8);
}

TEST(IncompleteBeta, LogGammaMatchesTheLibrary) {
    for (double x : {0.5, 1.0, 1.5, 2.0, 3.7, 10.0, 57.5, 1000.0, 1e5})
        EXPECT_NEAR(log_gamma(x), std::lgamma(x), 1e-9 * std::fmax(1.0, std::fabs(std::lgamma(x)))) << x;
    EXPECT_NEAR(log_gamma(0.5), 0.5 * std::log(M_PI), 1e-10);
}

TEST(FDistribution, ProbabilityClosedForms) {
    EXPECT_EQ(StatFunc::FProb(3, 17, 0.0), 1.0);
    for (double f : {0.1, 1.0, 3.3, 25.0}) {
        // F(2, d): (1 + 2f/d)^(-d/2).  F(d, 2): 1 - (d f / (d f + 2))^(d/2).
        for (double d : {1.0, 5.0, 40.0}) {
            EXPECT_NEAR(StatFunc::FProb(2, d, f), std::pow(1 + 2 * f / d, -d / 2), 1e-9) << d << " " << f;
            EXPECT_NEAR(StatFunc::FProb(d, 2, f), 1 - std::pow(d * f / (d * f + 2), d / 2), 1e-9) << d << " " << f;
        }
    }
}

TEST(FDistribution, TwoSidedTProbability) {
    auto t_prob = [](double df, double t) { return betai(df / 2, 0.5, df / (df + t * t)); };
    for (double t : {0.0, 0.3, 1.0, 2.5, 8.0}) {
        // df 1 (Cauchy): 1 - 2 atan|t| / pi.  df 2: 1 - |t| / sqrt(2 + t^2).
        EXPECT_NEAR(t_prob(1, t), 1 - 2 * std::atan(t) / M_PI, 1e-9) << t;
        EXPECT_NEAR(t_prob(2, t), 1 - t / std::sqrt(2 + t * t), 1e-9) << t;
        for (double df : {3.0, 12.0, 150.0}) EXPECT_NEAR(StatFunc::FProb(1, df, t * t), t_prob(df, t), 1e-15);
    }
    // 97.5% point of t with 10 df.
    EXPECT_NEAR(t_prob(10, 2.228138851986), 0.05, 1e-9);
}

TEST(FDistribution, CriticalValuesMatchPublishedQuantiles) {
    struct Case {
        double df1, df2, p, published, accuracy;
    };
    const std::vector<Case> cases = {
        {1, 10, 0.05, 4.9646, 5e-5},
        {4, 100, 0.05, 2.4626, 5e-5},
        {1, 10, 0.05, 2.228138851986 * 2.228138851986, 1e-7},           // t(10) squared
        {2, 20, 0.01, 20 * (std::pow(0.01, -2.0 / 20) - 1) / 2, 1e-7},  // F(2, d) inverted
        {1, 30, 0.05, 2.0423 * 2.0423, 2e-4},                           // t(30) squared
        {2, 7, 0.05, 7 * (std::pow(0.05, -2.0 / 7) - 1) / 2, 1e-7},
    };
    for (const auto& c : cases) {
        const double f = StatFunc::FCritical(c.df1, c.df2, c.p);
        EXPECT_NEAR(f, c.published, c.accuracy) << c.df1 << " " << c.df2;
        EXPECT_NEAR(StatFunc::FProb(c.df1, c.df2, f), c.p, 1e-8);
    }
}

TEST(FDistribution, CriticalValueAbove100) {
    // p below FProb(F = 100) starts the search at 200.
    const double p = 1e-7;
    const double f = StatFunc::FCritical(1, 10, p);
    EXPECT_GT(f, 100.0);
    EXPECT_NEAR(StatFunc::FProb(1, 10, f), p, 1e-8);
    // Exactly at F = 100 the answer is 100 itself.
    EXPECT_EQ(StatFunc::FCritical(3, 8, StatFunc::FProb(3, 8, 100.0)), 100.0);
}

TEST(FDistribution, CriticalValueWithoutDegreesOfFreedomEnds) {
    EXPECT_TRUE(std::isnan(StatFunc::FCritical(0, 10, 0.05)));
    EXPECT_TRUE(std::isnan(StatFunc::FCritical(4, 0, 0.05)));
}

TEST(FalseDiscoveryRate, FirstCrossingOfTheLine) {
    struct Case {
        std::vector<double> p;
        double q, expected;
    };
    const std::vector<Case> cases = {
        {{0.01, 0.04}, 0.05, 0.025},
        {{0.5, 0.6}, 0.05, 0.05},
        {{0.001, 0.002, 0.003}, 0.05, 0.05},
        // First crossing at k = 1 (0.01 <= 0.0125 < 0.03), although 0.031 is
        // below the line at k = 3 as well.
        {{0.2, 0.031, 0.01, 0.03}, 0.05, 0.0125},
        // Below the line at k = 1 and 2, crossing at k = 2.
        {{0.004, 0.009, 0.5, 0.6}, 0.05, 0.025},
        {{0.3, 0.3}, 0.1, 0.1},
    };
    for (const auto& c : cases) {
        const std::vector<double> before = c.p;
        EXPECT_DOUBLE_EQ(StatFunc::ControlFDR(c.p, c.q), c.expected);
        EXPECT_EQ(c.p, before);
    }
    EXPECT_EQ(StatFunc::ControlFDR({0.001, 0.002, 0.003}, 0.05), 0.05);  // q itself
}

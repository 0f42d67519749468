#include "selection/threshold_func.h"

#include <gtest/gtest.h>

#include <cmath>

#include "numeric/f_dist.h"
#include "numeric/fdr.h"

namespace {

TEST(ThresholdFunc, PermutationCriticalFIsTheMeanAroundTheQuantile) {
    // 1000 maxima 1 .. 1000 in reverse: the 950th and 951st smallest are 950 and 951.
    Vec maxima;
    for (int i = 1000; i >= 1; --i) maxima.push_back(i);
    EXPECT_DOUBLE_EQ(ThresholdFunc::permutation_critical_F(maxima, 0.05), 950.5);
    EXPECT_DOUBLE_EQ(maxima.front(), 1.0);  // sorted in place
}

TEST(ThresholdFunc, FdrCriticalFOfATestWithoutDegreesOfFreedomIsZero) {
    EXPECT_NEAR(ThresholdFunc::fdr_critical_F(1, 10, 0.05), 4.9646, 1e-4);
    EXPECT_EQ(ThresholdFunc::fdr_critical_F(0, 10, 0.05), 0.0);
    EXPECT_EQ(ThresholdFunc::fdr_critical_F(4, 0, 0.05), 0.0);
}

TEST(ThresholdFunc, CriticalValueFollowsPermutationsOrFalseDiscoveryRate) {
    // With permutations: the quantile of the maxima and the p-value of that F.
    Vec maxima;
    for (int i = 100; i >= 1; --i) maxima.push_back(i / 10.0);
    const Vec no_p_values;  // not read with permutations
    const ThresholdFunc::critical_value perm =
        ThresholdFunc::critical_value_of(threshold_method::permutation, maxima, no_p_values, 2, 50, 0.05);
    EXPECT_DOUBLE_EQ(perm.F, (9.5 + 9.6) / 2);
    EXPECT_DOUBLE_EQ(perm.p, StatFunc::FProb(2, 50, perm.F));

    // Without: the false-discovery-rate level of four p-values at q = 0.05,
    // sorted 0.001, 0.02, 0.3, 0.9 against k q / m = 0.0125, 0.025, ...: the
    // first k with p(k) <= k q / m < p(k + 1) is k = 1, so the level is 0.0125.
    Vec none;  // no maxima without permutations
    const Vec p = {0.3, 0.001, 0.9, 0.02};
    const ThresholdFunc::critical_value fdr =
        ThresholdFunc::critical_value_of(threshold_method::false_discovery_rate, none, p, 2, 50, 0.05);
    EXPECT_DOUBLE_EQ(fdr.p, 0.05 * 1 / 4);
    EXPECT_NEAR(StatFunc::FProb(2, 50, fdr.F), 0.0125, 1e-9);

    // Tests without degrees of freedom have no critical value: 0, never not-a-number.
    const ThresholdFunc::critical_value empty =
        ThresholdFunc::critical_value_of(threshold_method::false_discovery_rate, none, p, 0, 0, 0.05);
    EXPECT_EQ(empty.F, 0.0);
}

TEST(ThresholdFunc, SidakLevel) {
    EXPECT_EQ(ThresholdFunc::sidak_level(0.05, 1), 0.05);
    EXPECT_NEAR(ThresholdFunc::sidak_level(0.05, 10), 1 - std::pow(0.95, 0.1), 1e-15);
}

}  // namespace

#include "selection/threshold_func.h"

#include <gtest/gtest.h>

#include <cmath>

#include "numeric/f_dist.h"

namespace {

TEST(ThresholdFunc, PermutationCriticalFIsTheMeanAroundTheQuantile)
{
    // 1000 maxima 1 .. 1000 in reverse: the 950th and 951st smallest are 950 and 951.
    Vec maxima;
    for (int i = 1000; i >= 1; --i) maxima.push_back(i);
    EXPECT_DOUBLE_EQ(ThresholdFunc::permutation_critical_F(maxima, 0.05), 950.5);
    EXPECT_DOUBLE_EQ(maxima.front(), 1.0);  // sorted in place
}

TEST(ThresholdFunc, FdrCriticalFOfATestWithoutDegreesOfFreedomIsZero)
{
    EXPECT_NEAR(ThresholdFunc::fdr_critical_F(1, 10, 0.05), 4.9646, 1e-4);
    EXPECT_EQ(ThresholdFunc::fdr_critical_F(0, 10, 0.05), 0.0);
    EXPECT_EQ(ThresholdFunc::fdr_critical_F(4, 0, 0.05), 0.0);
}

TEST(ThresholdFunc, SidakLevel)
{
    EXPECT_EQ(ThresholdFunc::sidak_level(0.05, 1), 0.05);
    EXPECT_NEAR(ThresholdFunc::sidak_level(0.05, 10), 1 - std::pow(0.95, 0.1), 1e-15);
}

}  // namespace

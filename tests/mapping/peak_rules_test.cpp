// The rules of a 1D profile on hand-made vectors: windows, peaks, support
// intervals, the merge of overlapping QTL and the critical value they start
// from. F tests with 2 and 2 degrees of freedom have the p-value 1 / (1 + F),
// so every expected bound below is worked out from that by hand.
#include "mapping/peak_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

#include "numeric/f_dist.h"
#include "selection/threshold_func.h"

namespace PeakRules {
void PrintTo(const span& s, std::ostream* os) { *os << "{" << s.first << ", " << s.last << "}"; }
}  // namespace PeakRules

namespace {

using PeakRules::span;

// Eight positions: intervals 1 and 2 (chromosome A, positions 0-4), interval
// 4 (chromosome B, 5-6) and interval 6 (chromosome C, the single position 7).
const std::vector<int> three_chromosomes = {1, 1, 1, 2, 2, 4, 4, 6};

TEST(PeakRules, SameChromosomeWhenIntervalsDifferByAtMostOne) {
    const std::vector<int>& g = three_chromosomes;
    EXPECT_TRUE(PeakRules::same_chromosome(g, 0, 1));
    EXPECT_TRUE(PeakRules::same_chromosome(g, 2, 3));  // consecutive intervals
    EXPECT_FALSE(PeakRules::same_chromosome(g, 4, 5));
    EXPECT_FALSE(PeakRules::same_chromosome(g, 6, 7));
}

TEST(PeakRules, WindowStopsAtTheStepsAndAtTheChromosomeEnds) {
    struct window_case {
        const char* what;
        int e, steps;
        span expected;
    };
    const std::vector<window_case> cases = {
        {"first position of the profile", 0, 2, {0, 2}},
        {"last position of a chromosome", 4, 2, {2, 4}},
        {"a wide window is cut at both chromosome ends", 5, 10, {5, 6}},
        {"a chromosome of one position", 7, 3, {7, 7}},
        {"no steps: the position alone", 2, 0, {2, 2}},
        {"inside a chromosome", 2, 1, {1, 3}},
    };
    for (const window_case& c : cases)
        EXPECT_EQ(PeakRules::peak_window(three_chromosomes, c.e, c.steps), c.expected) << c.what;
}

TEST(PeakRules, PeaksAreWindowMaximaOfAtLeastOne) {
    struct peak_case {
        const char* what;
        Vec F;
        int steps;
        std::optional<double> critical;
        std::vector<int> expected;
    };
    const std::vector<peak_case> cases = {
        {"nothing reaches the critical F", {1, 2, 3, 4, 5, 1, 1, 0.5}, 2, 10.0, {}},
        // 9 ends chromosome A; 8 starts B and does not see the 9 next to it.
        {"peaks at both sides of a chromosome end", {1, 2, 3, 4, 9, 8, 1, 0.5}, 2, 3.0, {4, 5}},
        {"of two peaks within the window the larger stays", {5, 1, 6, 1, 1, 1, 1, 0.5}, 2, 3.0, {2}},
        {"a narrower window keeps both", {5, 1, 6, 1, 1, 1, 1, 0.5}, 1, 3.0, {0, 2}},
        {"every position of a plateau is a peak", {1, 5, 5, 5, 1, 1, 1, 0.5}, 2, 3.0, {1, 2, 3}},
        {"without a critical F every window maximum of at least 1",
         {3, 1, 1, 1, 2, 0.5, 0.4, 0.5},
         2,
         std::nullopt,
         {0, 4, 7}},
        {"an F of 0 never passes even a critical F of 0", {0, 0, 0, 0, 0, 0, 0, 0}, 2, 0.0, {}},
        {"a lone position below 1 is a peak without a critical F", {0, 0, 0, 0, 0, 0, 0, 0}, 2, std::nullopt, {7}},
    };
    for (const peak_case& c : cases)
        EXPECT_EQ(PeakRules::find_peaks(c.F, three_chromosomes, c.steps, c.critical), c.expected) << c.what;
}

TEST(PeakRules, ReachStopsAtTheFirstPositionThatMeetsTheRuleOrAtTheChromosomeEnd) {
    const std::vector<int>& g = three_chromosomes;
    const auto never = [](int) { return false; };
    EXPECT_EQ(PeakRules::reach(g, 1, -1, never), 0);
    EXPECT_EQ(PeakRules::reach(g, 1, +1, never), 4);
    EXPECT_EQ(PeakRules::reach(g, 5, -1, never), 5);
    EXPECT_EQ(PeakRules::reach(g, 5, +1, never), 6);
    EXPECT_EQ(PeakRules::reach(g, 7, -1, never), 7);
    EXPECT_EQ(PeakRules::reach(g, 7, +1, never), 7);
    // The position that stops the walk is included; the start is not judged.
    EXPECT_EQ(PeakRules::reach(g, 0, +1, [](int i) { return i >= 2; }), 2);
    EXPECT_EQ(PeakRules::reach(g, 3, -1, [](int i) { return i == 3 || i == 1; }), 1);
}

TEST(PeakRules, SupportIntervalReachesTheFirstPositionTenTimesLessSignificant) {
    // The premise: F(2, 2) has the p-value 1 / (1 + F).
    for (double f : {2.0, 8.0, 9.0, 99.0}) ASSERT_NEAR(StatFunc::FProb(2, 2, f), 1 / (1 + f), 1e-12);

    // Chromosome A: positions 0-6, chromosome B: 7-9.
    const std::vector<int> g = {1, 1, 1, 2, 2, 2, 2, 4, 4, 4};
    const Vec F = {99, 5, 40, 99, 60, 8, 99, 99, 2, 99};
    struct support_case {
        const char* what;
        int j;
        span expected;
    };
    const std::vector<support_case> cases = {
        // p0 = 0.01: F 5 (p 1/6) and F 8 (p 1/9) both exceed 0.1 and end it.
        {"both ends at a less significant position", 3, {1, 5}},
        // p0 = 1/61, limit 10/61 = 0.164: F 8 (0.111) stays inside, F 5
        // (0.167) ends it; on the right the chromosome ends at 6, though
        // position 7 beyond it is as significant.
        {"reaching the chromosome end", 4, {1, 6}},
        {"a peak at the first position of the profile", 0, {0, 1}},
        {"a peak at the first position of a chromosome", 7, {7, 8}},
        {"a peak at the last position of the profile", 9, {8, 9}},
        {"a peak at the last position of a chromosome", 6, {5, 6}},
    };
    for (const support_case& c : cases) EXPECT_EQ(PeakRules::support_span(F, g, c.j, 2, 2), c.expected) << c.what;
}

TEST(PeakRules, OverlappingSupportIntervalsKeepTheLargerPeak) {
    using P = PeakRules::supported_peak;  // chromosome, lower, upper, F
    struct merge_case {
        const char* what;
        std::vector<P> qtl;
        std::vector<int> expected;
    };
    const std::vector<merge_case> cases = {
        {"none", {}, {}},
        {"touching ends overlap; the smaller F goes", {{0, 0, 5, 5}, {0, 5, 9, 8}}, {1}},
        {"the smaller F goes when it comes second", {{0, 0, 5, 8}, {0, 5, 9, 6}}, {0}},
        {"disjoint intervals stay", {{0, 0, 5, 5}, {0, 5.5, 9, 8}}, {0, 1}},
        {"equal F: the earlier goes", {{0, 0, 6, 7}, {0, 5, 12, 7}}, {1}},
        {"other chromosomes never merge", {{0, 0, 10, 5}, {1, 0, 10, 8}}, {0, 1}},
        {"one interval inside another", {{0, 0, 10, 5}, {0, 2, 3, 8}}, {1}},
        // The middle one goes first against the first, so it does not take
        // the last with it.
        {"a removed QTL no longer removes others", {{0, 0, 10, 9}, {0, 8, 15, 5}, {0, 14, 30, 6}}, {0, 2}},
        // The first goes to the last; the second, now first, is compared
        // again and goes to the last as well.
        {"the survivor of a merge is compared again", {{0, 0, 10, 5}, {0, 20, 30, 7}, {0, 9, 21, 8}}, {2}},
    };
    for (const merge_case& c : cases) EXPECT_EQ(PeakRules::merge_overlaps(c.qtl), c.expected) << c.what;
}

TEST(PeakRules, PeaksAboveTheFalseDiscoveryRateCriticalValue) {
    // Two chromosomes; with F(2, 2) the p-values are 1 / (1 + F): 2/3, 0.05,
    // 0.25, 2/3 | 0.025, 0.2.
    const std::vector<int> g = {1, 1, 1, 1, 3, 3};
    const Vec F = {0.5, 19, 3, 0.5, 39, 4};
    Vec p;
    for (double f : F) p.push_back(StatFunc::FProb(2, 2, f));
    // At q = 0.3, sorted 0.025, 0.05, 0.2, ... against 0.05 k: k = 1 fails
    // (0.05 is not below the second p-value 0.05), k = 2 gives 0.1, below 0.2.
    Vec no_maxima;
    const ThresholdFunc::critical_value c =
        ThresholdFunc::critical_value_of(threshold_method::false_discovery_rate, no_maxima, p, 2, 2, 0.3);
    EXPECT_DOUBLE_EQ(c.p, 0.1);
    EXPECT_NEAR(c.F, 9, 1e-6);  // 1 / 0.1 - 1, to the precision of the inverse
    EXPECT_EQ(PeakRules::find_peaks(F, g, 1, c.F), (std::vector<int>{1, 4}));
    // p0 = 0.05: 2/3 exceeds 0.5 on both sides of the first; 0.2 does not, and
    // the second reaches the end of its chromosome.
    EXPECT_EQ(PeakRules::support_span(F, g, 1, 2, 2), (span{0, 3}));
    EXPECT_EQ(PeakRules::support_span(F, g, 4, 2, 2), (span{4, 5}));
}

}  // namespace

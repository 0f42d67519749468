// Peaks of the F profile, support intervals, the merge of overlapping QTL, and
// the scan thresholds, on profiles set by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <sstream>

#include "numeric/f_dist.h"
#include "tests/mapping/mapping_probe.h"
#include "tests/selection/sim_population.h"
#include "tests/support/scratch.h"
#include "tests/mapping/trait_start.h"

namespace {

// Checks the peak search, the support intervals, the overlap merge and the scan thresholds on a
// scan profile written by hand, so no scan has to run. SetUp loads a small simulated population
// and starts one mapping object; each test then overwrites the result of trait 0, calls one step
// and reads back what it stored. The profile has to be set first, because the QTL helpers look up
// intervals and positions in it by scan index.
class PeakTest : public ::testing::Test {
protected:
    void SetUp() override {
        sim::design d;
        // An interval carries the number of its left marker, so the last marker of a chromosome
        // leaves a gap: markers 1-5, 6-7 and 8-11 give no interval 5 or 7.
        d.markers = {5, 2, 4};  // intervals 1 2 3 4 | 6 | 8 9 10, 10 cM each
        d.observations = 40;
        d.lines = 12;
        pop = sim::load(d, hv_test::scratch_dir().string());
        m = new_mapping(*pop, console);
        start_traits(*m, 0);
    }

    // Eleven positions: interval 1 at 0, 3, 6 cM; interval 2 at 0, 3, 6 (chromosome 1);
    // interval 6 at 0 (chromosome 2, one position); intervals 8 and 9 at 0 and 5
    // (chromosome 3).
    void set_profile(const Vec& F, const Vec& p = {}, const Vec& perm_max = {}) {
        // Works on a copy of the current result and stores it back, so fields not assigned here
        // keep their values. F needs eleven entries to match the positions; p and perm_max may
        // stay empty.
        trait_result r = m->get_result(0);
        r.profile.interval = {1, 1, 1, 2, 2, 2, 6, 8, 8, 9, 9};
        r.profile.pos = {0, 3, 6, 0, 3, 6, 0, 0, 5, 0, 5};
        r.profile.F = F;
        r.profile.p = p;
        r.profile.perm_max = perm_max;
        r.profile.df1 = 4;
        r.profile.df2 = 100;
        m->set_result(0, r);
    }

    // Returns the scan indices of the peaks, in the order found. The threshold is written after
    // the profile, into the field the search compares with, and each peak must carry the interval
    // and position of its own scan index.
    std::vector<int> peaks(const Vec& F, double threshold, bool use_threshold) {
        set_profile(F);
        edit_result(*m, 0, [&](trait_result& r) { r.critical.F = threshold; });
        std::vector<int> index;
        for (const locus& l : m->find_peaks(0, use_threshold)) {
            EXPECT_EQ(l.interval, m->get_scan_interval(0)[l.scan_index]);
            EXPECT_EQ(l.pos, m->get_scan_pos(0)[l.scan_index]);
            index.push_back(l.scan_index);
        }
        return index;
    }

    // Builds the QTL list from scan indices of the current profile, so set_profile must come
    // first. Bounds missing from a shorter or empty vector become 0.
    void set_qtl(const std::vector<int>& index, const Vec& lower, const Vec& upper) {
        std::vector<locus> qtl;
        for (std::size_t q = 0; q < index.size(); ++q) {
            const int i = index[q];
            qtl.push_back({m->get_scan_interval(0)[i],
                           m->get_scan_pos(0)[i],
                           q < lower.size() ? lower[q] : 0,
                           q < upper.size() ? upper[q] : 0,
                           i,
                           {}});
        }
        edit_result(*m, 0, [&](trait_result& r) { r.qtl = qtl; });
    }

    // Lower and upper support bounds of the QTL of trait 0, in list order.
    std::array<Vec, 2> bounds() const {
        std::array<Vec, 2> out;
        for (const locus& q : m->get_qtl(0)) {
            out[0].push_back(q.lower);
            out[1].push_back(q.upper);
        }
        return out;
    }

    // Members are destroyed in reverse order, so m goes before the population and the console
    // stream it was created with.
    std::unique_ptr<data> pop;
    mapping_options options;
    std::ostringstream console;
    std::unique_ptr<MCIM> m;
};

TEST_F(PeakTest, PeaksAreWindowMaximaWithinTheirChromosome) {
    options.filter_window = 2;  // two positions on each side
    m->set_options(options);
    struct peak_case {
        const char* what;
        Vec F;
        double threshold;
        bool use_threshold;
        std::vector<int> expected;
    };
    // Expected values are scan indices: 0-5 lie on chromosome 1, 6 on chromosome 2, 7-10 on
    // chromosome 3. In the fourth case index 2 (F 6) has index 0 (F 5) in its window, so only 2
    // remains. Index 6 has no neighbours: it counts without a threshold even at F 0, but with one
    // it must reach the critical F like the others.
    const std::vector<peak_case> cases = {
        {"nothing reaches the critical F", {1, 2, 2.9, 2, 1, 1, 0.5, 1, 1, 1, 1}, 3, true, {}},
        {"a plateau makes both positions peaks", {1, 2, 5, 5, 2, 1, 0.5, 1, 1, 1, 1}, 3, true, {2, 3}},
        {"windows do not cross chromosome ends", {1, 1, 1, 1, 1, 8, 9, 7, 1, 1, 1}, 3, true, {5, 6, 7}},
        {"a larger F two positions away wins", {5, 1, 6, 1, 1, 1, 0, 1, 1, 1, 1}, 3, true, {2}},
        {"a larger F two positions away on the left wins", {6, 1, 5, 1, 1, 1, 0, 1, 1, 1, 1}, 3, true, {0}},
        {"three positions away is outside the window", {5, 1, 1, 6, 1, 1, 0, 1, 1, 1, 1}, 3, true, {0, 3}},
        {"three positions away on the left is outside the window", {6, 1, 1, 5, 1, 1, 0, 1, 1, 1, 1}, 3, true, {0, 3}},
        {"below 1 with neighbours is no peak; a lone position always is",
         {0.5, 0.4, 0.3, 0.2, 0.1, 0.05, 0.2, 0.9, 0.8, 0.7, 0.6},
         0,
         false,
         {6}},
        {"without threshold every window maximum of at least 1 is a peak",
         {3, 1, 1, 1, 2, 1, 0, 1, 1.5, 1.2, 1},
         100,
         false,
         {0, 4, 6, 8}},
    };
    for (const peak_case& c : cases) EXPECT_EQ(peaks(c.F, c.threshold, c.use_threshold), c.expected) << c.what;

    // With the window one position wider, index 3 (F 6) now covers index 0 (F 5), which was a peak
    // of its own in the same profile above.
    options.filter_window = 3;
    m->set_options(options);
    EXPECT_EQ(peaks({5, 1, 1, 6, 1, 1, 0, 1, 1, 1, 1}, 3, true), (std::vector<int>{3}));
    options.filter_window = 0.5;  // shorter than a step: every position is its own window
    m->set_options(options);
    EXPECT_EQ(peaks({5, 6, 7, 1, 1, 1, 0, 1, 1, 1, 1}, 3, true), (std::vector<int>{0, 1, 2}));
}

TEST_F(PeakTest, SupportIntervalReachesTheFirstPositionTenTimesLessSignificant) {
    // From the peak at index 2 the left walk stops at once at index 1 (F 10), 3 cM. The right walk
    // passes index 3 (F 29), still within a factor of ten, and stops at index 4 (F 12), 10 + 3 =
    // 13 cM. On the flat chromosome 3 no position qualifies, so the bounds are its first and last
    // positions, 0 and 15.
    set_profile({2, 10, 30, 29, 12, 11, 4, 30, 30, 30, 30});
    // Same degrees of freedom as set_profile stores, so these p-values are comparable with those
    // of the profile.
    const auto p = [](double F) { return StatFunc::FProb(4, 100, F); };
    // The premises of the expected bounds.
    ASSERT_GT(p(10), 10 * p(30));
    ASSERT_LT(p(29), 10 * p(30));
    ASSERT_GT(p(12), 10 * p(30));
    set_qtl({2, 6, 8}, {}, {});
    m->support_interval();
    // Map positions: interval 1 starts at 0, interval 2 at 10 cM; interval 6 at
    // 0 on its chromosome; intervals 8 and 9 at 0 and 10.
    EXPECT_EQ(bounds(), (std::array<Vec, 2>{Vec{3, 0, 0}, Vec{13, 0, 15}}));

    // Flat across a chromosome end on both sides of it: a walk that crossed
    // would end on the other chromosome (interval 6 lies at 0 cM of its own).
    set_profile({1, 1, 1, 1, 30, 29, 30, 1, 1, 1, 1});
    // Index 4 ends on the left at index 3 (10 cM); on the right index 5 is not ten times less
    // significant, so the chromosome end at 16 cM is the bound.
    set_qtl({4, 6}, {}, {});
    m->support_interval();
    EXPECT_EQ(bounds(), (std::array<Vec, 2>{Vec{10, 0}, Vec{16, 0}}));
}

TEST_F(PeakTest, OverlappingSupportIntervalsKeepTheLargerPeak) {
    set_profile({5, 1, 8, 1, 6, 1, 9, 7, 1, 7, 1});
    struct merge_case {
        const char* what;
        std::vector<int> index;
        Vec lower, upper;
        std::vector<int> expected;
    };
    // Bounds are given per QTL in the order of index. In the chain, 0-10 meets 8-15 and 8-15 meets
    // 14-30; F is 5, 8 and 6, so index 2 outlasts both neighbours although the outer two never
    // touch.
    const std::vector<merge_case> cases = {
        {"touching ends overlap; the smaller F goes", {0, 2}, {0, 5}, {5, 9}, {2}},
        {"the smaller F goes when it comes second", {2, 4}, {0, 5}, {5, 9}, {2}},
        {"disjoint intervals stay", {0, 2}, {0, 5.5}, {5, 9}, {0, 2}},
        {"equal F: the earlier goes", {7, 9}, {0, 5}, {6, 12}, {9}},
        {"other chromosomes never merge", {2, 6, 7}, {0, 0, 0}, {10, 10, 10}, {2, 6, 7}},
        {"a chain collapses onto its largest peak", {0, 2, 4}, {0, 8, 14}, {10, 15, 30}, {2}},
        {"one interval inside another", {0, 2}, {0, 2}, {10, 3}, {2}},
        {"one interval inside another, the inner one first", {0, 2}, {2, 0}, {3, 10}, {2}},
        {"the smaller F inside the larger", {2, 4}, {2, 0}, {3, 10}, {2}},
    };
    for (const merge_case& c : cases) {
        set_qtl(c.index, c.lower, c.upper);
        m->merge_overlaps();
        const std::vector<locus>& kept = m->get_qtl(0);
        // Stops the test on a wrong count, since the loop below indexes kept by the expected size.
        ASSERT_EQ(kept.size(), c.expected.size()) << c.what;
        for (std::size_t q = 0; q < c.expected.size(); ++q) {
            // Finds where the survivor stood in the input, to compare it with its own bounds: a
            // merge drops the loser and does not widen the winner. In the chain, index 2 keeps
            // 8-15 rather than 0-30.
            const auto at = std::find(c.index.begin(), c.index.end(), c.expected[q]) - c.index.begin();
            EXPECT_EQ(kept[q].scan_index, c.expected[q]) << c.what;
            EXPECT_EQ(kept[q].lower, c.lower[at]) << c.what;
            EXPECT_EQ(kept[q].upper, c.upper[at]) << c.what;
            EXPECT_EQ(kept[q].interval, m->get_scan_interval(0)[c.expected[q]]) << c.what;
            EXPECT_EQ(kept[q].pos, m->get_scan_pos(0)[c.expected[q]]) << c.what;
        }
    }
}

TEST_F(PeakTest, ScanThresholdFromPermutationsOrFromTheFalseDiscoveryRule) {
    const Vec F = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    // Restarts the trait with 200 permutations, before set_profile, which only edits an existing
    // result.
    start_traits(*m, 200);
    Vec maxima(200);
    std::iota(maxima.begin(), maxima.end(), 0.5);  // 0.5, 1.5, ..., 199.5
    // Descending order makes the test fail if the threshold is read without sorting the maxima.
    std::reverse(maxima.begin(), maxima.end());
    set_profile(F, {}, maxima);
    m->set_scan_threshold();
    // In ascending order the 190th and 191st of the 200 maxima are 189.5 and 190.5; their mean,
    // 190, leaves 5 percent above it.
    EXPECT_DOUBLE_EQ(m->get_F_threshold(0), (189.5 + 190.5) / 2);  // i = 190
    EXPECT_DOUBLE_EQ(m->get_p_threshold(0), StatFunc::FProb(4, 100, 190));

    start_traits(*m, 0);
    // With no permutation maxima the threshold comes from the p-values. They are set by hand and
    // are not those of F, so the two cannot be confused.
    set_profile(F, {0.3, 0.002, 0.9, 0.01, 0.02, 0.5, 0.6, 0.7, 0.8, 0.95, 0.99});
    m->set_scan_threshold();
    // Sorted: 0.002, 0.01, 0.02, 0.3 ...; lines 0.05 k / 11: k = 3 gives 0.01364 < 0.02,
    // k = 2 gives 0.00909 < 0.01, k = 1 gives 0.004545 with 0.002 <= it < 0.01.
    EXPECT_DOUBLE_EQ(m->get_p_threshold(0), 0.05 / 11);
    // Here the F threshold is derived from the p threshold, the reverse of the permutation case,
    // so converting it back must return the same p within a small tolerance.
    EXPECT_NEAR(StatFunc::FProb(4, 100, m->get_F_threshold(0)), 0.05 / 11, 1e-7);
}

}  // namespace

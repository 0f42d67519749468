// Marker interval interaction selection: interaction columns, the pair scan
// against an independent least-squares route, critical values, the choice of
// pairs, their stepwise thinning, the scan regions, the pair cofactors and the
// result block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <sstream>
#include <string>

#include "models/hend3_permu.h"
#include "numeric/f_dist.h"
#include "numeric/fdr.h"
#include "selection/mk_slct_i.h"
#include "tests/selection/epi_fixture.h"
#include "tests/support/reference_linalg.h"
#include "tests/selection/sim_population.h"
#include "tests/support/scratch.h"
#include "tests/selection/selector_start.h"

namespace {

using pair_list = std::vector<std::pair<int, int>>;

class InteractionSelectionTest : public ::testing::Test {
protected:
    static std::unique_ptr<data> map_of(const std::vector<int>& markers, double spacing, int traits = 1) {
        sim::design d;
        d.markers = markers;
        d.spacing = spacing;
        d.observations = 60;
        d.lines = 20;
        d.traits = traits;
        return sim::load(d, hv_test::scratch_dir().string());
    }

    // Chromosomes of 5, 2 and 4 markers 10 cM apart:
    // candidate index 0 1 2 3 | 4 | 5 6 7 = intervals 1 2 3 4 | 6 | 8 9 10.
    static std::unique_ptr<data> small_map() { return map_of({5, 2, 4}, 10); }

    static pair_list pairs_of(const std::array<std::vector<int>, 2>& lists) {
        pair_list out;
        for (std::size_t i = 0; i < lists[0].size(); ++i) out.emplace_back(lists[0][i], lists[1][i]);
        return out;
    }

    // The scan pairs of trait 0 (of s, after init) around the chosen pair at
    // cell (j, k), the only cell with a non-zero F (40 on 8 and 100 degrees
    // of freedom).
    static pair_list scan_around_peak(mk_slct_I& s, int j, int k) {
        epi::blank_state(s);
        edit_pair_selection(s, 0, [&](pair_selection& x) {
            x.df1 = 8;
            x.df2 = 100;
            x.F.at(j, k) = 40;
        });
        epi::choose_pairs(s, 0, {s.get_intervals()[j]}, {s.get_intervals()[k]});
        std::vector<std::array<std::vector<int>, 2>> out;
        s.get_scan_pairs(out);
        return pairs_of(out[0]);
    }

    static void expect_pair_columns(const mk_slct_I& s, int t) {
        const auto& lists = s.get_selected_pairs(t);
        ASSERT_EQ(s.get_pair_selection(t).selected_X.size(), lists[0].size());
        for (std::size_t i = 0; i < lists[0].size(); ++i) {
            Mat X;
            s.interaction_X(t, lists[0][i], lists[1][i], X);
            EXPECT_EQ(s.get_pair_selection(t).selected_X[i], X) << "pair " << i;
        }
    }
};

TEST_F(InteractionSelectionTest, InteractionColumnsAreLeftWithLeftAndRightWithRightMarkerProducts) {
    auto pop = small_map();
    mk_slct_I s(*pop);
    start_selector(s, 0);
    std::vector<Mat> a;
    pop->marker_coeff_a(0, a);
    // Interval 2 (markers 2, 3: entries 1, 2) with interval 9 (markers 9, 10: entries 8, 9).
    const Vec& AmL1 = a[1][0];
    const Vec& AeL1 = a[1][1];
    const Vec& AmR1 = a[2][0];
    const Vec& AeR1 = a[2][1];
    const Vec& AmL2 = a[8][0];
    const Vec& AeL2 = a[8][1];
    const Vec& AmR2 = a[9][0];
    const Vec& AeR2 = a[9][1];
    Mat X = {{1.0}, {2.0, 3.0}};  // former contents are replaced
    s.interaction_X(0, 2, 9, X);
    ASSERT_EQ(X.size(), 8u);
    const std::size_t n = AmL1.size();
    for (std::size_t i = 0; i < n; ++i) {
        ASSERT_EQ(X[0].size(), n);
        EXPECT_EQ(X[0][i], AmL2[i] * AmL1[i]) << i;  // AmAm
        EXPECT_EQ(X[1][i], AmR2[i] * AmR1[i]) << i;
        EXPECT_EQ(X[2][i], AeL2[i] * AeL1[i]) << i;  // AeAe
        EXPECT_EQ(X[3][i], AeR2[i] * AeR1[i]) << i;
        EXPECT_EQ(X[4][i], AeL2[i] * AmL1[i]) << i;  // AmAe
        EXPECT_EQ(X[5][i], AeR2[i] * AmR1[i]) << i;
        EXPECT_EQ(X[6][i], AmL2[i] * AeL1[i]) << i;  // AeAm
        EXPECT_EQ(X[7][i], AmR2[i] * AeR1[i]) << i;
    }
}

TEST_F(InteractionSelectionTest, PairFWithoutPermutationIsTheNestedLeastSquaresF) {
    sim::design d;
    d.markers = {4, 4};
    d.observations = 120;
    d.traits = 2;
    d.missing_rate = 0.1;  // the traits differ in their present observations
    d.replications = 3;    // replications are part of the background
    d.qtls = {{0, 1, 1.0, 0.8, 0.5, 0.3}};
    auto pop = sim::load(d, hv_test::scratch_dir().string());
    mk_slct_I s(*pop);
    start_selector(s, 0);
    epi::blank_state(s);
    epi::choose(s, 0, {2});  // a cofactor interval in the base of trait 0 only
    s.test_pairs();
    const std::vector<int>& intervals = s.get_intervals();
    const int N = s.get_interval_num();
    for (int t = 0; t < 2; ++t) {
        Mat base = s.get_background(t).X_mean;
        base.insert(base.end(), s.get_background(t).U_rep.begin(), s.get_background(t).U_rep.end());
        ASSERT_EQ(s.get_background(t).U_rep.size(), 3u);
        for (const Mat& X : s.get_selection(t).selected_X) base.insert(base.end(), X.begin(), X.end());
        const int n = static_cast<int>(s.get_background(t).y.size());
        const int base_rank = test_la::least_squares(base, s.get_background(t).y).rank;
        ASSERT_EQ(s.get_pair_selection(t).p.size(), static_cast<std::size_t>(N * (N - 1) / 2));
        std::size_t order = 0;
        for (int j = 0; j < N; ++j)
            for (int k = 0; k < N; ++k) {
                const double F = s.get_pair_F(t)(j, k);
                if (j >= k) {
                    EXPECT_EQ(F, 0.0) << "lower triangle (" << j << ", " << k << ")";
                    continue;
                }
                Mat X;
                s.interaction_X(t, intervals[j], intervals[k], X);
                Mat full = base;
                full.insert(full.end(), X.begin(), X.end());
                const int rank = test_la::least_squares(full, s.get_background(t).y).rank;
                // The normal equations of the tester lose a few more digits
                // than the orthogonalization (the left and right products of
                // neighbouring markers are close to collinear).
                const double expected = test_la::nested_F(base, X, s.get_background(t).y);
                EXPECT_NEAR(F, expected, 1e-6 * expected) << "trait " << t << " pair " << j << ", " << k;
                EXPECT_NEAR(s.get_pair_selection(t).p[order], StatFunc::FProb(rank - base_rank, n - rank, expected),
                            1e-7)
                    << "p-values in test order, pair " << j << ", " << k;
                ++order;
                if (j == N - 2 && k == N - 1) {  // the last pair tested leaves its degrees of freedom
                    EXPECT_EQ(s.get_pair_selection(t).df1, rank - base_rank);
                    EXPECT_EQ(s.get_pair_selection(t).df2, n - rank);
                }
            }
    }
}

TEST_F(InteractionSelectionTest, PairFWithPermutationIsTheFOfTheResidualAndMaximaRunOverAllPairs) {
    sim::design d;
    d.markers = {4, 4};
    d.observations = 80;
    auto pop = epi::load_epistatic(d, {{0, 1, 1, 2, 1.0, 0.0, 0.0, 0.0}}, hv_test::scratch_dir().string());
    const int P = 20;
    mk_slct_I s(*pop);
    start_selector(s, P);
    epi::blank_state(s);
    epi::choose(s, 0, {5});
    s.test_pairs();

    Mat base = s.get_background(0).X_mean;
    base.insert(base.end(), s.get_selection(0).selected_X[0].begin(), s.get_selection(0).selected_X[0].end());
    const Vec e = test_la::residual(base, s.get_background(0).y);
    // The shuffled residuals every tester of this trait and background uses.
    std::unique_ptr<Hend3_ST> h = s.new_hend3(P, 0);
    h->PushBackX(s.get_selection(0).selected_X[0]);
    h->FitBase();
    const Vec& rows = dynamic_cast<const Hend3_Permu&>(*h).permu_Y();
    const std::size_t n = e.size();

    const std::vector<int>& intervals = s.get_intervals();
    const int N = s.get_interval_num();
    Vec max_F(P, 0.0);
    for (int j = 0; j < N; ++j)
        for (int k = j + 1; k < N; ++k) {
            Mat X;
            s.interaction_X(0, intervals[j], intervals[k], X);
            const double expected = test_la::nested_F({}, X, e);
            EXPECT_NEAR(s.get_pair_F(0)(j, k), expected, 1e-8 * expected) << "pair " << j << ", " << k;
            for (int r = 0; r < P; ++r) {
                const Vec shuffled(rows.begin() + (r + 1) * n, rows.begin() + (r + 2) * n);
                max_F[r] = std::max(max_F[r], test_la::nested_F({}, X, shuffled));
            }
        }
    ASSERT_EQ(s.get_pair_selection(0).perm_max.size(), static_cast<std::size_t>(P));
    for (int r = 0; r < P; ++r) EXPECT_NEAR(s.get_pair_selection(0).perm_max[r], max_F[r], 1e-8 * max_F[r]) << r;
    EXPECT_TRUE(s.get_pair_selection(0).p.empty());
    EXPECT_EQ(s.get_pair_selection(0).df1, 8);
    EXPECT_EQ(s.get_pair_selection(0).df2, 80 - 8);
}

TEST_F(InteractionSelectionTest, CriticalValuesComeFromThePairStatistics) {
    auto pop = small_map();
    mk_slct_I s(*pop);

    // Permutation: the mean of the 950th and 951st smallest of 1000 maxima.
    start_selector(s, 1000);
    epi::blank_state(s);
    Vec maxima(1000);
    std::iota(maxima.begin(), maxima.end(), 1.0);
    std::rotate(maxima.begin(), maxima.begin() + 411, maxima.end());
    edit_pair_selection(s, 0, [&](pair_selection& x) {
        x.perm_max = maxima;
        x.df1 = 8;
        x.df2 = 50;
    });
    s.set_pair_threshold();
    EXPECT_DOUBLE_EQ(s.get_pair_F_threshold(0), 950.5);
    EXPECT_DOUBLE_EQ(s.get_pair_p_threshold(0), StatFunc::FProb(8, 50, 950.5));

    // False discovery rate over the pair p-values.
    start_selector(s, 0);
    epi::blank_state(s);
    edit_pair_selection(s, 0, [](pair_selection& x) {
        x.p = {0.5, 0.004, 0.3, 0.001};
        x.df1 = 8;
        x.df2 = 50;
    });
    s.set_pair_threshold();
    EXPECT_DOUBLE_EQ(s.get_pair_p_threshold(0), 0.025);
    EXPECT_NEAR(StatFunc::FProb(8, 50, s.get_pair_F_threshold(0)), 0.025, 1e-7);
}

TEST_F(InteractionSelectionTest, ASinglePairWithoutPermutationLeavesTooFewPValues) {
    auto pop = map_of({3}, 10);  // intervals 1 and 2: one pair
    mk_slct_I s(*pop);
    start_selector(s, 0);
    epi::blank_state(s);
    s.test_pairs();
    try {
        s.set_pair_threshold();
        FAIL() << "no message";
    } catch (const char* message) {
        EXPECT_STREQ(message, "Invalid size! StatFunc::ControlFDR");
    }
}

TEST_F(InteractionSelectionTest, CandidatePairsAreNonAdjacentLocalMaximaWithinChromosomes) {
    auto pop = small_map();
    mk_slct_I s(*pop);
    start_selector(s, 0);
    struct cell {
        int j, k;
        double F;
    };
    struct pick_case {
        const char* what;
        std::vector<cell> cells;
        pair_list expected;
        double threshold = 5.0;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<pick_case> cases = {
        {"nothing reaches the critical F", {{0, 5, 4.9}, {2, 7, 4.99}}, {}},
        {"an F equal to the critical value passes", {{0, 5, 5.0}}, {{1, 8}}},
        {"adjacent intervals never become a candidate", {{0, 1, 50}, {5, 6, 40}}, {}},
        {"an adjacent pair still outranks its neighbours", {{0, 1, 50}, {0, 2, 30}}, {}},
        {"equal neighbours are both chosen", {{0, 5, 9}, {0, 6, 9}}, {{1, 8}, {1, 9}}},
        {"a larger F two rows away wins", {{0, 5, 10}, {2, 5, 12}}, {{3, 8}}},
        {"a larger F two rows below wins", {{2, 5, 10}, {0, 5, 12}}, {{1, 8}}},
        {"a larger F two columns away wins", {{0, 5, 10}, {0, 7, 12}}, {{1, 10}}},
        {"a larger F two columns to the left wins", {{0, 7, 10}, {0, 5, 12}}, {{1, 8}}},
        {"three rows away is outside the neighbourhood", {{0, 5, 10}, {3, 5, 12}}, {{1, 8}, {4, 8}}},
        {"three rows below is outside the neighbourhood", {{0, 5, 12}, {3, 5, 10}}, {{1, 8}, {4, 8}}},
        {"rows stop at the last interval of a chromosome", {{3, 5, 10}, {4, 5, 20}}, {{4, 8}, {6, 8}}},
        {"columns stop at the first interval of a chromosome", {{0, 5, 10}, {0, 4, 20}}, {{1, 6}, {1, 8}}},
        {"columns stop at the last interval of a chromosome", {{0, 3, 10}, {0, 4, 20}}, {{1, 4}, {1, 6}}},
        {"rows stop at the first interval of a chromosome", {{5, 7, 10}, {4, 7, 30}}, {{6, 10}, {8, 10}}},
        {"a critical value that is not a number passes nothing", {{0, 5, 10}}, {}, nan},
    };
    for (const pick_case& c : cases) {
        epi::blank_state(s);
        edit_pair_selection(s, 0, [&](pair_selection& x) {
            for (const cell& e : c.cells) x.F.at(e.j, e.k) = e.F;
            x.critical.F = c.threshold;
        });
        s.pick_pairs();
        EXPECT_EQ(pairs_of(s.get_selected_pairs(0)), c.expected) << c.what;
        expect_pair_columns(s, 0);
    }
}

// A data set with a strong maternal additive-by-additive pair between marker 3
// (chromosome 0) and marker 10 (chromosome 1, position 3): the pair of
// intervals (3, 10) carries it; (1, 8) is a null pair.
class InteractionRefineTest : public InteractionSelectionTest {
protected:
    static std::unique_ptr<data> epistatic() {
        sim::design d;
        d.markers = {6, 6};
        d.observations = 200;
        d.lines = 40;
        return epi::load_epistatic(d, {{0, 2, 1, 3, 1.5, 0.0, 0.0, 0.0}}, hv_test::scratch_dir().string());
    }
};

TEST_F(InteractionRefineTest, StepwiseKeepsTheRealPairAndDropsTheNullOne) {
    auto pop = epistatic();
    mk_slct_I s(*pop);
    start_selector(s, 0);
    epi::blank_state(s);
    epi::choose(s, 0, {8});
    // Refined columns are rebuilt from the chosen intervals.
    edit_selection(s, 0, [](interval_selection& x) { x.selected_X[0].clear(); });
    epi::choose_pairs(s, 0, {1, 3}, {8, 10});
    s.refine_pairs();
    EXPECT_EQ(pairs_of(s.get_selected_pairs(0)), (pair_list{{3, 10}}));
    expect_pair_columns(s, 0);
    Mat X;
    s.interval_X(0, 8, X);
    ASSERT_EQ(s.get_selection(0).selected_X.size(), 1u);
    EXPECT_EQ(s.get_selection(0).selected_X[0], X);
    EXPECT_EQ(s.get_selection(0).selected, (std::vector<int>{8}));
}

TEST_F(InteractionRefineTest, ASingleCandidateStaysWithoutATest) {
    auto pop = epistatic();
    mk_slct_I s(*pop);
    start_selector(s, 0);
    epi::blank_state(s);
    epi::choose_pairs(s, 0, {1}, {8});  // the null pair alone
    s.refine_pairs();
    EXPECT_EQ(pairs_of(s.get_selected_pairs(0)), (pair_list{{1, 8}}));
    expect_pair_columns(s, 0);
}

TEST_F(InteractionSelectionTest, ScanPairsGrowARectangleAroundEveryChosenPair) {
    // Two chromosomes of 6 markers 20 cM apart: candidate index 0 .. 4 =
    // intervals 1 .. 5, 5 .. 9 = intervals 7 .. 11. No line is within 10 cM
    // of another, so only the p-values make a rectangle grow.
    auto pop = map_of({6, 6}, 20, 2);
    mk_slct_I s(*pop);
    start_selector(s, 0);
    struct scan_case {
        const char* what;
        std::vector<std::array<int, 2>> peaks;  // cells (j, k) with F = 40, all others 0
        double flat = 0;                        // F of every other cell j < k
        pair_list chosen;
        pair_list expected;
    };
    const std::vector<scan_case> cases = {
        {"a sharp peak grows one line each way",
         {{1, 7}},
         0,
         {{2, 9}},
         {{1, 8}, {1, 9}, {1, 10}, {2, 8}, {2, 9}, {2, 10}, {3, 8}, {3, 9}, {3, 10}}},
        {"nothing grows below the first interval of a chromosome",
         {{0, 5}},
         0,
         {{1, 7}},
         {{1, 7}, {1, 8}, {2, 7}, {2, 8}}},
        {"flat surroundings grow the rectangle to the chromosome ends",
         {{1, 7}},
         40,
         {{2, 9}},
         {{1, 7},  {1, 8},  {1, 9}, {1, 10}, {1, 11}, {2, 7},  {2, 8}, {2, 9}, {2, 10},
          {2, 11}, {3, 7},  {3, 8}, {3, 9},  {3, 10}, {3, 11}, {4, 7}, {4, 8}, {4, 9},
          {4, 10}, {4, 11}, {5, 7}, {5, 8},  {5, 9},  {5, 10}, {5, 11}}},
        {"flat surroundings: columns stop at the last interval of a chromosome",
         {{0, 4}},
         40,
         {{1, 5}},
         {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 3}, {2, 4}, {2, 5}, {3, 4}, {3, 5}, {4, 5}}},
        {"flat surroundings: rows stop at the first interval of a chromosome",
         {{5, 8}},
         40,
         {{7, 10}},
         {{7, 8}, {7, 9}, {7, 10}, {7, 11}, {8, 9}, {8, 10}, {8, 11}, {9, 10}, {9, 11}, {10, 11}}},
        {"overlapping rectangles: sorted, each pair once",
         {{1, 7}, {3, 9}},
         0,
         {{4, 11}, {2, 9}},
         {{1, 8},
          {1, 9},
          {1, 10},
          {2, 8},
          {2, 9},
          {2, 10},
          {3, 8},
          {3, 9},
          {3, 10},
          {3, 11},
          {4, 10},
          {4, 11},
          {5, 10},
          {5, 11}}},
    };
    for (const scan_case& c : cases) {
        epi::blank_state(s);
        for (int t = 0; t < 2; ++t)
            edit_pair_selection(s, t, [](pair_selection& x) {
                x.df1 = 8;
                x.df2 = 100;
            });
        edit_pair_selection(s, 0, [&](pair_selection& x) {
            for (int j = 0; j < 10; ++j)
                for (int k = j + 1; k < 10; ++k) x.F.at(j, k) = c.flat;
            for (const auto& p : c.peaks) x.F.at(p[0], p[1]) = 40;
        });
        std::vector<int> first, second;
        for (const auto& p : c.chosen) {
            first.push_back(p.first);
            second.push_back(p.second);
        }
        epi::choose_pairs(s, 0, first, second);
        std::vector<std::array<std::vector<int>, 2>> out(3);  // former contents are replaced
        out[0][0] = {99};
        s.get_scan_pairs(out);
        ASSERT_EQ(out.size(), 2u) << c.what;
        EXPECT_EQ(pairs_of(out[0]), c.expected) << c.what;
        EXPECT_TRUE(out[1][0].empty() && out[1][1].empty()) << "a trait without chosen pairs, " << c.what;
    }
}

TEST_F(InteractionSelectionTest, ScanRectangleKeepsGrowingOverLinesWithin10cM) {
    // One chromosome of 8 markers 5 cM apart: intervals 1 .. 7 at candidate
    // indices 0 .. 6; the chosen pair (2, 6) sits at markers 5 and 25 cM.
    auto pop = map_of({8}, 5);
    mk_slct_I s(*pop);
    start_selector(s, 0);
    const pair_list region = scan_around_peak(s, 1, 5);
    // Rows reach marker 1 (0 cM, the chromosome start) and marker 4 (15 cM,
    // 10 cM away: that line is added and stops the growth); columns reach
    // marker 4 (15 cM) and marker 7 (30 cM, the last interval).
    const pair_list expected = {{1, 4}, {1, 5}, {1, 6}, {1, 7}, {2, 4}, {2, 5}, {2, 6}, {2, 7},
                                {3, 4}, {3, 5}, {3, 6}, {3, 7}, {4, 5}, {4, 6}, {4, 7}};
    EXPECT_EQ(region, expected);
}

// Columns three candidate intervals apart, on a map whose chromosomes are long
// enough for them: outside each other's neighbourhood either way round.
TEST_F(InteractionSelectionTest, ThreeColumnsApartIsOutsideTheNeighbourhood) {
    // Candidate index 0 .. 6 = intervals 1 .. 7, 7 .. 13 = intervals 9 .. 15.
    auto pop = map_of({8, 8}, 10);
    mk_slct_I s(*pop);
    start_selector(s, 0);
    struct cell {
        int j, k;
        double F;
    };
    const std::vector<std::vector<cell>> cases = {{{0, 8, 10}, {0, 11, 12}}, {{0, 8, 12}, {0, 11, 10}}};
    for (const std::vector<cell>& cells : cases) {
        epi::blank_state(s);
        edit_pair_selection(s, 0, [&](pair_selection& x) {
            for (const cell& e : cells) x.F.at(e.j, e.k) = e.F;
            x.critical.F = 5.0;
        });
        s.pick_pairs();
        EXPECT_EQ(pairs_of(s.get_selected_pairs(0)), (pair_list{{1, 10}, {1, 13}})) << cells[0].F;
    }
}

// Every direction of the rectangle stops at the first line 10 cM or more from
// the chosen pair's marker, away from every chromosome end.
TEST_F(InteractionSelectionTest, ScanRectangleStopsAtTheFirstLine10cMAwayInEveryDirection) {
    // One chromosome of 14 markers 5 cM apart: intervals 1 .. 13 at candidate
    // indices 0 .. 12; the chosen pair (5, 10) sits at markers 20 and 45 cM.
    auto pop = map_of({14}, 5);
    mk_slct_I s(*pop);
    start_selector(s, 0);
    const pair_list region = scan_around_peak(s, 4, 9);
    // Rows: markers 15 cM (kept growing) and 10 cM (the stop) below, 25 and
    // 30 cM above: intervals 3 .. 7. Columns likewise: intervals 8 .. 12.
    pair_list expected;
    for (int r = 3; r <= 7; ++r)
        for (int c = 8; c <= 12; ++c) expected.emplace_back(r, c);
    EXPECT_EQ(region, expected);
}

TEST_F(InteractionSelectionTest, PairCofactorsLeaveOutPairsNearTheTestedPairInBothDimensions) {
    auto pop = small_map();
    mk_slct_I s(*pop);
    start_selector(s, 0);
    epi::blank_state(s);
    Mat out = {{1.0}};
    EXPECT_FALSE(s.get_pair_cofactors(0, 2, 9, out)) << "no chosen pair";
    EXPECT_TRUE(out.empty());

    // Chosen pairs (2, 9), (1, 6), (3, 10); intervals 1 2 3 4 | 6 | 8 9 10, 10 cM apart.
    epi::choose_pairs(s, 0, {2, 1, 3}, {9, 6, 10});
    struct cofactor_case {
        const char* what;
        int g1, g2;
        double window;
        std::vector<int> expected;  // positions in the chosen list, in order
    };
    const std::vector<cofactor_case> cases = {
        {"window 0: sharing a marker in both dimensions", 2, 9, 0.0, {1}},
        {"window 0: sharing a marker in one dimension only", 1, 9, 0.0, {1, 2}},
        {"10 cM away is not inside a window of 10", 1, 9, 10.0, {1, 2}},
        {"inside the window in both dimensions", 1, 9, 10.5, {1}},
        {"inside the window in the first dimension only", 3, 8, 10.0, {1, 2}},
        {"another chromosome in the second dimension always stays", 1, 6, 50.0, {0, 2}},
        {"10 cM away on the left is not inside a window of 10", 4, 10, 10.0, {0, 1}},
        {"inside the window in both dimensions, on the left", 4, 10, 10.5, {1}},
    };
    for (const cofactor_case& c : cases) {
        selection_options o;
        o.test_window = c.window;
        s.set_options(o);
        EXPECT_TRUE(s.get_pair_cofactors(0, c.g1, c.g2, out)) << c.what;
        Mat expected;
        for (int i : c.expected)
            expected.insert(expected.end(), s.get_pair_selection(0).selected_X[i].begin(),
                            s.get_pair_selection(0).selected_X[i].end());
        EXPECT_EQ(out, expected) << c.what;
    }

    selection_options no_window;
    no_window.test_window = 0;
    s.set_options(no_window);
    epi::choose_pairs(s, 0, {2}, {9});
    EXPECT_TRUE(s.get_pair_cofactors(0, 2, 9, out)) << "every pair left out";
    EXPECT_TRUE(out.empty());
}

TEST_F(InteractionSelectionTest, ResultBlockLayout) {
    auto pop = map_of({3, 3}, 10);  // intervals 1 2 | 4 5
    mk_slct_I s(*pop);
    start_selector(s, 0);
    epi::blank_state(s);
    edit_selection(s, 0, [](interval_selection& x) {
        x.F = {1, 2.5, 9.126, 3};
        x.critical.F = 4.5678;
    });
    epi::choose(s, 0, {4});
    edit_pair_selection(s, 0, [](pair_selection& x) {
        x.critical.F = 7.254;
        x.F.at(0, 2) = 12.346;
        x.F.at(0, 3) = 3;
        x.F.at(1, 2) = 0.004;
        x.F.at(1, 3) = 8.1;
    });
    epi::choose_pairs(s, 0, {1}, {4});
    std::ostringstream os;
    s.output(0, os, 2);
    EXPECT_EQ(os.str(),
              "_selected_interval 4 \n"
              "_plot_interval\n"
              "_critical_value 4.57\n"
              "_interval 1 2 4 5 ;\n"
              "1.00 2.50 9.13 3.00 ;\n"
              "\n"
              "_plot_interval_interaction\n"
              "_critical_value_2D: 7.25\n"
              "interval_i: 1\t;\n"
              "interval_j: 4\t;\n"
              "0.00\t0.00\t12.35\t3.00\t;\n"
              "0.00\t0.00\t0.00\t8.10\t;\n"
              "0.00\t0.00\t0.00\t0.00\t;\n"
              "0.00\t0.00\t0.00\t0.00\t;\n"
              "\n");

    epi::choose_pairs(s, 0, {}, {});
    std::ostringstream none;
    s.output(0, none, 2);
    EXPECT_NE(none.str().find("\n_critical_value_2D: 7.25\ninterval_i: ;\ninterval_j: ;\n0.00\t"), std::string::npos)
        << "no chosen pair: the list lines hold only the label and ';'";
}

TEST_F(InteractionSelectionTest, ResultBlockListsTheChosenPairsTabSeparated) {
    auto pop = map_of({6, 8, 8}, 10);  // intervals 1-5 | 7-13 | 15-21
    mk_slct_I s(*pop);
    start_selector(s, 0);
    epi::blank_state(s);
    epi::choose_pairs(s, 0, {3, 5}, {12, 20});
    std::ostringstream os;
    s.output(0, os, 2);
    EXPECT_NE(os.str().find("\ninterval_i: 3\t5\t;\ninterval_j: 12\t20\t;\n"), std::string::npos) << os.str();
}

TEST_F(InteractionSelectionTest, WithoutTheTwoDimensionalScanOnlyTheSelectionBlockIsWritten) {
    auto pop = map_of({3, 3}, 10);
    mk_slct_I s(*pop);
    start_selector(s, 0);
    epi::blank_state(s);
    edit_selection(s, 0, [](interval_selection& x) {
        x.F = {1, 2, 3, 4};
        x.critical.F = 2.5;
    });
    epi::choose(s, 0, {2});
    std::ostringstream base;
    s.mk_slct::output(0, base, 2);

    selection_options without_2d;
    without_2d.scan_2d = false;
    s.set_options(without_2d);
    std::ostringstream os;
    s.output(0, os, 2);
    EXPECT_EQ(os.str(), base.str());

    // The same when the pair selection never ran at all, the 2D scan on.
    mk_slct_I fresh(*pop);
    start_selector(fresh, 0, selection_options{});
    ASSERT_TRUE(fresh.get_options().scan_2d);
    edit_selection(fresh, 0, [](interval_selection& x) {
        x.F = {1, 2, 3, 4};
        x.critical.F = 2.5;
        x.selected = {2};
    });
    std::ostringstream untouched;
    fresh.output(0, untouched, 2);
    EXPECT_EQ(untouched.str(), base.str());
}

// The interaction block is written once the pair tests, their critical value
// and the choice have all run, and the pair selection carries that with it:
// placed in another selector it writes the same block.
TEST_F(InteractionSelectionTest, TheInteractionBlockWaitsForEveryPairStepAndTravelsWithTheSelection) {
    auto pop = map_of({3, 3}, 10);  // intervals 1 2 | 4 5: six pairs
    mk_slct_I s(*pop);
    start_selector(s, 0);
    const auto block = [](const mk_slct_I& x) {
        std::ostringstream os;
        x.output(0, os, 2);
        return os.str().find("_plot_interval_interaction") != std::string::npos;
    };
    const std::function<void()> steps[] = {[&] { s.test_pairs(); }, [&] { s.set_pair_threshold(); },
                                           [&] { s.pick_pairs(); }};
    for (const auto& step : steps) {
        EXPECT_FALSE(block(s));
        step();
    }
    const pair_selection& done = s.get_pair_selection(0);
    EXPECT_TRUE(done.tested && done.thresholded && done.picked);
    EXPECT_TRUE(block(s));

    mk_slct_I other(*pop);
    start_selector(other, 0);
    other.set_selection(0, s.get_selection(0));
    other.set_pair_selection(0, s.get_pair_selection(0));
    std::ostringstream a, b;
    s.output(0, a, 2);
    other.output(0, b, 2);
    EXPECT_EQ(a.str(), b.str());

    // A new pair scan starts every trait afresh: the critical value and the
    // choice have to run again before the block is written.
    s.test_pairs();
    EXPECT_FALSE(s.get_pair_selection(0).thresholded || s.get_pair_selection(0).picked);
    EXPECT_FALSE(block(s));
}

TEST_F(InteractionSelectionTest, ASimulatedAdditiveByAdditivePairIsFound) {
    // Maternal additive-by-additive epistasis between marker 3 (chromosome 0)
    // and marker 16 (chromosome 2, position 3), no single-locus effects: the
    // pair lies in intervals 2 or 3 by 15 or 16.
    sim::design d;
    d.markers = {6, 6, 6};
    d.observations = 300;
    d.lines = 60;
    auto pop = epi::load_epistatic(d, {{0, 2, 2, 3, 1.2, 0.0, 0.0, 0.0}}, hv_test::scratch_dir().string());
    for (int P : {0, 100}) {
        mk_slct_I s(*pop);
        start_selector(s, P);
        s.test_intervals();
        s.set_threshold();
        s.pick_candidates();
        s.refine();
        s.select_interaction();

        const pair_list chosen = pairs_of(s.get_selected_pairs(0));
        const auto is_true_pair = [](const std::pair<int, int>& p) {
            return (p.first == 2 || p.first == 3) && (p.second == 15 || p.second == 16);
        };
        ASSERT_EQ(std::count_if(chosen.begin(), chosen.end(), is_true_pair), 1) << "P = " << P;
        const auto found = *std::find_if(chosen.begin(), chosen.end(), is_true_pair);
        for (const auto& p : chosen)
            if (!is_true_pair(p)) ADD_FAILURE() << "null pair (" << p.first << ", " << p.second << "), P = " << P;

        // Its scan region covers the pair and its cofactors leave it out.
        std::vector<std::array<std::vector<int>, 2>> scan;
        s.get_scan_pairs(scan);
        const pair_list region = pairs_of(scan[0]);
        EXPECT_NE(std::find(region.begin(), region.end(), found), region.end()) << "P = " << P;
        EXPECT_TRUE(std::is_sorted(region.begin(), region.end()));
        Mat cofactors;
        EXPECT_TRUE(s.get_pair_cofactors(0, found.first, found.second, cofactors));
        EXPECT_TRUE(cofactors.empty());
        Mat far;
        EXPECT_TRUE(s.get_pair_cofactors(0, 8, 10, far));
        EXPECT_EQ(far.size(), 8u) << "the chosen pair is a cofactor of a pair elsewhere";
    }
}

}  // namespace

// Candidate marker interval selection: interval columns and tests, critical
// values, the choice of local maxima, stepwise thinning, cofactors of a tested
// interval and the result block.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <sstream>

#include "numeric/f_dist.h"
#include "selection/mk_slct.h"
#include "tests/support/reference_linalg.h"
#include "tests/selection/edit_selection.h"
#include "tests/selection/sim_population.h"
#include "tests/support/scratch.h"
#include "tests/selection/selector_start.h"

namespace {

// Checks the marker interval selector on populations simulated with a known map and, where needed,
// known QTL. A test loads a population, starts a selector with a permutation count and then either
// runs the steps in order (interval tests, threshold, candidate choice, refinement) or overwrites
// the stored selection of trait 0 so that one step can be checked on hand-picked numbers. Expected
// F values come from a reference least squares fit. F vectors run parallel to get_intervals(),
// while chosen lists hold interval numbers counted from 1.
class SelectionTest : public ::testing::Test {
protected:
    // Chromosomes of 5, 2 and 4 markers 10 cM apart: intervals 1 2 3 4 | 6 | 8 9 10.
    std::unique_ptr<data> small_map(int observations = 60) {
        // Markers are numbered 1-5, 6-7 and 8-11 across the chromosomes, and an interval carries
        // the number of its left marker, so 5, 7 and 11 name no interval.
        sim::design d;
        d.markers = {5, 2, 4};
        d.observations = observations;
        d.lines = 20;
        return sim::load(d, hv_test::scratch_dir().string());
    }

    // Sets one trait's profile and threshold and runs the candidate choice.
    static std::vector<int> pick(mk_slct& s, const Vec& F, double threshold) {
        // Writing F and the critical value directly lets pick_candidates run without
        // test_intervals or set_threshold before it. F needs one value per interval, 8 on the
        // small map.
        edit_selection(s, 0, [&](interval_selection& x) {
            x.F = F;
            x.critical.F = threshold;
        });
        s.pick_candidates();
        return s.get_selection(0).selected;
    }

    // The p-values of trait 0 with 8 and 50 degrees of freedom.
    static void set_p_values(mk_slct& s, const Vec& p) {
        // The degrees of freedom go in with the p-values because set_threshold also yields an F
        // threshold, and a probability maps to an F only for given degrees of freedom.
        edit_selection(s, 0, [&](interval_selection& x) {
            x.p = p;
            x.df1 = 8;
            x.df2 = 50;
        });
    }

    static void choose(mk_slct& s, const std::vector<int>& chosen) {
        edit_selection(s, 0, [&](interval_selection& x) {
            x.selected = chosen;
            // selected_X runs parallel to selected: entry i holds the columns of interval
            // chosen[i]. Both must change together, and the list is sized first because interval_X
            // fills an existing matrix.
            x.selected_X.assign(chosen.size(), Mat());
            for (std::size_t i = 0; i < chosen.size(); ++i) s.interval_X(0, chosen[i], x.selected_X[i]);
        });
    }
};

TEST_F(SelectionTest, IntervalsSkipTheLastMarkerOfEveryChromosome) {
    auto pop = small_map();
    mk_slct s(*pop);
    start_selector(s, 0);
    EXPECT_EQ(s.get_intervals(), (std::vector<int>{1, 2, 3, 4, 6, 8, 9, 10}));
    EXPECT_EQ(s.get_interval_num(), 8);
}

TEST_F(SelectionTest, IntervalColumnsAreTheFlankingMarkerCoefficientsInOrder) {
    auto pop = small_map();
    mk_slct s(*pop);
    start_selector(s, 0);
    std::vector<Mat> a, d;
    pop->marker_coeff_a(0, a);
    pop->marker_coeff_d(0, d);
    Mat X;
    s.interval_X(0, 9, X);  // markers 9 and 10 (entries 8 and 9)
    // Two flanking markers with two a and two d columns each give 8 columns: all a before all d,
    // and the left marker before the right within each.
    ASSERT_EQ(X.size(), 8u);
    const Mat expected = {a[8][0], a[8][1], a[9][0], a[9][1], d[8][0], d[8][1], d[9][0], d[9][1]};
    EXPECT_EQ(X, expected);
}

TEST_F(SelectionTest, IntervalFWithoutPermutationIsTheNestedLeastSquaresF) {
    // With 0 the data have no replication column; with 3 the 120 records are 40 crosses seen three
    // times, and indicators join the background.
    for (int replications : {0, 3}) {
        SCOPED_TRACE("replications " + std::to_string(replications));
        sim::design d;
        d.markers = {4, 4};
        d.observations = 120;
        d.replications = replications;
        d.qtls = {{0, 1, 1.0, 0.8, 0.5, 0.3}};
        auto pop = sim::load(d, hv_test::scratch_dir().string());
        mk_slct s(*pop);
        start_selector(s, 0);
        s.test_intervals();
        // The background: the mean, and the replication indicators when there are several.
        Mat base = s.get_background(0).X_mean;
        base.insert(base.end(), s.get_background(0).U_rep.begin(), s.get_background(0).U_rep.end());
        EXPECT_EQ(base.size(), replications > 1 ? 4u : 1u);
        const std::vector<int>& intervals = s.get_intervals();
        ASSERT_EQ(s.get_interval_F(0).size(), intervals.size());
        for (std::size_t k = 0; k < intervals.size(); ++k) {
            Mat X;
            s.interval_X(0, intervals[k], X);
            Mat full = base;
            full.insert(full.end(), X.begin(), X.end());
            // Ranks replace column counts because the mean and a full set of replication
            // indicators are linearly dependent: 4 base columns have rank 3. The numerator degrees
            // of freedom are the rank the interval adds, the denominator 120 minus the full rank.
            const int rank = test_la::least_squares(full, s.get_background(0).y).rank;
            const int base_rank = test_la::least_squares(base, s.get_background(0).y).rank;
            const double expected = test_la::nested_F(base, X, s.get_background(0).y);
            EXPECT_NEAR(s.get_interval_F(0)[k], expected, 1e-8 * expected) << "interval " << intervals[k];
            // The probability is recomputed from the selector's own F, not from the reference, so
            // the rounding allowed in F does not loosen the 1e-12 bound.
            EXPECT_NEAR(s.get_selection(0).p[k], StatFunc::FProb(rank - base_rank, 120 - rank, s.get_interval_F(0)[k]),
                        1e-12)
                << "interval " << intervals[k];
            if (k + 1 == intervals.size()) {  // the degrees of freedom of the last test remain
                EXPECT_EQ(s.get_selection(0).df1, rank - base_rank);
                EXPECT_EQ(s.get_selection(0).df2, 120 - rank);
            }
        }
    }
}

TEST_F(SelectionTest, IntervalFWithPermutationIsTheFOfTheResidualAgainstNoBase) {
    sim::design d;
    d.markers = {4, 4};
    d.observations = 120;
    d.qtls = {{1, 2, 1.0, 0.0, 0.0, 0.0}};
    auto pop = sim::load(d, hv_test::scratch_dir().string());
    mk_slct s(*pop);
    start_selector(s, 100);
    s.test_intervals();
    // The reference takes the mean out of the trait first and then fits the interval columns to
    // this residual with an empty base.
    const Vec e = test_la::residual(s.get_background(0).X_mean, s.get_background(0).y);
    const std::vector<int>& intervals = s.get_intervals();
    for (std::size_t k = 0; k < intervals.size(); ++k) {
        Mat X;
        s.interval_X(0, intervals[k], X);
        const double expected = test_la::nested_F({}, X, e);
        EXPECT_NEAR(s.get_interval_F(0)[k], expected, 1e-8 * expected) << "interval " << intervals[k];
    }
    ASSERT_EQ(s.get_selection(0).perm_max.size(), 100u);
    // Every permutation maximum is at least the permuted F of some interval,
    // so none is zero, and the observed maximum of a real QTL is far above
    // most of them.
    for (double m : s.get_selection(0).perm_max) EXPECT_GT(m, 0);
    const double observed = *std::max_element(s.get_interval_F(0).begin(), s.get_interval_F(0).end());
    EXPECT_GT(observed, *std::min_element(s.get_selection(0).perm_max.begin(), s.get_selection(0).perm_max.end()));
    // The 8 interval columns take 8 degrees of freedom and leave 112 of the 120 records. The mean
    // removed beforehand is not counted; a nested test with the mean as base would leave 111.
    EXPECT_EQ(s.get_selection(0).df1, 8);
    EXPECT_EQ(s.get_selection(0).df2, 120 - 8);
}

TEST_F(SelectionTest, PermutationThresholdIsTheMeanOfThe950thAnd951stMaxima) {
    auto pop = small_map();
    mk_slct s(*pop);
    start_selector(s, 1000);
    Vec maxima(1000);
    std::iota(maxima.begin(), maxima.end(), 1.0);  // 1 .. 1000
    std::reverse(maxima.begin(), maxima.end());
    // The list now runs from 663 down to 1 and then from 1000 down to 664, so the threshold comes
    // out right only if set_threshold orders the maxima itself.
    std::rotate(maxima.begin(), maxima.begin() + 337, maxima.end());
    edit_selection(s, 0, [&](interval_selection& x) {
        x.perm_max = maxima;
        x.df1 = 8;
        x.df2 = 50;
    });
    s.set_threshold();
    // Once sorted, position i holds the value i, so the two maxima are 950 and 951 and their mean
    // is 950.5.
    EXPECT_DOUBLE_EQ(s.get_F_threshold(0), 950.5);
    EXPECT_DOUBLE_EQ(s.get_p_threshold(0), StatFunc::FProb(8, 50, 950.5));
    // The stored maxima themselves get sorted, so after set_threshold their order no longer tells
    // which permutation gave which value.
    EXPECT_TRUE(std::is_sorted(s.get_selection(0).perm_max.begin(), s.get_selection(0).perm_max.end()));
}

TEST_F(SelectionTest, WithoutPermutationTheThresholdComesFromTheFalseDiscoveryRule) {
    auto pop = small_map();
    mk_slct s(*pop);
    start_selector(s, 0);
    // Sorted p-values 0.001, 0.004, 0.3, 0.5 against the lines 0.05 k / 4:
    // the first crossing is at k = 2 (0.004 <= 0.025 < 0.3).
    set_p_values(s, {0.5, 0.004, 0.3, 0.001});
    // k = 1 is no crossing, because its line of 0.0125 lies above the next p-value, 0.004, as
    // well. The divisor is the 4 p-values supplied, not the 8 intervals of the map.
    s.set_threshold();
    // The threshold is the height of the line at the crossing, 0.05 * 2 / 4, not the p-value 0.004
    // below it.
    EXPECT_DOUBLE_EQ(s.get_p_threshold(0), 0.025);
    EXPECT_NEAR(StatFunc::FProb(8, 50, s.get_F_threshold(0)), 0.025, 1e-7);
}

TEST_F(SelectionTest, TheLevelAndTheWindowHandedToInitAreTheOnesTheStepsUse) {
    auto pop = small_map();
    mk_slct s(*pop);
    selection_options o;
    o.SL_marker = 0.01;
    o.test_window = 10.5;
    // start_selector replaces only the thresholds member of the options, so the level and window
    // set above reach init unchanged.
    start_selector(s, 0, o);
    // Sorted p-values 0.001, 0.004, 0.3, 0.5 against the lines 0.01 k / 4:
    // the first crossing is at k = 1 (0.001 <= 0.0025 < 0.004), where the
    // default level crosses only at k = 2.
    set_p_values(s, {0.5, 0.004, 0.3, 0.001});
    s.set_threshold();
    EXPECT_DOUBLE_EQ(s.get_p_threshold(0), 0.0025);
    // Interval 10 is 10 cM from interval 8: inside a window of 10.5, so it
    // is no cofactor there; interval 1 on another chromosome is.
    choose(s, {1, 10});
    Mat out, expected;
    EXPECT_TRUE(s.get_cofactors(8, 0, out));
    s.interval_X(0, 1, expected);
    EXPECT_EQ(out, expected);
}

TEST_F(SelectionTest, CandidatesAreLocalMaximaWithinTheirChromosome) {
    auto pop = small_map();
    mk_slct s(*pop);
    start_selector(s, 0);
    // Candidate index:          0  1  2  3 | 4 | 5  6  7   (intervals 1 2 3 4 | 6 | 8 9 10)
    struct pick_case {
        const char* what;
        Vec F;
        std::vector<int> expected;
    };
    // An interval is chosen when its F reaches the critical value and no interval up to two places
    // away on its chromosome has a larger one. In {10, 1, 12, ...} the 12 rules out interval 1;
    // one place further right it no longer does, and both 1 and 4 are chosen. Interval 6 is alone
    // on its chromosome, so its F of 6 passes between 20 and 30.
    const std::vector<pick_case> cases = {
        {"nothing reaches the critical F", {1, 2, 3, 4, 1, 2, 3, 4.9}, {}},
        {"equal neighbours are both chosen", {1, 9, 9, 1, 1, 1, 1, 1}, {2, 3}},
        {"an F equal to the critical value passes", {5, 1, 1, 1, 1, 1, 1, 1}, {1}},
        {"a larger F two intervals away wins", {10, 1, 12, 1, 1, 1, 1, 1}, {3}},
        {"a larger F two intervals away on the left wins", {12, 1, 10, 1, 1, 1, 1, 1}, {1}},
        {"three intervals away is outside the neighbourhood", {10, 1, 1, 12, 1, 1, 1, 1}, {1, 4}},
        {"three intervals away on the left is outside the neighbourhood", {12, 1, 1, 10, 1, 1, 1, 1}, {1, 4}},
        {"neighbourhoods stop at chromosome ends", {1, 1, 1, 20, 6, 30, 1, 1}, {4, 6, 8}},
        {"neighbourhoods stop at chromosome ends on the left", {1, 1, 1, 30, 6, 20, 1, 1}, {4, 6, 8}},
        {"the last interval of a chromosome looks only left", {1, 1, 1, 1, 1, 1, 7, 8}, {10}},
        {"the first interval of a chromosome looks only right", {8, 7, 1, 1, 1, 1, 1, 1}, {1}},
    };
    for (const pick_case& c : cases) {
        // One selector serves all the cases, so each pick has to replace the list and the columns
        // left by the case before.
        EXPECT_EQ(pick(s, c.F, 5.0), c.expected) << c.what;
        ASSERT_EQ(s.get_selection(0).selected_X.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            Mat X;
            s.interval_X(0, c.expected[i], X);
            EXPECT_EQ(s.get_selection(0).selected_X[i], X) << c.what;
        }
    }
}

TEST_F(SelectionTest, NothingChosenLeavesRefineAndCofactorsEmpty) {
    auto pop = small_map();
    mk_slct s(*pop);
    start_selector(s, 0);
    pick(s, {1, 1, 1, 1, 1, 1, 1, 1}, 5.0);
    // No F of 1 reaches the critical value 5, so refine starts from an empty list here and must
    // leave it empty.
    s.refine();
    EXPECT_TRUE(s.get_selected(0).empty());
    // The matrix starts with a column in it, to show that get_cofactors clears the caller's output
    // even when it returns false.
    Mat out = {{1.0}};
    EXPECT_FALSE(s.get_cofactors(8, 0, out));
    EXPECT_TRUE(out.empty());
    std::ostringstream os;
    s.output(0, os, 2);
    // These 20 characters are the whole first line: the label, its trailing space and the line
    // end, with no interval number between.
    EXPECT_EQ(os.str().substr(0, 20), "_selected_interval \n");
}

TEST_F(SelectionTest, CofactorsRespectTheTestWindowAndSharedMarkers) {
    auto pop = small_map();
    mk_slct s(*pop);
    start_selector(s, 0);
    struct cofactor_case {
        const char* what;
        int tested;
        std::vector<int> chosen;
        double window;
        std::vector<int> expected;  // chosen intervals whose columns are handed out
    };
    // Interval 10 lies 10, 20, 20 and 30 cM from the flanking markers of 8.
    const std::vector<cofactor_case> cases = {
        {"far enough on the same chromosome", 8, {10}, 10.0, {10}},
        {"inside the window", 8, {10}, 10.5, {}},
        {"far enough on the left", 10, {8}, 10.0, {8}},
        {"inside the window on the left", 10, {8}, 10.5, {}},
        {"sharing a marker, window 0", 8, {9}, 0.0, {}},
        {"sharing a marker on the left, window 0", 9, {8}, 0.0, {}},
        {"the tested interval itself, window 0", 8, {8}, 0.0, {}},
        {"another chromosome, wide window", 8, {1, 6}, 50.0, {1, 6}},
        {"order of the chosen list is kept", 1, {3, 4, 6, 10}, 10.0, {3, 4, 6, 10}},
        {"mixed", 2, {1, 4, 6}, 10.0, {4, 6}},
    };
    for (const cofactor_case& c : cases) {
        selection_options o;
        o.test_window = c.window;
        // The window is changed on a selector already started; the next get_cofactors call must
        // follow it without another init.
        s.set_options(o);
        choose(s, c.chosen);
        Mat out;
        // True means that the trait has chosen intervals, not that columns were handed out: it is
        // expected even where the window leaves the output empty.
        EXPECT_TRUE(s.get_cofactors(c.tested, 0, out)) << c.what;
        Mat expected;
        for (int g : c.expected) {
            Mat X;
            s.interval_X(0, g, X);
            expected.insert(expected.end(), X.begin(), X.end());
        }
        EXPECT_EQ(out, expected) << c.what;
    }
}

TEST_F(SelectionTest, RefineKeepsTheRealQtlIntervalAndDropsANullOne) {
    sim::design d;
    d.markers = {6, 6};
    d.observations = 200;
    d.qtls = {{0, 2, 1.2, 0.8, 0.0, 0.0}};
    auto pop = sim::load(d, hv_test::scratch_dir().string());
    mk_slct s(*pop);
    start_selector(s, 0);
    choose(s, {2, 8});  // interval 2 flanks the QTL marker; 8 is on the other chromosome
    // refine works here from the hand-set list and its columns; neither test_intervals nor
    // set_threshold has run.
    s.refine();
    EXPECT_EQ(s.get_selected(0), (std::vector<int>{2}));
    // The columns must shrink with the list: those of interval 8 go, and entry 0 still belongs to
    // interval 2.
    ASSERT_EQ(s.get_selection(0).selected_X.size(), 1u);
    Mat X;
    s.interval_X(0, 2, X);
    EXPECT_EQ(s.get_selection(0).selected_X[0], X);
}

TEST_F(SelectionTest, SelectionFindsLargeQtlAtTheirIntervals) {
    sim::design d;
    d.markers = {8, 8, 8};
    d.observations = 300;
    d.lines = 60;
    // Markers at positions 3 (global 4) on chromosome 0 and 5 (global 22) on chromosome 2.
    d.qtls = {{0, 3, 1.5, 1.0, 0.0, 0.0}, {2, 5, 0.0, 1.5, 0.8, 0.0}};
    auto pop = sim::load(d, hv_test::scratch_dir().string());
    // 0 takes the false discovery rate and 200 the permutation threshold, each with a new selector
    // on the same population.
    for (int P : {0, 200}) {
        mk_slct s(*pop);
        start_selector(s, P);
        // The order matters: the tests supply the F values and what the threshold is derived from,
        // the candidate choice compares F with that threshold, and refine thins the chosen list.
        s.test_intervals();
        s.set_threshold();
        s.pick_candidates();
        s.refine();
        const std::vector<int>& chosen = s.get_selected(0);
        // The intervals that carry a QTL marker: 3 or 4 on chromosome 0, 21 or 22 on chromosome 2.
        const auto has = [&](int g) { return std::find(chosen.begin(), chosen.end(), g) != chosen.end(); };
        EXPECT_TRUE(has(3) || has(4)) << "P = " << P;
        EXPECT_TRUE(has(21) || has(22)) << "P = " << P;
        // Intervals 9 to 15 lie between markers 9 to 16 of the middle chromosome, which carries no
        // QTL.
        for (int g : chosen) EXPECT_FALSE(g >= 9 && g <= 15) << "null chromosome chosen, P = " << P;
        EXPECT_TRUE(std::is_sorted(chosen.begin(), chosen.end()));
    }
}

TEST_F(SelectionTest, OutputBlockLayout) {
    auto pop = small_map();
    mk_slct s(*pop);
    start_selector(s, 0);
    edit_selection(s, 0, [](interval_selection& x) {
        // Some values show the rounding to two decimals: 9.126 prints as 9.13, 0.004 as 0.00 and
        // the critical 4.5678 as 4.57.
        x.F = {1, 2.5, 9.126, 3, 0.004, 11, 2, 1.5};
        x.critical.F = 4.5678;
    });
    choose(s, {3, 8});
    std::ostringstream os;
    s.output(0, os, 2);
    EXPECT_EQ(os.str(),
              "_selected_interval 3 8 \n"
              "_plot_interval\n"
              "_critical_value 4.57\n"
              "_interval 1 2 3 4 6 8 9 10 ;\n"
              "1.00 2.50 9.13 3.00 0.00 11.00 2.00 1.50 ;\n"
              "\n");
    // output leaves the stream fixed, left-aligned and at the precision passed in, so whatever the
    // caller prints next inherits these settings.
    EXPECT_TRUE(os.flags() & std::ios::fixed);
    EXPECT_TRUE(os.flags() & std::ios::left);
    EXPECT_EQ(os.precision(), 2);
}

}  // namespace

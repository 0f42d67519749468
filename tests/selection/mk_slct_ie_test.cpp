// Interaction selection with environment interactions: interaction columns
// crossed with the environments, the column kind given at construction
// reaching the interval and pair columns, the pair F on the crossed columns,
// and a pair whose effect changes sign between environments.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "selection/mk_slct_i.h"
#include "tests/selection/env_population.h"
#include "tests/selection/epi_fixture.h"
#include "tests/support/reference_linalg.h"
#include "tests/support/scratch.h"
#include "tests/selection/selector_start.h"

namespace {

using pair_list = std::vector<std::pair<int, int>>;

// Turns the two parallel lists of a trait, first intervals and second intervals, into one list of
// pairs that can be compared and searched. The loop runs over the first list, so the second must
// be at least as long.
pair_list pairs_of(const std::array<std::vector<int>, 2>& lists) {
    pair_list out;
    for (std::size_t i = 0; i < lists[0].size(); ++i) out.emplace_back(lists[0][i], lists[1][i]);
    return out;
}

class EnvInteractionSelectionTest : public ::testing::Test {
protected:
    // Two chromosomes of 5 markers: intervals 1 .. 4 and 6 .. 9.
    static std::unique_ptr<data> three_environments() {
        // The environment names are listed out of alphabetical order, so listing order and sorted
        // order can be told apart.
        envsim::design d;
        d.markers = {5, 5};
        d.crosses = 50;
        d.envs = {"Y2", "Y1", "Y3"};
        d.env_effect = {0.0, 1.0, -0.5};
        return envsim::load(d, hv_test::scratch_dir().string());
    }
};

TEST_F(EnvInteractionSelectionTest, InteractionColumnsAreThePairProductsCrossedWithTheEnvironments) {
    auto pop = three_environments();
    mk_slct_I s(*pop, mk_slct::columns::by_environment);
    start_selector(s, 0);
    std::vector<Mat> a;
    // Entries of a count markers from 0 across both chromosomes, and an interval bears the 1-based
    // number of its left marker. Interval 7 therefore uses entries 6 and 7, and there is no
    // interval 5, since marker 5 ends the first chromosome.
    pop->marker_coeff_a(0, a);
    // Interval 2 (markers 2, 3: entries 1, 2) with interval 7 (markers 7, 8: entries 6, 7).
    const Vec &AmL1 = a[1][0], &AeL1 = a[1][1], &AmR1 = a[2][0], &AeR1 = a[2][1];
    const Vec &AmL2 = a[6][0], &AeL2 = a[6][1], &AmR2 = a[7][0], &AeR2 = a[7][1];
    // The order of this table is part of what is tested: for each of the four effect kinds, the
    // product of the left markers comes first, then that of the right markers.
    const std::vector<std::pair<const Vec*, const Vec*>> factors = {{&AmL2, &AmL1}, {&AmR2, &AmR1}, {&AeL2, &AeL1},
                                                                    {&AeR2, &AeR1}, {&AeL2, &AmL1}, {&AeR2, &AmR1},
                                                                    {&AmL2, &AeL1}, {&AmR2, &AeR1}};
    Mat products;
    for (const auto& [x, z] : factors) {
        Vec v(x->size());
        for (std::size_t i = 0; i < v.size(); ++i) v[i] = (*x)[i] * (*z)[i];
        products.push_back(v);
    }
    const Mat env = envsim::env_indicators(*pop, 0);
    ASSERT_EQ(env.size(), 3u);
    // X starts with a stray column, which must be gone after the call: 8 products times 3
    // environments leave exactly 24 columns.
    Mat X = {{1.0}};
    s.interaction_X(0, 2, 7, X);
    EXPECT_EQ(X.size(), 24u);
    // An exact comparison of whole matrices, so a change in column order fails just as a wrong
    // value does.
    EXPECT_EQ(X, envsim::cross_by_hand(products, env));

    // The single-interval columns are the crossed ones of the environment selector.
    Mat interval;
    s.interval_X(0, 2, interval);
    EXPECT_EQ(interval.size(), 24u);
}

TEST_F(EnvInteractionSelectionTest, ColumnKindGivenAtConstructionReachesIntervalAndPairColumns) {
    auto pop = three_environments();
    const struct {
        mk_slct::columns kind;
        int levels;
    } cases[] = {{mk_slct::columns::plain, 1}, {mk_slct::columns::by_environment, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE("levels " + std::to_string(c.levels));
        // The object is held through its base class, so the kind has to reach the base part by way
        // of the derived constructor for the interval columns below to be crossed.
        std::unique_ptr<mk_slct> owner = std::make_unique<mk_slct_I>(*pop, c.kind);
        start_selector(*owner, 0);
        EXPECT_EQ(owner->get_column_kind(), c.kind);
        Mat interval;
        owner->interval_X(0, 6, interval);  // through the base
        EXPECT_EQ(interval.size(), 8u * c.levels);
        // A selector without pair selection gives the reference columns, built with the same kind.
        mk_slct interval_only(*pop, c.kind);
        start_selector(interval_only, 0);
        Mat expected;
        interval_only.interval_X(0, 6, expected);
        EXPECT_EQ(interval, expected);
        // The pair columns of the same object follow the same kind.
        const mk_slct_I& pairs = dynamic_cast<const mk_slct_I&>(*owner);
        EXPECT_EQ(pairs.pair_levels(0), c.levels);
        Mat X;
        pairs.interaction_X(0, 2, 7, X);
        EXPECT_EQ(X.size(), 8u * c.levels);
        const std::size_t n = pairs.get_background(0).y.size();
        // One column per effect kind and level, without the left and right doubling of the
        // interval pairs. The columns are sized here because the call below writes through the raw
        // pointers in room; resizing marker_pair or its columns after the pointers are taken would
        // leave them dangling.
        Mat marker_pair(4 * c.levels, Vec(n));
        std::vector<double*> room;
        for (Vec& v : marker_pair) room.push_back(v.data());
        Mat factor_columns;
        pairs.marker_pair_columns(0, 1, 6, room.data(), factor_columns);  // the left markers of intervals 2 and 7
        // In X the left and right products of a kind alternate in blocks of c.levels columns, so
        // the left block of a kind starts at 2 * kind * c.levels. With 3 levels, kind 1 and level
        // 2 compare marker_pair[5] with X[8].
        for (int kind = 0; kind < 4; ++kind)
            for (int level = 0; level < c.levels; ++level)
                EXPECT_EQ(marker_pair[kind * c.levels + level], X[2 * kind * c.levels + level])
                    << "kind " << kind << ", level " << level;
        // The intervals loaded through the base are those of the interaction selector.
        EXPECT_EQ(owner->get_interval_num(), 8);
        EXPECT_EQ(pairs.get_interval_num(), 8);
    }
}

// Construction and loading accept the environment kind even here; the message is thrown only when
// columns are requested. It is a plain C string, hence the catch by const char*.
TEST_F(EnvInteractionSelectionTest, SingleEnvironmentDataHaveNoColumnsToCross) {
    sim::design d;
    d.markers = {4, 4};
    auto pop = sim::load(d, hv_test::scratch_dir().string());
    mk_slct_I s(*pop, mk_slct::columns::by_environment);
    start_selector(s, 0);
    Mat X;
    try {
        s.interaction_X(0, 1, 5, X);
        FAIL() << "no message";
    } catch (const char* message) {
        EXPECT_STREQ(message, "Empty matrix! MatFunc::interact_coeff");
    }
}

TEST_F(EnvInteractionSelectionTest, PairFIsTheNestedLeastSquaresFOfTheCrossedColumns) {
    envsim::design d;
    d.markers = {4, 4};
    d.crosses = 60;
    d.envs = {"E1", "E2"};
    d.env_effect = {0.0, 0.8};
    // The simulated pair has a common part of 0.5 and environment parts of 0.6 and -0.6, so both
    // the average and the contrast between environments carry signal.
    auto pop =
        epi::load_epistatic_env(d, {{0, 1, 1, 2, 0.5, 0.0, 0.0, 0.0, {0.6, -0.6}}}, hv_test::scratch_dir().string());
    mk_slct_I s(*pop, mk_slct::columns::by_environment);
    start_selector(s, 0);
    epi::blank_state(s);
    epi::choose(s, 0, {5});
    s.test_pairs();

    // The reduced model must hold everything the tester fits before the pair: mean, environments
    // and the chosen interval. Leaving one out would change the residual and with it every
    // expected F.
    Mat base = s.get_background(0).X_mean;
    base.insert(base.end(), s.get_background(0).U_env.begin(), s.get_background(0).U_env.end());
    ASSERT_EQ(s.get_selection(0).selected_X[0].size(), 16u);  // a crossed interval as cofactor
    base.insert(base.end(), s.get_selection(0).selected_X[0].begin(), s.get_selection(0).selected_X[0].end());
    const int n = static_cast<int>(s.get_background(0).y.size());
    // Degrees of freedom are taken from ranks, not column counts, because linearly dependent
    // columns add nothing to the fit.
    const int base_rank = test_la::least_squares(base, s.get_background(0).y).rank;
    const std::vector<int>& intervals = s.get_intervals();
    const int N = s.get_interval_num();
    for (int j = 0; j < N; ++j)
        for (int k = j + 1; k < N; ++k) {
            Mat X;
            s.interaction_X(0, intervals[j], intervals[k], X);
            ASSERT_EQ(X.size(), 16u);
            const double expected = test_la::nested_F(base, X, s.get_background(0).y);
            EXPECT_NEAR(s.get_pair_F(0)(j, k), expected, 1e-6 * expected) << "pair " << j << ", " << k;
            // df1 and df2 are single values per trait, left by the last pair tested. With 6
            // intervals that is the cell (4, 5).
            if (j == N - 2 && k == N - 1) {
                Mat full = base;
                full.insert(full.end(), X.begin(), X.end());
                const int rank = test_la::least_squares(full, s.get_background(0).y).rank;
                EXPECT_EQ(s.get_pair_selection(0).df1, rank - base_rank);
                EXPECT_EQ(s.get_pair_selection(0).df2, n - rank);
            }
        }
}

TEST_F(EnvInteractionSelectionTest, APairWhoseEffectChangesSignBetweenEnvironmentsIsFound) {
    // Maternal additive-by-additive epistasis of +1.5 in one environment and
    // -1.5 in the other, between marker 3 (chromosome 0) and marker 15
    // (chromosome 2, position 2): intervals 2 or 3 by 14 or 15. Averaged over
    // the environments the pair has no effect, so the plain interaction
    // columns miss it.
    envsim::design d;
    d.markers = {6, 6, 6};
    d.lines = 60;
    d.crosses = 150;
    d.envs = {"E1", "E2"};
    d.env_effect = {0.0, 1.0};
    auto pop =
        epi::load_epistatic_env(d, {{0, 2, 2, 2, 0.0, 0.0, 0.0, 0.0, {1.5, -1.5}}}, hv_test::scratch_dir().string());
    // Marker 3 is the right end of interval 2 and the left end of interval 3, and marker 15
    // likewise joins 14 and 15, so four interval pairs touch the simulated one.
    const auto is_true_pair = [](const std::pair<int, int>& p) {
        return (p.first == 2 || p.first == 3) && (p.second == 14 || p.second == 15);
    };
    // The order matters: candidates need the threshold, refining needs the candidates, and the
    // intervals left after refining enter the base model of the pair tests.
    const auto run = [&](mk_slct_I& s, int P) {
        start_selector(s, P);
        s.test_intervals();
        s.set_threshold();
        s.pick_candidates();
        s.refine();
        s.select_interaction();
        return pairs_of(s.get_selected_pairs(0));
    };
    for (int P : {0, 100}) {
        mk_slct_I crossed(*pop, mk_slct::columns::by_environment);
        const pair_list chosen = run(crossed, P);
        // Exactly one of the four touching pairs may remain, so this also fails if the thinning
        // keeps two neighbours for the same effect.
        EXPECT_EQ(std::count_if(chosen.begin(), chosen.end(), is_true_pair), 1) << "P = " << P;
        for (const auto& p : chosen)
            if (!is_true_pair(p)) ADD_FAILURE() << "null pair (" << p.first << ", " << p.second << "), P = " << P;

        mk_slct_I plain(*pop);
        const pair_list missed = run(plain, P);
        // Only the simulated pair is checked here; other pairs chosen by the plain columns do not
        // fail the test.
        EXPECT_EQ(std::count_if(missed.begin(), missed.end(), is_true_pair), 0) << "P = " << P;
    }
}

TEST_F(EnvInteractionSelectionTest, ResultBlockHasTheLayoutOfThePlainSelector) {
    auto pop = three_environments();
    mk_slct_I s(*pop, mk_slct::columns::by_environment);
    start_selector(s, 0);
    epi::blank_state(s);
    edit_selection(s, 0, [](interval_selection& x) { x.F.assign(8, 1.5); });
    // F is addressed by candidate index, while choose_pairs takes interval numbers. Indices 0 to 3
    // are intervals 1 to 4 and 4 to 7 are intervals 6 to 9, so cell (0, 5) is the pair (1, 7).
    edit_pair_selection(s, 0, [](pair_selection& x) { x.F.at(0, 5) = 9.5; });
    epi::choose_pairs(s, 0, {1}, {7});
    mk_slct_I plain(*pop);
    start_selector(plain, 0);
    epi::blank_state(plain);
    edit_selection(plain, 0, [](interval_selection& x) { x.F.assign(8, 1.5); });
    edit_pair_selection(plain, 0, [](pair_selection& x) { x.F.at(0, 5) = 9.5; });
    epi::choose_pairs(plain, 0, {1}, {7});
    std::ostringstream crossed, simple;
    s.output(0, crossed, 2);
    plain.output(0, simple, 2);
    EXPECT_EQ(crossed.str(), simple.str());
    // Equal blocks alone would also pass if both selectors left out the interaction part, so the
    // chosen pair is looked for in the text as well.
    EXPECT_NE(crossed.str().find("interval_i: 1\t;\ninterval_j: 7\t;\n"), std::string::npos);
}

}  // namespace

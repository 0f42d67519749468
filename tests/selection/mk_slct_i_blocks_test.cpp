// The permutation pair scan forms each marker pair's products with the
// responses once and shares them between interval pairs. Its F values and
// permutation maxima must be the very numbers of testing every interval pair
// on its own (interaction_X through the permutation tester), on maps whose
// strips and column blocks are cut by chromosome ends and by their sizes,
// with and without environment columns, on one thread or several.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "models/hend3_permu.h"
#include "numeric/progress.h"
#include "selection/mk_slct_i.h"
#include "tests/selection/env_population.h"
#include "tests/selection/epi_fixture.h"
#include "tests/selection/sim_population.h"
#include "tests/support/scratch.h"
#include "tests/selection/selector_start.h"

namespace {

// Sets OMP_NUM_THREADS for the life of the object.
class thread_setting {
public:
    explicit thread_setting(const char* value) {
        const char* old = std::getenv("OMP_NUM_THREADS");
        had = old != nullptr;
        if (had) saved = old;
        setenv("OMP_NUM_THREADS", value, 1);
    }
    ~thread_setting() {
        if (had)
            setenv("OMP_NUM_THREADS", saved.c_str(), 1);
        else
            unsetenv("OMP_NUM_THREADS");
    }

private:
    bool had = false;
    std::string saved;
};

// Runs the pair scan of selector s (P permutations, one chosen interval as
// background) and compares every statistic with the pair-by-pair test.
template <class Selector>
void expect_pair_by_pair_values(Selector& s, int P, int chosen) {
    start_selector(s, P);
    epi::blank_state(s);
    epi::choose(s, 0, {chosen});
    s.test_pairs();

    std::unique_ptr<Hend3_ST> h = s.new_hend3(P, 0);
    h->PushBackX(s.get_selection(0).selected_X[0]);
    h->FitBase();
    const std::vector<int>& intervals = s.get_intervals();
    const int N = s.get_interval_num();
    Vec max_F(static_cast<std::size_t>(P), 0.0), F;
    for (int j = 0; j < N; ++j)
        for (int k = j + 1; k < N; ++k) {
            Mat X;
            s.interaction_X(0, intervals[j], intervals[k], X);
            h->FValues(X, F);
            ASSERT_EQ(s.get_pair_F(0)(j, k), F[0]) << "pair " << j << ", " << k;
            for (int r = 0; r < P; ++r) max_F[r] = std::max(max_F[r], F[r + 1]);
        }
    ASSERT_EQ(s.get_pair_selection(0).perm_max.size(), static_cast<std::size_t>(P));
    for (int r = 0; r < P; ++r) EXPECT_EQ(s.get_pair_selection(0).perm_max[r], max_F[r]) << "permutation " << r;
    // The degrees of freedom of the last pair tested.
    EXPECT_EQ(s.get_pair_selection(0).df1, h->df1());
    EXPECT_EQ(s.get_pair_selection(0).df2, h->df2());
}

class SharedPairProductsTest : public ::testing::Test {};

TEST_F(SharedPairProductsTest, PermutationPairScanGivesThePairByPairStatistics) {
    // 11 + 2 + 29 + 1 intervals: strips end at chromosome ends, column
    // blocks run across chromosomes, and one chromosome has a single
    // interval.
    sim::design d;
    d.markers = {12, 3, 30, 2};
    d.observations = 70;
    d.lines = 25;
    auto pop = sim::load(d, hv_test::scratch_dir().string());
    for (const char* threads : {"1", "3"}) {
        SCOPED_TRACE(std::string("threads ") + threads);
        const thread_setting setting(threads);
        mk_slct_I s(*pop);
        expect_pair_by_pair_values(s, 7, 14);
    }
}

TEST_F(SharedPairProductsTest, PermutationPairScanWithEnvironmentColumns) {
    envsim::design d;
    d.markers = {10, 2, 6};
    d.crosses = 40;
    d.envs = {"Y2", "Y1", "Y3"};
    d.env_effect = {0.0, 1.0, -0.5};
    auto pop = envsim::load(d, hv_test::scratch_dir().string());
    const thread_setting setting("2");
    mk_slct_I s(*pop, mk_slct::columns::by_environment);
    expect_pair_by_pair_values(s, 5, 3);
}

TEST_F(SharedPairProductsTest, StripsAndColumnBlocksCutByTheirSize) {
    // 70 + 2 intervals: a chromosome longer than one strip takes, so a strip
    // ends inside it, and more columns than one column block takes, so rows
    // meet a second and a third column block, which start inside a
    // chromosome.
    sim::design d;
    d.markers = {71, 3};
    d.observations = 40;
    d.lines = 16;
    auto pop = sim::load(d, hv_test::scratch_dir().string());
    const thread_setting setting("2");
    mk_slct_I s(*pop);
    expect_pair_by_pair_values(s, 3, 20);
}

// The progress meter counts every interval pair once, with permutations
// (shared products, in blocks) and without (row by row).
TEST_F(SharedPairProductsTest, ProgressCountsEveryPairOnce) {
    sim::design d;
    d.markers = {59, 3, 12};
    d.observations = 30;
    d.lines = 12;
    auto pop = sim::load(d, hv_test::scratch_dir().string());
    const thread_setting setting("3");
    for (int P : {3, 0}) {
        SCOPED_TRACE(P);
        mk_slct_I s(*pop);
        start_selector(s, P);
        epi::blank_state(s);
        epi::choose(s, 0, {20});
        std::ostringstream os;
        progress_meter meter(os, true, false);
        const long N = s.get_interval_num();
        meter.begin("pairs", N * (N - 1) / 2);
        s.set_progress(&meter);
        s.test_pairs();
        EXPECT_EQ(meter.done(), N * (N - 1) / 2);
        meter.end();
    }
}

}  // namespace

// The one-dimensional scan: QTL columns, scan positions, the F statistic at a
// position against an independent least-squares route, and independence of the
// interval scans from their order.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "input/genet_func.h"
#include "mapping/trait_result.h"
#include "tests/mapping/mapping_probe.h"
#include "tests/support/reference_linalg.h"
#include "tests/selection/sim_population.h"
#include "tests/support/scratch.h"
#include "tests/mapping/trait_start.h"

namespace {

class ScanTest : public ::testing::Test {
protected:
    // Chromosome 1: intervals of 5.2, 0.5 and 10 cM; chromosome 2: four of 10 cM.
    // A large QTL on each, so that cofactors are chosen.
    static sim::design uneven_design() {
        sim::design d;
        d.markers = {4, 5};
        d.gaps = {{5.2, 0.5, 10}};
        d.lines = 40;
        d.observations = 160;
        d.qtls = {{0, 3, 1.5, 0.5, 0, 0}, {1, 1, 1.2, 0.0, 0, 0}};
        return d;
    }
};

TEST_F(ScanTest, QtlColumnsAreTheAdditiveThenTheDominanceCoefficients) {
    auto pop = sim::load(uneven_design(), hv_test::scratch_dir().string());
    std::ostringstream console;
    const std::unique_ptr<MCIM> m = new_mapping(*pop, console);
    start_traits(*m, 0);
    Mat X = {Vec(3, 7.0), Vec(1, 1.0), Vec(9, 2.0)};  // stale content of another shape
    m->qtl_X(0, 1, 2.0, X);                           // 2 cM into the 5.2 cM interval
    Mat a, d;
    pop->qtl_coeff_a(a, 0, 0, 0, GenetFunc::r(2.0, pop->map_func), GenetFunc::r(5.2 - 2.0, pop->map_func));
    pop->qtl_coeff_d(d, 0, 0, 0, GenetFunc::r(2.0, pop->map_func), GenetFunc::r(5.2 - 2.0, pop->map_func));
    ASSERT_EQ(X.size(), 4u);
    EXPECT_EQ(X[0], a[0]);
    EXPECT_EQ(X[1], a[1]);
    EXPECT_EQ(X[2], d[0]);
    EXPECT_EQ(X[3], d[1]);
    Mat only_d;
    m->qtl_X_d(0, 1, 2.0, only_d);
    EXPECT_EQ(only_d, d);
}

TEST_F(ScanTest, PositionsStepThroughEveryIntervalBelowItsLength) {
    auto pop = sim::load(uneven_design(), hv_test::scratch_dir().string());
    std::ostringstream console;
    const std::unique_ptr<MCIM> m = new_mapping(*pop, console);
    start_traits(*m, 0);
    m->search_qtl();
    // Interval 1 (5.2 cM): 0..5; interval 2 (0.5 cM, shorter than a step): 0;
    // interval 3 (10 cM): 0..9; intervals 5 to 8 (10 cM each): 0..9.
    std::vector<int> intervals;
    Vec positions;
    const auto add = [&](int g, int count) {
        for (int x = 0; x < count; ++x) {
            intervals.push_back(g);
            positions.push_back(x);
        }
    };
    add(1, 6);
    add(2, 1);
    add(3, 10);
    for (int g = 5; g <= 8; ++g) add(g, 10);
    EXPECT_EQ(m->get_scan_interval(0), intervals);
    EXPECT_EQ(m->get_scan_pos(0), positions);
    EXPECT_EQ(m->get_scan_F(0).size(), positions.size());
    EXPECT_EQ(m->get_result(0).profile.p.size(), positions.size());
}

TEST_F(ScanTest, PositionFIsTheNestedFOverMeanAndAllowedCofactors) {
    auto pop = sim::load(uneven_design(), hv_test::scratch_dir().string());
    for (int P : {0, 100}) {
        SCOPED_TRACE("permutations " + std::to_string(P));
        std::ostringstream console;
        const std::unique_ptr<MCIM> m = new_mapping(*pop, console);
        start_traits(*m, P);
        m->search_qtl();
        ASSERT_FALSE(m->get_selector().get_selected(0).empty());
        const std::vector<int>& g = m->get_scan_interval(0);
        for (std::size_t i = 0; i < g.size(); i += 7) {
            Mat cofactors;
            m->get_selector().get_cofactors(g[i], 0, cofactors);
            Mat base = m->get_background(0).X_mean;
            base.insert(base.end(), cofactors.begin(), cofactors.end());
            Mat X;
            m->qtl_X(0, g[i], m->get_scan_pos(0)[i], X);
            // Without permutations the F of base + QTL over the base; with them,
            // the F of the residual after the base over no base at all.
            const double expected = P == 0 ? test_la::nested_F(base, X, m->get_background(0).y)
                                           : test_la::nested_F({}, X, test_la::residual(base, m->get_background(0).y));
            EXPECT_NEAR(m->get_scan_F(0)[i], expected, 1e-7 * expected) << "position " << i;
        }
    }
}

TEST_F(ScanTest, IntervalScansDoNotDependOnTheirOrder) {
    auto pop = sim::load(uneven_design(), hv_test::scratch_dir().string());
    std::ostringstream console;
    const std::unique_ptr<MCIM> m = new_mapping(*pop, console);
    start_traits(*m, 100);
    m->search_qtl();
    // Scanned one by one, last interval first, each gives its part of the profile.
    const std::vector<int> intervals = m->get_selector().get_intervals();
    Vec max_F(100, 0.0);
    std::vector<MCIM::interval_scan> parts(intervals.size());
    for (std::size_t k = intervals.size(); k-- > 0;) m->scan_one_interval(0, intervals[k], parts[k]);
    Vec F;
    for (const MCIM::interval_scan& part : parts) {
        F.insert(F.end(), part.F.begin(), part.F.end());
        for (int r = 0; r < 100; ++r) max_F[r] = std::max(max_F[r], part.perm_max[r]);
    }
    EXPECT_EQ(F, m->get_scan_F(0));
    std::sort(max_F.begin(), max_F.end());
    EXPECT_EQ(max_F, m->get_result(0).profile.perm_max);  // kept sorted by the threshold step
}

}  // namespace

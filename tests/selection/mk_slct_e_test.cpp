// Interval selection with environment interactions: the crossed interval
// columns, tests and thresholds on them checked against testers built by hand,
// the whole selection against one run on hand-crossed columns, the unchanged
// result block, the single-environment failure and the column kind given at
// construction reaching every user of the columns.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "models/hend3_permu.h"
#include "numeric/f_dist.h"
#include "numeric/fdr.h"
#include "selection/mk_slct.h"
#include "tests/selection/env_population.h"
#include "tests/support/reference_linalg.h"
#include "tests/selection/sim_population.h"
#include "tests/support/scratch.h"
#include "tests/selection/selector_start.h"

namespace {

// The plain selector on columns crossed by the test itself: the reference
// for everything that follows from the columns.
struct hand_crossed : mk_slct {
    hand_crossed(const data& pop, Mat env) : mk_slct(pop), env(std::move(env)) {}
    void interval_X(int t, int g, Mat& out) const override {
        Mat marker;
        mk_slct::interval_X(t, g, marker);
        out = envsim::cross_by_hand(marker, env);
    }
    Mat env;
};

// Three environments, first seen in the order S3, S1, S2; a QTL whose
// maternal additive effect changes sign between environments on chromosome 1
// and an offspring additive QTL on chromosome 2.
envsim::design three_environments() {
    envsim::design d;
    d.markers = {6, 6};
    d.lines = 40;
    d.crosses = 100;
    d.envs = {"S3", "S1", "S2"};
    d.env_effect = {0.5, -0.5, 0.0};
    envsim::qtl q1{0, 2};
    q1.am = 0.5;
    q1.am_e = {1.2, -1.2, 0.0};
    envsim::qtl q2{1, 3};
    q2.ae = 1.5;
    d.qtls = {q1, q2};
    return d;
}

// The selection steps in the order of the mapping object.
void select(mk_slct& s, int P) {
    start_selector(s, P);
    s.test_intervals();
    s.set_threshold();
    s.pick_candidates();
    s.refine();
}

std::string block(const mk_slct& s) {
    std::ostringstream os;
    s.output(0, os, 2);
    return os.str();
}

class EnvSelectionTest : public ::testing::Test {};

TEST_F(EnvSelectionTest, IntervalColumnsAreTheMarkerColumnsTimesEachEnvironment) {
    auto pop = envsim::load(three_environments(), hv_test::scratch_dir().string());
    ASSERT_EQ(pop->get_env_num(), 3);
    ASSERT_EQ(pop->get_env_labels(0)[0], "S3");
    mk_slct s(*pop, mk_slct::columns::by_environment);
    start_selector(s, 0);
    std::vector<Mat> a, d;
    pop->marker_coeff_a(0, a);
    pop->marker_coeff_d(0, d);
    const Mat env = envsim::env_indicators(*pop, 0);
    for (int g : {1, 5, 7, 11}) {
        Mat X;
        s.interval_X(0, g, X);
        ASSERT_EQ(X.size(), 24u) << "interval " << g;
        const Mat marker = {a[g - 1][0], a[g - 1][1], a[g][0], a[g][1], d[g - 1][0], d[g - 1][1], d[g][0], d[g][1]};
        for (int i = 0; i < 8; ++i)
            for (int e = 0; e < 3; ++e)
                for (std::size_t j = 0; j < marker[i].size(); ++j)
                    ASSERT_EQ(X[i * 3 + e][j], marker[i][j] * env[e][j])
                        << "interval " << g << ", column " << i << ", environment " << e << ", observation " << j;
    }
}

TEST_F(EnvSelectionTest, IntervalTestsAreFTestsOfTheCrossedColumns) {
    auto pop = envsim::load(three_environments(), hv_test::scratch_dir().string());
    mk_slct s(*pop, mk_slct::columns::by_environment);
    select(s, 0);
    const Mat env = envsim::env_indicators(*pop, 0);
    const Vec& y = s.get_background(0).y;
    const int n = static_cast<int>(y.size());
    mk_slct plain(*pop);  // the marker columns before the crossing
    start_selector(plain, 0);
    Mat base = s.get_background(0).X_mean;
    base.insert(base.end(), env.begin(), env.end());
    const int base_rank = test_la::least_squares(base, y).rank;
    ASSERT_EQ(base_rank, 3);

    // A tester of the mean and the environments, built here, and the nested
    // least-squares F of the crossed columns.
    Hend3_ST h;
    h.init(y);
    h.CalcuYY();
    h.PushBackX(s.get_background(0).X_mean);
    h.PushBackX(env);
    h.FitBase();
    const std::vector<int>& intervals = s.get_intervals();
    ASSERT_EQ(intervals.size(), 10u);
    Vec p(intervals.size());
    Mat crossed;
    for (std::size_t k = 0; k < intervals.size(); ++k) {
        const int g = intervals[k];
        Mat marker;
        plain.interval_X(0, g, marker);
        crossed = envsim::cross_by_hand(marker, env);
        ASSERT_EQ(crossed.size(), 24u);
        double F = 0;
        p[k] = h.FTest(crossed, F);
        EXPECT_NEAR(s.get_interval_F(0)[k], F, 1e-10 * F) << "interval " << g;
        EXPECT_NEAR(s.get_selection(0).p[k], p[k], 1e-12) << "interval " << g;
        const double reference = test_la::nested_F(base, crossed, y);
        EXPECT_NEAR(s.get_interval_F(0)[k], reference, 1e-7 * reference) << "interval " << g;
    }
    // Degrees of freedom of the last test: the rank the crossed columns add.
    Mat full = base;
    full.insert(full.end(), crossed.begin(), crossed.end());
    const int full_rank = test_la::least_squares(full, y).rank;
    EXPECT_EQ(s.get_selection(0).df1, full_rank - base_rank);
    EXPECT_EQ(s.get_selection(0).df2, n - full_rank);
    EXPECT_GT(s.get_selection(0).df1, 8);

    // The critical value from the false discovery rule over these p-values.
    const double p_threshold = StatFunc::ControlFDR(p, selection_options{}.SL_marker);
    EXPECT_NEAR(s.get_p_threshold(0), p_threshold, 1e-12);
    EXPECT_NEAR(s.get_F_threshold(0), StatFunc::FCritical(s.get_selection(0).df1, s.get_selection(0).df2, p_threshold),
                1e-6);
}

TEST_F(EnvSelectionTest, SelectionIsThatOfTheHandCrossedColumns) {
    auto pop = envsim::load(three_environments(), hv_test::scratch_dir().string());
    const Mat env = envsim::env_indicators(*pop, 0);
    for (int P : {0, 40}) {
        SCOPED_TRACE("P = " + std::to_string(P));
        mk_slct s(*pop, mk_slct::columns::by_environment);
        hand_crossed r(*pop, env);
        select(s, P);
        select(r, P);
        EXPECT_EQ(s.get_interval_F(0), r.get_interval_F(0));
        EXPECT_EQ(s.get_F_threshold(0), r.get_F_threshold(0));
        if (P > 0) {
            EXPECT_EQ(s.get_selection(0).perm_max, r.get_selection(0).perm_max);
        }
        EXPECT_EQ(s.get_selected(0), r.get_selected(0));
        const auto has = [&](int g) {
            const std::vector<int>& c = s.get_selected(0);
            return std::find(c.begin(), c.end(), g) != c.end();
        };
        // The QTL sit on marker 3 (intervals 2, 3) and on marker 10 (intervals 9, 10).
        EXPECT_TRUE(has(2) || has(3));
        EXPECT_TRUE(has(9) || has(10));
        ASSERT_EQ(s.get_selection(0).selected_X.size(), s.get_selected(0).size());
        for (const Mat& X : s.get_selection(0).selected_X) EXPECT_EQ(X.size(), 24u);

        // The cofactors handed to the scan of interval 1 with a window wider
        // than the chromosome are the crossed columns of the chosen
        // intervals on the other chromosome.
        selection_options wide;
        wide.test_window = 100;
        s.set_options(wide);
        Mat cof, expected;
        EXPECT_TRUE(s.get_cofactors(1, 0, cof));
        for (int g : s.get_selected(0))
            if (g > 6) {
                Mat X;
                r.interval_X(0, g, X);
                expected.insert(expected.end(), X.begin(), X.end());
            }
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(cof, expected);
        s.set_options(selection_options{});

        // The result block is the plain selector's, byte for byte.
        EXPECT_EQ(block(s), block(r));
    }
}

TEST_F(EnvSelectionTest, PermutationFValuesAreThoseOfAPermutationTesterOnTheCrossedColumns) {
    auto pop = envsim::load(three_environments(), hv_test::scratch_dir().string());
    const int P = 30;
    mk_slct s(*pop, mk_slct::columns::by_environment);
    start_selector(s, P);
    s.test_intervals();
    mk_slct plain(*pop);  // the marker columns before the crossing
    start_selector(plain, 0);
    const Mat env = envsim::env_indicators(*pop, 0);
    Hend3_Permu h(P);
    h.init(s.get_background(0).y);
    h.CalcuYY();
    h.PushBackX(s.get_background(0).X_mean);
    h.PushBackX(env);
    h.FitBase();
    Vec maxima(P, 0.0), F;
    const std::vector<int>& intervals = s.get_intervals();
    for (std::size_t k = 0; k < intervals.size(); ++k) {
        Mat marker;
        plain.interval_X(0, intervals[k], marker);
        h.FValues(envsim::cross_by_hand(marker, env), F);
        ASSERT_EQ(F.size(), static_cast<std::size_t>(P + 1));
        EXPECT_NEAR(s.get_interval_F(0)[k], F[0], 1e-10 * F[0]) << "interval " << intervals[k];
        for (int r = 0; r < P; ++r) maxima[r] = std::max(maxima[r], F[r + 1]);
    }
    ASSERT_EQ(s.get_selection(0).perm_max.size(), maxima.size());
    for (int r = 0; r < P; ++r)
        EXPECT_NEAR(s.get_selection(0).perm_max[r], maxima[r], 1e-10 * maxima[r]) << "permutation " << r;
}

TEST_F(EnvSelectionTest, ResultBlockHasThePlainLayout) {
    auto pop = envsim::load(three_environments(), hv_test::scratch_dir().string());
    mk_slct s(*pop, mk_slct::columns::by_environment);
    select(s, 0);
    std::istringstream in(block(s));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 6u);
    std::string selected = "_selected_interval ";
    for (int g : s.get_selected(0)) selected += std::to_string(g) + " ";
    EXPECT_EQ(lines[0], selected);
    EXPECT_EQ(lines[1], "_plot_interval");
    std::ostringstream critical;
    critical.setf(std::ios::fixed, std::ios::floatfield);
    critical.precision(2);
    critical << "_critical_value " << s.get_F_threshold(0);
    EXPECT_EQ(lines[2], critical.str());
    EXPECT_EQ(lines[3], "_interval 1 2 3 4 5 7 8 9 10 11 ;");
    std::istringstream values(lines[4]);
    std::vector<std::string> w;
    for (std::string v; values >> v;) w.push_back(v);
    ASSERT_EQ(w.size(), 11u);
    EXPECT_EQ(w.back(), ";");
    EXPECT_EQ(lines[5], "");
}

TEST_F(EnvSelectionTest, OneEnvironmentHasNothingToCrossWith) {
    sim::design d;
    d.markers = {4, 4};
    d.observations = 60;
    auto pop = sim::load(d, hv_test::scratch_dir().string());
    ASSERT_EQ(pop->get_env_num(), 1);
    mk_slct s(*pop, mk_slct::columns::by_environment);
    start_selector(s, 0);
    Mat X;
    try {
        s.interval_X(0, 1, X);
        ADD_FAILURE() << "no message";
    } catch (const char* message) {
        EXPECT_STREQ(message, "Empty matrix! MatFunc::interact_coeff");
    }
}

// A selector derived from mk_slct, as the interaction selector is: it hands
// the column kind on to its mk_slct part.
struct other_variant : mk_slct {
    other_variant(const data& pop, columns kind) : mk_slct(pop, kind) {}
};

TEST_F(EnvSelectionTest, ColumnKindGivenAtConstructionReachesEveryUser) {
    auto pop = envsim::load(three_environments(), hv_test::scratch_dir().string());
    const struct {
        mk_slct::columns kind;
        std::size_t levels;
    } cases[] = {{mk_slct::columns::plain, 1}, {mk_slct::columns::by_environment, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE("levels " + std::to_string(c.levels));
        std::unique_ptr<mk_slct> s = std::make_unique<other_variant>(*pop, c.kind);  // deleted through the base
        EXPECT_EQ(s->get_column_kind(), c.kind);
        select(*s, 0);
        EXPECT_EQ(s->crossing(0).width(), c.levels);
        Mat X;
        s->interval_X(0, 1, X);
        EXPECT_EQ(X.size(), 8 * c.levels);
        // The chosen intervals' columns and the cofactors of the scan.
        ASSERT_FALSE(s->get_selected(0).empty());
        for (const Mat& chosen : s->get_selection(0).selected_X) EXPECT_EQ(chosen.size(), 8 * c.levels);
        selection_options wide;
        wide.test_window = 0;
        s->set_options(wide);
        Mat cof;
        ASSERT_TRUE(s->get_cofactors(1, 0, cof));
        EXPECT_EQ(cof.size() % (8 * c.levels), 0u);
        EXPECT_GE(cof.size(), 8 * c.levels);
        // The crossed selector gives the columns of the hand-crossed one.
        if (c.kind == mk_slct::columns::by_environment) {
            hand_crossed r(*pop, envsim::env_indicators(*pop, 0));
            start_selector(r, 0);
            Mat expected;
            r.interval_X(0, 1, expected);
            EXPECT_EQ(X, expected);
        }
    }
}

}  // namespace

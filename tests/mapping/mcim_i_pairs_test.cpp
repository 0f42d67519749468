// Epistatic pairs among single-locus QTLs, the merge, the final filter with
// the text-key clean-up of the QTL list, and the adjustment of the loci.
#include <gtest/gtest.h>

#include "input/genet_func.h"
#include "numeric/f_dist.h"
#include "selection/threshold_func.h"
#include "tests/mapping/edit_result.h"
#include "tests/mapping/epi_map_fixture.h"
#include "tests/support/reference_linalg.h"
#include "tests/support/scratch.h"
#include "tests/mapping/trait_start.h"

namespace {

struct locus_row {
    int g;
    double x, lo, hi;
};

// Three chromosomes of 6 markers 10 cM apart: intervals 1-5, 7-11, 13-17.
// QTL on marker 3 of chromosome 1 (interval 3 at 0 cM) and marker 4 of
// chromosome 2 (interval 10 at 0 cM), with epistasis between them.
class PairsTest : public ::testing::Test {
protected:
    void SetUp() override {
        episim::design d;
        d.markers = {6, 6, 6};
        d.lines = 40;
        d.crosses = 200;
        d.qtls = {{0, 2, 1.0, 0.8, 0, 0}, {1, 3, 0.8, 1.0, 0, 0}};
        d.pairs = {episim::pair({0, 2}, {1, 3}, 0.6, 0.5)};
        pop = episim::load(d, hv_test::scratch_dir().string());
        auto s = std::make_unique<episim::preset_selector>(*pop);
        m = std::make_unique<MCIM_I>(std::move(s), *pop);
        m->set_options(options);
        start_traits(*m, 0);
        m->reset_search_members();
        set_qtl({});
    }

    void set_qtl(const std::vector<locus_row>& q) {
        std::vector<::locus> qtl;
        for (std::size_t i = 0; i < q.size(); ++i) {
            ::locus l{q[i].g, q[i].x, q[i].lo, q[i].hi, static_cast<int>(i), {}};
            m->qtl_X(0, l.interval, l.pos, l.cols);
            qtl.push_back(l);
        }
        edit_result(*m, 0, [&](trait_result& r) { r.qtl = qtl; });
    }

    void set_pairs(const std::vector<std::array<locus_row, 2>>& pairs) {
        std::vector<epistatic_pair> list;
        for (const auto& p : pairs)
            list.push_back(episim::placed_pair(episim::place(p[0].g, p[0].x, p[0].lo, p[0].hi),
                                               episim::place(p[1].g, p[1].x, p[1].lo, p[1].hi)));
        edit_epistasis(*m, 0, [&](epistasis_result& e) { e.pairs = list; });
    }

    static locus_row row_of(const ::locus& l) { return {l.interval, l.pos, l.lower, l.upper}; }

    locus_row epi_locus(int k, int s) const { return row_of(m->get_epi_pairs(0)[k].loci[s]); }

    // The four epistatic columns of two points, element by element.
    Mat epi_columns(int g1, double x1, int g2, double x2) const {
        Mat a1, a2;
        m->qtl_X_a(0, g1, x1, a1);
        m->qtl_X_a(0, g2, x2, a2);
        Mat out(4, Vec(a1[0].size()));
        for (std::size_t i = 0; i < a1[0].size(); ++i) {
            out[0][i] = a2[0][i] * a1[0][i];
            out[1][i] = a2[1][i] * a1[1][i];
            out[2][i] = a2[1][i] * a1[0][i];
            out[3][i] = a2[0][i] * a1[1][i];
        }
        return out;
    }

    // p-value of `factor` over the mean, the QTL columns and `extra`.
    double reference_p(const Mat& factor, const Mat& extra = {}) const {
        Mat base = m->get_background(0).X_mean;
        for (const ::locus& q : m->get_qtl(0)) base.insert(base.end(), q.cols.begin(), q.cols.end());
        base.insert(base.end(), extra.begin(), extra.end());
        const double F = test_la::nested_F(base, factor, m->get_background(0).y);
        Mat full = base;
        full.insert(full.end(), factor.begin(), factor.end());
        const int rank = test_la::least_squares(full, m->get_background(0).y).rank;
        const int df1 = rank - test_la::least_squares(base, m->get_background(0).y).rank;
        return StatFunc::FProb(df1, static_cast<double>(m->get_background(0).y.size()) - rank, F);
    }

    std::unique_ptr<data> pop;
    mapping_options options;
    std::unique_ptr<MCIM_I> m;
};

void expect_locus(const locus_row& got, const locus_row& want) {
    EXPECT_EQ(got.g, want.g);
    EXPECT_DOUBLE_EQ(got.x, want.x);
    EXPECT_DOUBLE_EQ(got.lo, want.lo);
    EXPECT_DOUBLE_EQ(got.hi, want.hi);
}

TEST_F(PairsTest, OneQtlTestsNoPair) {
    set_qtl({{3, 0, 15, 25}});
    m->search_qtl_pairs();
    EXPECT_TRUE(m->get_qtl_pairs(0).empty());
}

TEST_F(PairsTest, TwoQtlsTheirPairStillPassesTheStepwiseTestAtTheQtlLevel) {
    set_qtl({{3, 0, 15, 25}, {10, 0, 22, 38}});
    const double p = reference_p(epi_columns(3, 0, 10, 0));
    ASSERT_GT(p, 1e-200);
    ASSERT_LT(p, 0.05);

    options.SL_QTL = p * 1.01;
    m->set_options(options);
    m->search_qtl_pairs();
    ASSERT_EQ(m->get_qtl_pairs(0).size(), 1u);
    const epistatic_pair& found = m->get_qtl_pairs(0)[0];
    expect_locus(row_of(found.loci[0]), {3, 0, 15, 25});
    expect_locus(row_of(found.loci[1]), {10, 0, 22, 38});
    ASSERT_EQ(found.cols.size(), 4u);
    const Mat expected = epi_columns(3, 0, 10, 0);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(found.cols[c], expected[c]);

    options.SL_QTL = p * 0.99;
    m->set_options(options);
    m->search_qtl_pairs();
    EXPECT_TRUE(m->get_qtl_pairs(0).empty());
}

TEST_F(PairsTest, MergePutsQtlPairsFirst) {
    set_qtl({{3, 0, 15, 25}, {10, 0, 22, 38}});
    m->search_qtl_pairs();
    ASSERT_EQ(m->get_qtl_pairs(0).size(), 1u);
    const Mat qtl_pair_cols = m->get_qtl_pairs(0)[0].cols;  // a copy: set_pairs replaces the result
    ASSERT_FALSE(qtl_pair_cols.empty());

    // 2D form: the 2D peak stays behind the QTL pair, still without columns;
    // the QTL pair keeps its columns.
    options.scan_2d = true;
    m->set_options(options);
    set_pairs({{{{14, 2, 30, 40}, {16, 1, 31, 42}}}});
    m->merge_qtl_pairs();
    const std::vector<epistatic_pair>& merged = m->get_epi_pairs(0);
    ASSERT_EQ(merged.size(), 2u);
    expect_locus(epi_locus(0, 0), {3, 0, 15, 25});
    expect_locus(epi_locus(0, 1), {10, 0, 22, 38});
    expect_locus(epi_locus(1, 0), {14, 2, 30, 40});
    expect_locus(epi_locus(1, 1), {16, 1, 31, 42});
    EXPECT_EQ(merged[0].cols, qtl_pair_cols);
    EXPECT_TRUE(merged[1].cols.empty());

    // Without the 2D scan the epistatic pairs are the QTL pairs alone.
    options.scan_2d = false;
    m->set_options(options);
    set_pairs({{{{14, 2, 30, 40}, {16, 1, 31, 42}}}});
    m->merge_qtl_pairs();
    ASSERT_EQ(m->get_epi_pairs(0).size(), 1u);
    expect_locus(epi_locus(0, 0), {3, 0, 15, 25});
    expect_locus(epi_locus(0, 1), {10, 0, 22, 38});
    EXPECT_EQ(m->get_epi_pairs(0)[0].cols, qtl_pair_cols);
}

TEST_F(PairsTest, QtlListCleanUpSortsTextKeysAndRoundsToSixDigits) {
    set_qtl({{3, 2.0, 10.5, 20.25}, {13, 1.23456789, 100.123456, 120.0}, {3, 2.0000001, 10.5000001, 20.25}});
    edit_result(*m, 0, [](trait_result& r) {
        for (int q = 0; q < 3; ++q) r.qtl[q].scan_index = std::vector<int>{5, 7, 6}[q];
    });
    set_pairs({{{{4, 1, 20, 30}, {9, 2, 70, 80}}}});
    m->select_epistasis();

    // "13+1.23457+100.123+120" sorts before "3+2+10.5+20.25"; the third QTL
    // has the same key as the first.
    const std::vector<::locus>& q = m->get_qtl(0);
    ASSERT_EQ(q.size(), 2u);
    const ::locus want[2] = {{13, 1.23457, 100.123, 120, 7, {}}, {3, 2, 10.5, 20.25, 5, {}}};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(q[i].interval, want[i].interval) << i;
        EXPECT_EQ(q[i].scan_index, want[i].scan_index) << i;
        EXPECT_EQ(q[i].pos, want[i].pos) << i;
        EXPECT_EQ(q[i].lower, want[i].lower) << i;
        EXPECT_EQ(q[i].upper, want[i].upper) << i;
    }
    Mat X;
    m->qtl_X(0, 13, 1.23457, X);
    EXPECT_EQ(q[0].cols, X);

    // A single pair stays without a test and gets its columns.
    ASSERT_EQ(m->get_epi_pairs(0).size(), 1u);
    const Mat& cols = m->get_epi_pairs(0)[0].cols;
    ASSERT_EQ(cols.size(), 4u);
    const Mat expected = epi_columns(4, 1, 9, 2);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(cols[c], expected[c]);
}

TEST_F(PairsTest, FinalFilterDropsPairsThatDoNotEnterTheStepwiseModel) {
    set_qtl({{3, 0, 15, 25}, {10, 0, 22, 38}});
    set_pairs({{{{13, 5, 5, 9}, {16, 5, 35, 39}}}, {{{3, 0, 15, 25}, {10, 0, 22, 38}}}});
    const double level = ThresholdFunc::sidak_level(0.05, 2);
    const Mat real = epi_columns(3, 0, 10, 0);
    ASSERT_LT(reference_p(real), level);
    ASSERT_GT(reference_p(epi_columns(13, 5, 16, 5), real), level);

    m->select_epistasis();
    ASSERT_EQ(m->get_epi_pairs(0).size(), 1u);
    expect_locus(epi_locus(0, 0), {3, 0, 15, 25});
    expect_locus(epi_locus(0, 1), {10, 0, 22, 38});
    ASSERT_EQ(m->get_epi_pairs(0)[0].cols.size(), 4u);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(m->get_epi_pairs(0)[0].cols[c], real[c]);
}

TEST_F(PairsTest, AdjustmentMovesALocusOntoTheFirstOverlappingQtl) {
    set_qtl({{9, 2, 25, 35}, {3, 4, 20, 30}, {4, 1, 28, 36}});
    // Locus 1 touches the second QTL at 30 cM (the first is on another
    // chromosome); locus 2 has no QTL on its chromosome and no other pair.
    set_pairs({{{{4, 3, 30, 40}, {15, 1, 20, 25}}}});
    m->adjust_epistasis();
    expect_locus(epi_locus(0, 0), {3, 4, 20, 30});
    expect_locus(epi_locus(0, 1), {15, 1, 20, 25});
}

TEST_F(PairsTest, AdjustmentTakesNarrowerOverlappingEpistaticLociInTurn) {
    set_pairs(
        {{{{2, 1, 10, 30}, {14, 0, 10, 20}}}, {{{13, 2, 5, 8}, {3, 5, 15, 20}}}, {{{4, 3, 25, 28}, {16, 1, 30, 35}}}});
    m->adjust_epistasis();
    ASSERT_EQ(m->get_epi_pairs(0).size(), 3u);
    // [15, 20] is taken; [25, 28] overlaps the first support [10, 30] but not
    // the one reached, so it is not.
    expect_locus(epi_locus(0, 0), {3, 5, 15, 20});
    expect_locus(epi_locus(0, 1), {14, 0, 10, 20});
    expect_locus(epi_locus(1, 0), {13, 2, 5, 8});
    expect_locus(epi_locus(2, 0), {4, 3, 25, 28});
}

TEST_F(PairsTest, RepeatedPairsAfterTheAdjustmentLeaveTheLaterOne) {
    set_pairs({{{{3, 2, 5, 9}, {9, 1, 60, 65}}}, {{{9, 1, 61, 64}, {3, 2, 4, 8}}}, {{{3, 2, 1, 50}, {9, 1, 0, 100}}}});
    m->adjust_epistasis();
    // All three end at the same two loci (the second in the other order): the
    // first is removed, then the second; the third stays with its adjusted
    // supports.
    ASSERT_EQ(m->get_epi_pairs(0).size(), 1u);
    expect_locus(epi_locus(0, 0), {3, 2, 5, 9});
    expect_locus(epi_locus(0, 1), {9, 1, 61, 64});
}

TEST_F(PairsTest, RepeatsAreRemovedOnlyAfterEveryLocusIsAdjusted) {
    set_qtl({{3, 0, 18, 25}});
    // The first two pairs start equal; the second moves onto the QTL. Were the
    // first removed before the second is adjusted, the second would never
    // move and would be taken as a repeat.
    set_pairs(
        {{{{2, 1, 10, 12}, {14, 1, 0, 5}}}, {{{2, 1, 10, 20}, {14, 1, 0, 5}}}, {{{8, 0, 5, 6}, {16, 0, 30, 31}}}});
    m->adjust_epistasis();
    ASSERT_EQ(m->get_epi_pairs(0).size(), 3u);
    expect_locus(epi_locus(0, 0), {2, 1, 10, 12});
    expect_locus(epi_locus(1, 0), {3, 0, 18, 25});
    expect_locus(epi_locus(1, 1), {14, 1, 0, 5});
}

}  // namespace

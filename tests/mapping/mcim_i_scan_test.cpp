// The partial 2D scan: the groups of scan pairs, the grid, the cell tests
// against an independent least-squares route, the peaks of the grid and their
// support intervals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "input/genet_func.h"
#include "mapping/trait_result.h"
#include "numeric/f_dist.h"
#include "tests/mapping/edit_result.h"
#include "tests/mapping/epi_map_fixture.h"
#include "tests/support/reference_linalg.h"
#include "tests/support/scratch.h"
#include "tests/mapping/trait_start.h"

namespace {

using pair_list = std::vector<std::array<int, 2>>;

std::array<std::vector<int>, 2> list_of(const pair_list& pairs) {
    std::array<std::vector<int>, 2> out;
    for (const auto& p : pairs) {
        out[0].push_back(p[0]);
        out[1].push_back(p[1]);
    }
    return out;
}

TEST(PairsToScan, GroupsOfConsecutiveFirstIntervalsCrossedWithinTheGroup) {
    struct row {
        const char* what;
        pair_list pairs;
        pair_list tested;
    };
    const row table[] = {
        {"first intervals 3, 4 and 9: the pair at 9 starts a new group",
         {{3, 12}, {4, 15}, {9, 14}},
         {{3, 12}, {3, 15}, {4, 12}, {4, 15}, {9, 14}}},
        {"adjacent intervals are never tested", {{3, 4}, {3, 5}}, {{3, 5}}},
        {"the cross product leaves out g2 - g1 <= 1", {{3, 9}, {4, 5}}, {{3, 5}, {3, 9}, {4, 9}}},
        {"equal first intervals stay in one group",
         {{2, 8}, {2, 10}, {3, 7}},
         {{2, 7}, {2, 8}, {2, 10}, {3, 7}, {3, 8}, {3, 10}}},
        {"a step of 2 between first intervals cuts the list", {{3, 10}, {5, 11}}, {{3, 10}, {5, 11}}},
        {"no pairs", {}, {}},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(MCIM_I::pairs_to_scan(list_of(r.pairs)), r.tested);
    }
}

// Two chromosomes of 6 markers 10 cM apart: intervals 1-5 and 7-11. A walk of
// 5 cM gives the positions 0 and 5 in every interval.
class Scan2DTest : public ::testing::Test {
protected:
    void SetUp() override {
        options.walk_speed = 5;
        episim::design d;
        d.lines = 30;
        d.crosses = 120;
        d.pairs = {episim::pair({0, 1}, {1, 2}, 0.8, 0.6)};
        d.qtls = {{0, 3, 0.7, 0.5, 0, 0}};
        pop = episim::load(d, hv_test::scratch_dir().string());
    }

    // A mapping object with the given scan pairs, the QTL at 3 cM in interval
    // 4 and, when with_cofactors is set, one preset pair cofactor column.
    void make(int P, const pair_list& pairs, bool with_cofactors) {
        auto s = std::make_unique<episim::preset_selector>(*pop);
        s->pairs = {list_of(pairs)};
        if (with_cofactors) {
            Mat a;
            m_cof_source(a);
            s->cofactors = {Mat{a[0]}};
        }
        selector = s.get();
        m = std::make_unique<MCIM_I>(std::move(s), *pop);
        m->set_options(options);
        start_traits(*m, P);
        m->reset_search_members();
        edit_epistasis(*m, 0, [&](epistasis_result& e) { e.scan_pairs = list_of(pairs); });
        edit_result(*m, 0, [&](trait_result& r) {
            r.qtl.assign(1, ::locus());
            m->qtl_X(0, 4, 3.0, r.qtl[0].cols);
        });
    }

    // Maternal additive column of a point 2 cM into interval 10, by hand.
    void m_cof_source(Mat& a) const { table(10, 2.0, a); }

    // Additive table of a point x cM into interval g, from the population.
    void table(int g, double x, Mat& a) const {
        const int c = pop->get_chr_of(g);
        const int k = pop->get_pos_in_chr(g);
        const double L = pop->get_dist(c, k + 1);
        pop->qtl_coeff_a(a, 0, c, k, GenetFunc::r(x, pop->map_func), GenetFunc::r(L - x, pop->map_func));
    }

    // The four epistatic columns of two points, element by element.
    Mat epi_columns(int g1, double x1, int g2, double x2) const {
        Mat a1, a2;
        table(g1, x1, a1);
        table(g2, x2, a2);
        const std::size_t n = a1[0].size();
        Mat out(4, Vec(n));
        for (std::size_t i = 0; i < n; ++i) {
            out[0][i] = a2[0][i] * a1[0][i];
            out[1][i] = a2[1][i] * a1[1][i];
            out[2][i] = a2[1][i] * a1[0][i];
            out[3][i] = a2[0][i] * a1[1][i];
        }
        return out;
    }

    Mat base_columns(bool with_cofactors) const {
        Mat base = m->get_background(0).X_mean;
        for (const Vec& c : m->get_qtl(0)[0].cols) base.push_back(c);
        if (with_cofactors) {
            Mat a;
            m_cof_source(a);
            base.push_back(a[0]);
        }
        return base;
    }

    std::unique_ptr<data> pop;
    mapping_options options;  // given to the mapping object by make
    std::unique_ptr<MCIM_I> m;
    episim::preset_selector* selector = nullptr;
};

TEST_F(Scan2DTest, GridLinesAndTestedCellsMatchTheNestedLeastSquaresF) {
    // Groups {1, 2} x {7, 9} and {9} x {11}; interval 9 by 9 is not a pair.
    make(0, {{1, 7}, {2, 9}, {9, 11}}, true);
    m->scan_2d();
    const scan_grid g = m->get_result(0).epistasis->grid;

    const std::vector<int> rows{1, 1, 2, 2, 9, 9};
    const std::vector<int> cols{7, 7, 9, 9, 11, 11};
    const Vec pos{0, 5, 0, 5, 0, 5};
    EXPECT_EQ(g.interval[0], rows);
    EXPECT_EQ(g.interval[1], cols);
    EXPECT_EQ(g.pos[0], pos);
    EXPECT_EQ(g.pos[1], pos);
    ASSERT_EQ(g.F.size(), 6u);

    const Mat base = base_columns(true);
    int tested = 0;
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(g.F[i].size(), 6u);
        for (int j = 0; j < 6; ++j) {
            const bool in_group = (rows[i] <= 2 && cols[j] <= 9) || (rows[i] == 9 && cols[j] == 11);
            const double F = g.F[i][j];
            if (!in_group) {
                EXPECT_EQ(F, 0.0) << i << "," << j;
                continue;
            }
            ++tested;
            const double expected =
                test_la::nested_F(base, epi_columns(rows[i], pos[i], cols[j], pos[j]), m->get_background(0).y);
            EXPECT_NEAR(F, expected, 1e-7 * expected) << i << "," << j;
        }
    }
    EXPECT_EQ(tested, 20);
    // One p-value per tested cell, pair by pair, rows then columns: the first
    // tested pair is (1, 7).
    ASSERT_EQ(g.p.size(), 20u);
    EXPECT_DOUBLE_EQ(g.p[1], StatFunc::FProb(g.df1, g.df2, g.F[0][1]));
    EXPECT_DOUBLE_EQ(g.p[2], StatFunc::FProb(g.df1, g.df2, g.F[1][0]));
    EXPECT_EQ(g.df1, 4);
    EXPECT_EQ(g.df2, static_cast<double>(m->get_background(0).y.size()) - 1 - 4 - 1 - 4);
    // The selector was asked for the cofactors of every scanned pair, in order.
    const std::vector<std::array<int, 3>> asked{{0, 1, 7}, {0, 1, 9}, {0, 2, 7}, {0, 2, 9}, {0, 9, 11}};
    EXPECT_EQ(*selector->cofactor_calls, asked);
}

TEST_F(Scan2DTest, WithPermutationsCellsAreTheResidualFAndMaximaCoverEveryCell) {
    make(20, {{1, 4}}, false);
    m->scan_2d();
    const scan_grid g = m->get_result(0).epistasis->grid;
    ASSERT_EQ(g.F.size(), 2u);
    // The observed F of a permutation tester is the F of the residual after
    // the base, tested against the empty model.
    const Vec e = test_la::residual(base_columns(false), m->get_background(0).y);
    double largest = 0;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            const double expected = test_la::nested_F(Mat{}, epi_columns(1, 5.0 * i, 4, 5.0 * j), e);
            EXPECT_NEAR(g.F[i][j], expected, 1e-8 * expected);
            largest = std::max(largest, g.F[i][j]);
        }
    EXPECT_TRUE(g.p.empty());
    ASSERT_EQ(g.perm_max.size(), 20u);
    for (double f : g.perm_max) EXPECT_GT(f, 0.0);

    // A second object scanning the same pair meets the same shuffles.
    const Vec first = g.perm_max;
    make(20, {{1, 4}}, false);
    m->scan_2d();
    EXPECT_EQ(m->get_result(0).epistasis->grid.perm_max, first);
}

TEST_F(Scan2DTest, PermutationTestersOfOneThreadShareOneRoomAndGiveTheValuesOfTestersWithTheirOwn) {
    // One thread: the testers of the five pairs one after the other fill the
    // same room of permuted responses (the earlier pair's values in it).
    const char* old = std::getenv("OMP_NUM_THREADS");
    const std::string saved = old != nullptr ? old : "";
    setenv("OMP_NUM_THREADS", "1", 1);
    make(20, {{1, 7}, {2, 9}, {9, 11}}, true);
    m->scan_2d();
    if (old != nullptr)
        setenv("OMP_NUM_THREADS", saved.c_str(), 1);
    else
        unsetenv("OMP_NUM_THREADS");
    const scan_grid g = m->get_result(0).epistasis->grid;

    // Every pair scanned alone, with scratch of its own.
    Vec largest(20, 0.0);
    int r0 = 0;
    for (int g1 : {1, 2, 9}) {
        int c0 = g1 == 9 ? 4 : 0;
        for (int g2 : g1 == 9 ? std::vector<int>{11} : std::vector<int>{7, 9}) {
            SCOPED_TRACE(std::to_string(g1) + " x " + std::to_string(g2));
            MCIM_I::pair_scan alone;
            MCIM_I::pair_scan_work own;
            own.perm_max.assign(20, 0.0);
            alone.has_cofactors = selector->get_pair_cofactors(0, g1, g2, alone.cofactors);
            m->scan_pair_cells(0, g1, g2, alone, own, nullptr);
            ASSERT_EQ(alone.rows, 2);
            ASSERT_EQ(alone.cols, 2);
            for (int i = 0; i < 2; ++i)
                for (int j = 0; j < 2; ++j)
                    EXPECT_EQ(g.F[r0 + i][c0 + j], alone.F[static_cast<std::size_t>(i) * 2 + j]) << i << "," << j;
            for (std::size_t r = 0; r < largest.size(); ++r) largest[r] = std::max(largest[r], own.perm_max[r]);
            c0 += 2;
        }
        r0 += 2;
    }
    EXPECT_EQ(g.perm_max, largest);
}

TEST_F(Scan2DTest, TraitWithoutScanPairsHasNoGrid) {
    make(0, {}, false);
    m->scan_2d();
    m->set_scan_threshold_2d();
    m->find_peaks_2d(true);
    const scan_grid g = m->get_result(0).epistasis->grid;
    EXPECT_TRUE(g.interval[0].empty());
    EXPECT_TRUE(g.F.empty());
    EXPECT_EQ(m->get_F_threshold_2d(0), 0.0);
    EXPECT_TRUE(m->get_epi_pairs(0).empty());
    EXPECT_TRUE(selector->cofactor_calls->empty());
}

// Peaks and support intervals on grids set by hand.
class Grid2DTest : public Scan2DTest {
protected:
    void set_grid(const std::vector<int>& rows, const std::vector<int>& cols, const Mat& F) {
        make(0, {{1, 7}}, false);
        Vec rp, cp;
        for (std::size_t i = 0; i < rows.size(); ++i) rp.push_back(static_cast<double>(i));
        for (std::size_t j = 0; j < cols.size(); ++j) cp.push_back(static_cast<double>(j));
        edit_epistasis(*m, 0, [&](epistasis_result& e) {
            e.grid.interval = {rows, cols};
            e.grid.pos = {rp, cp};
            e.grid.F = F;
        });
    }

    void set_critical_F(double F) {
        edit_epistasis(*m, 0, [&](epistasis_result& e) { e.critical_2d.F = F; });
    }

    // Degrees of freedom 4 and 100 and the significant peak at row i, column j.
    void set_peak(int i, int j) {
        const epistatic_pair p = grid_pair(i, j);
        edit_epistasis(*m, 0, [&](epistasis_result& e) {
            e.grid.df1 = 4;
            e.grid.df2 = 100;
            e.pairs = {p};
        });
    }

    // A significant peak at grid row i, column j (support interval not set).
    epistatic_pair grid_pair(int i, int j) const {
        const scan_grid g = m->get_result(0).epistasis->grid;
        epistatic_pair p;
        p.loci[0] = {g.interval[0][i], g.pos[0][i], 0, 0, i, {}};
        p.loci[1] = {g.interval[1][j], g.pos[1][j], 0, 0, j, {}};
        return p;
    }

    std::vector<std::array<int, 2>> peaks(bool significant) {
        m->find_peaks_2d(significant);
        const std::vector<epistatic_pair>& found = significant ? m->get_epi_pairs(0) : m->get_all_peaks_2d(0);
        std::vector<std::array<int, 2>> out;
        for (const epistatic_pair& p : found) out.push_back({p.loci[0].scan_index, p.loci[1].scan_index});
        return out;
    }
};

TEST_F(Grid2DTest, PeaksWithinContiguousWindows) {
    options.filter_window = 1;
    options.walk_speed = 1;  // W = 1
    // Rows 0-1 are interval 1, row 2 interval 3 (not contiguous with row 1).
    set_grid({1, 1, 3}, {7, 7, 8, 8}, {{2.0, 5.0, 5.0, 1.0}, {0.5, 3.0, 0.2, 0.9}, {9.0, 0.1, 0.8, 0.7}});
    set_critical_F(2.5);
    // Two tied maxima of one window are both peaks; the 9.0 of row 2 is a peak
    // although row 1 is next to it (the window stops at the interval gap).
    EXPECT_EQ(peaks(true), (std::vector<std::array<int, 2>>{{0, 1}, {0, 2}, {2, 0}}));
    // Without the threshold the same: 0.8 at (2, 2) is the largest of its
    // window but below 1.
    EXPECT_EQ(peaks(false), (std::vector<std::array<int, 2>>{{0, 1}, {0, 2}, {2, 0}}));
    std::array<std::vector<int>, 2> interval;
    std::array<Vec, 2> pos;
    for (const epistatic_pair& p : m->get_all_peaks_2d(0))
        for (int s = 0; s < 2; ++s) {
            interval[s].push_back(p.loci[s].interval);
            pos[s].push_back(p.loci[s].pos);
        }
    EXPECT_EQ(interval[0], (std::vector<int>{1, 1, 3}));
    EXPECT_EQ(interval[1], (std::vector<int>{7, 8, 7}));
    EXPECT_EQ(pos[0], (Vec{0, 0, 2}));
    EXPECT_EQ(pos[1], (Vec{1, 2, 0}));
}

// The window reaches W lines in each of the four directions, no further, and
// never over a gap between intervals: a larger cell exactly W lines away
// beats the cell, one W + 1 lines away or behind a gap does not.
TEST_F(Grid2DTest, PeakWindowReachesWLinesInEveryDirection) {
    options.filter_window = 2;
    options.walk_speed = 1;  // W = 2
    // Lines 0-6 are interval 1 (rows) or 7 (columns), lines 7-8 interval 3 or 9.
    const std::vector<int> rows = {1, 1, 1, 1, 1, 1, 1, 3, 3};
    const std::vector<int> cols = {7, 7, 7, 7, 7, 7, 7, 9, 9};
    struct window_case {
        const char* what;
        std::array<int, 2> cell, other;  // F 5 at cell, 6 at other, 1 elsewhere
        pair_list expected;
    };
    const std::vector<window_case> cases = {
        {"two rows above", {3, 3}, {5, 3}, {{5, 3}}},
        {"two rows below", {3, 3}, {1, 3}, {{1, 3}}},
        {"two columns to the right", {3, 3}, {3, 5}, {{3, 5}}},
        {"two columns to the left", {3, 3}, {3, 1}, {{3, 1}}},
        {"a corner of the window", {3, 3}, {1, 5}, {{1, 5}}},
        {"three rows above", {3, 3}, {6, 3}, {{3, 3}, {6, 3}}},
        {"three rows below", {3, 3}, {0, 3}, {{0, 3}, {3, 3}}},
        {"three columns to the right", {3, 3}, {3, 6}, {{3, 3}, {3, 6}}},
        {"three columns to the left", {3, 3}, {3, 0}, {{3, 0}, {3, 3}}},
        {"a gap above", {6, 3}, {7, 3}, {{6, 3}, {7, 3}}},
        {"a gap below", {7, 3}, {6, 3}, {{6, 3}, {7, 3}}},
        {"a gap to the right", {3, 6}, {3, 7}, {{3, 6}, {3, 7}}},
        {"a gap to the left", {3, 7}, {3, 6}, {{3, 6}, {3, 7}}},
    };
    for (const window_case& c : cases) {
        Mat F(rows.size(), Vec(cols.size(), 1.0));
        F[c.cell[0]][c.cell[1]] = 5.0;
        F[c.other[0]][c.other[1]] = 6.0;
        set_grid(rows, cols, F);
        set_critical_F(3);
        EXPECT_EQ(peaks(true), c.expected) << c.what;
    }
}

TEST_F(Grid2DTest, ZeroWindowMakesEveryCellItsOwnWindow) {
    options.filter_window = 0.5;
    options.walk_speed = 1;  // W = 0
    set_grid({1, 1}, {7, 7}, {{2.0, 0.5}, {0.0, 3.0}});
    set_critical_F(0.5);
    EXPECT_EQ(peaks(true), (std::vector<std::array<int, 2>>{{0, 0}, {0, 1}, {1, 1}}));
    // Every cell, the untested 0 included.
    EXPECT_EQ(peaks(false), (std::vector<std::array<int, 2>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
}

TEST_F(Grid2DTest, UntestedCellsAreNeverSignificantEvenAtAZeroThreshold) {
    options.filter_window = 0.5;
    options.walk_speed = 1;
    set_grid({1}, {7, 7}, {{0.0, 3.0}});
    set_critical_F(0.0);
    EXPECT_EQ(peaks(true), (std::vector<std::array<int, 2>>{{0, 1}}));
}

TEST_F(Grid2DTest, SupportIntervalsReachTheFirstLineBeyondTenTimesThePeakP) {
    // Rows: interval 1 (chromosome 1 from 0 cM), positions 0..4, then
    // interval 3 (not contiguous). Columns: interval 8 (chromosome 2, left
    // marker at 10 cM), positions 0..3.
    set_grid({1, 1, 1, 1, 1, 3}, {8, 8, 8, 8},
             {{1.0, 1.0, 30.0, 1.0},
              {29.0, 1.0, 29.0, 29.5},
              {1.0, 1.0, 29.9, 1.0},
              {1.0, 1.0, 30.0, 1.0},
              {1.0, 1.0, 29.8, 1.0},
              {1.0, 1.0, 29.9, 1.0}});
    set_peak(3, 2);
    const double p0 = StatFunc::FProb(4, 100, 30.0);
    ASSERT_LT(StatFunc::FProb(4, 100, 29.0), 10 * p0);
    ASSERT_GT(StatFunc::FProb(4, 100, 1.0), 10 * p0);

    m->support_interval_2d();
    ASSERT_EQ(m->get_epi_pairs(0).size(), 1u);
    const std::array<locus, 2>& r = m->get_epi_pairs(0)[0].loci;
    // Down column 2 from row 3: rows 2, 1, 0 stay within ten times p0; row 0
    // is the first row.
    EXPECT_DOUBLE_EQ(r[0].lower, 0.0);
    // Up: row 4, then row 5 is another, non-contiguous interval.
    EXPECT_DOUBLE_EQ(r[0].upper, 4.0);
    // Along row 3: column 1 has F 1, column 3 too; both are the bounds.
    EXPECT_DOUBLE_EQ(r[1].lower, 10.0 + 1.0);
    EXPECT_DOUBLE_EQ(r[1].upper, 10.0 + 3.0);

    // The same grid transposed: each dimension now ends the other way.
    const Mat G = m->get_result(0).epistasis->grid.F;
    Mat T(G[0].size(), Vec(G.size()));
    for (std::size_t i = 0; i < G.size(); ++i)
        for (std::size_t j = 0; j < G[i].size(); ++j) T[j][i] = G[i][j];
    set_grid({8, 8, 8, 8}, {1, 1, 1, 1, 1, 3}, T);
    set_peak(2, 3);
    m->support_interval_2d();
    ASSERT_EQ(m->get_epi_pairs(0).size(), 1u);
    const std::array<locus, 2>& s = m->get_epi_pairs(0)[0].loci;
    EXPECT_DOUBLE_EQ(s[0].lower, 10.0 + 1.0);
    EXPECT_DOUBLE_EQ(s[0].upper, 10.0 + 3.0);
    EXPECT_DOUBLE_EQ(s[1].lower, 0.0);
    EXPECT_DOUBLE_EQ(s[1].upper, 4.0);
}

}  // namespace

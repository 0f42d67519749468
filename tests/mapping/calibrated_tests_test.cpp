// The effect tables of two environments with and without the calibrated
// tests: a QTL whose effect lives in its environment deviations is left out
// by the default rule, with a note on the notes stream, and kept by the
// joint test; every group left out gets one note; the jackknife groups of the
// calibrated tests take one observation of every environment and replication.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "mapping/effect_tests.h"
#include "mapping/mcim_i.h"
#include "mapping/trait_result.h"
#include "numeric/f_dist.h"
#include "tests/mapping/deviation_fixture.h"
#include "tests/mapping/edit_result.h"
#include "tests/mapping/epi_map_fixture.h"
#include "tests/selection/env_population.h"
#include "tests/support/scratch.h"

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The data set of deviation_fixture.h.
class CalibratedTablesTest : public DeviationFixture {
protected:
    const std::vector<locus> both{episim::place(3, 0, 15, 25), episim::place(10, 0, 25, 35)};
};

mapping_options gibbs(bool calibrated) {
    mapping_options o;
    o.effects = resampling_choice::gibbs(1000);
    o.calibrated_tests = calibrated;
    return o;
}

TEST_F(CalibratedTablesTest, DefaultLeavesOutTheDeviationQtlWithANoteAndTheJointTestKeepsIt) {
    const std::string a_name = pop->chr_names[0] + "@20.0";
    {
        const auto m = estimated(gibbs(false), both);
        const trait_result r = m->get_result(0);
        ASSERT_EQ(r.qtl_tests.size(), 2u);
        // The table has its header and the row of B only.
        ASSERT_EQ(m->get_effect_lines(0).size(), 2u);
        EXPECT_EQ(m->get_effect_lines(0)[1].rfind("2-4 ", 0), 0u);
        EXPECT_FALSE(r.qtl_tests[0].kept);
        EXPECT_TRUE(r.qtl_tests[1].kept);
        // Together its effects are far beyond the critical F.
        ASSERT_TRUE(r.qtl_tests[0].joint_tested);
        EXPECT_EQ(r.qtl_tests[0].df1, 8.0);
        EXPECT_GT(r.qtl_tests[0].F, 2 * r.qtl_tests[0].F_critical);
        EXPECT_NEAR(StatFunc::FProb(8, r.qtl_tests[0].df2, r.qtl_tests[0].F_critical), 0.05, 1e-8);
        EXPECT_LT(r.qtl_tests[0].p, 1e-6);
        const std::vector<std::string> note = lines_of(notes.str());
        ASSERT_EQ(note.size(), 1u) << notes.str();
        EXPECT_EQ(
            note[0].rfind(
                "trait 1 (" + pop->get_trait_name(0) + "): QTL " + a_name + " left out of the effect table: F ", 0),
            0u)
            << note[0];
        EXPECT_NE(note[0].find("none of its effect or level p-values is below _SL_QTL"), std::string::npos);
        // Its estimates stay in the result all the same.
        EXPECT_EQ(r.effects.qtl.size(), 2u);
    }
    notes.str("");
    {
        const auto m = estimated(gibbs(true), both);
        const trait_result r = m->get_result(0);
        ASSERT_EQ(m->get_effect_lines(0).size(), 3u);
        EXPECT_EQ(notes.str(), "");
        for (const group_tests& g : r.qtl_tests) {
            EXPECT_TRUE(g.kept);
            EXPECT_TRUE(g.calibrated);
            EXPECT_LT(g.p, 0.05);
            for (int j = 0; j < 4; ++j) EXPECT_EQ(g.level_p[j].size(), 2u);
        }
        // What the Gibbs sampler gave is kept beside the tests.
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(r.qtl_tests[0].procedure_level_p[j].size(), 2u);
            EXPECT_GT(r.qtl_tests[0].procedure_se[j], 0.0);
        }
        // The offspring deviations of A are found; B has none to speak of.
        EXPECT_LT(r.qtl_tests[0].level_p[1][0], 0.01);
        EXPECT_LT(r.qtl_tests[1].effect_p[0], 0.05);
        // The table prints the calibrated p-values (NA below one degree of
        // freedom).
        const std::string row = m->get_effect_lines(0)[1];
        for (int j = 0; j < 4; ++j) {
            const double p = r.qtl_tests[0].effect_p[j];
            std::ostringstream cell;
            cell.setf(std::ios::fixed, std::ios::floatfield);
            cell.precision(6);
            if (std::isnan(p))
                cell << "NA ";
            else
                cell << p << ' ';
            EXPECT_NE(row.find(" " + cell.str()), std::string::npos) << row;
            EXPECT_EQ(r.effects.qtl[0].p[j], p) << j;
        }
    }
}

TEST_F(CalibratedTablesTest, EveryGroupLeftOutGetsOneNote) {
    // A third QTL and a pair where the data have no effect at all.
    std::vector<locus> qtl = both;
    qtl.push_back(episim::place(8, 0, 5, 15));
    const std::vector<epistatic_pair> pairs = {
        episim::placed_pair(episim::place(1, 0, 0, 5), episim::place(11, 0, 45, 50))};
    for (const bool calibrated : {false, true}) {
        SCOPED_TRACE(calibrated ? "calibrated" : "default");
        notes.str("");
        const auto m = estimated(gibbs(calibrated), qtl, pairs);
        const trait_result r = m->get_result(0);
        std::vector<std::string> left_out;
        for (std::size_t q = 0; q < r.qtl_tests.size(); ++q)
            if (!r.qtl_tests[q].kept)
                left_out.push_back("QTL " + pop->chr_names[q == 2 ? 1 : 0] + "@" +
                                   (q == 0   ? "20.0"
                                    : q == 1 ? "30.0"
                                             : "10.0"));
        ASSERT_EQ(r.pair_tests.size(), 1u);
        if (!r.pair_tests[0].kept)
            left_out.push_back("QTL pair " + pop->chr_names[0] + "@0.0 x " + pop->chr_names[1] + "@40.0");
        const std::vector<std::string> note = lines_of(notes.str());
        ASSERT_EQ(note.size(), left_out.size()) << notes.str();
        for (std::size_t i = 0; i < note.size(); ++i) {
            EXPECT_NE(note[i].find(left_out[i] + " left out of the effect table: F "), std::string::npos) << note[i];
            EXPECT_NE(note[i].find(" df in the final model, critical F "), std::string::npos) << note[i];
        }
        // The rows of the table are the groups kept.
        EXPECT_EQ(m->get_effect_lines(0).size(), 1 + qtl.size() - (left_out.size() - (r.pair_tests[0].kept ? 0 : 1)));
        EXPECT_EQ(m->get_epi_effect_lines(0).size(), r.pair_tests[0].kept ? 2u : 1u);
        // The null QTL and the null pair are left out under either rule.
        EXPECT_FALSE(r.qtl_tests[2].kept);
        EXPECT_FALSE(r.pair_tests[0].kept);
    }
}

// Three environments, two replications, cells of unequal size: group g holds
// the g-th observation of every environment x replication cell.
TEST(CrossGroups, EachGroupTakesOneObservationOfEveryCell) {
    // Observations: environment e = i / 8, replication r = (i / 4) % 2 for
    // the first 24, then two more of environment 0, replication 1.
    trait_background b;
    const std::size_t n = 26;
    b.y.assign(n, 1.0);
    b.U_env.assign(3, Vec(n, 0.0));
    b.U_rep.assign(2, Vec(n, 0.0));
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t e = i < 24 ? i / 8 : 0;
        const std::size_t r = i < 24 ? (i / 4) % 2 : 1;
        b.U_env[e][i] = 1.0;
        b.U_rep[r][i] = 1.0;
    }
    const std::vector<std::vector<int>> groups = EffectTests::cross_groups(b);
    ASSERT_EQ(groups.size(), 6u);
    for (std::size_t g = 0; g < 4; ++g) {
        // One of each of the six cells.
        const std::vector<int> want = {static_cast<int>(g),      static_cast<int>(4 + g),  static_cast<int>(8 + g),
                                       static_cast<int>(12 + g), static_cast<int>(16 + g), static_cast<int>(20 + g)};
        EXPECT_EQ(groups[g], want) << g;
    }
    EXPECT_EQ(groups[4], std::vector<int>{24});
    EXPECT_EQ(groups[5], std::vector<int>{25});
    // One environment and no replications: every observation alone.
    trait_background one;
    one.y.assign(5, 0.0);
    const std::vector<std::vector<int>> alone = EffectTests::cross_groups(one);
    ASSERT_EQ(alone.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(alone[static_cast<std::size_t>(i)], std::vector<int>{i});
}

}  // namespace

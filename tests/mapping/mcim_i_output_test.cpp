// The result blocks of the epistasis analysis byte for byte, on state set by
// hand: trait lines, scan blocks, the "_plot_epistasis" grid, the effect
// tables and which of them a trait gets, the all-peaks text and the companion
// file.
#include <gtest/gtest.h>

#include <array>
#include <sstream>

#include "tests/mapping/edit_result.h"
#include "tests/mapping/epi_map_fixture.h"
#include "tests/support/scratch.h"
#include "tests/mapping/trait_start.h"

namespace {

// Two chromosomes of 6 markers 10 cM apart (names C1M1 ... C2M6, interval
// width 13), two traits T1 and T2.
class OutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        options.scan_2d = true;
        options.show_all_peaks = true;
        episim::design d;
        d.lines = 10;
        d.crosses = 30;
        d.traits = 2;
        pop = episim::load(d, hv_test::scratch_dir().string());
        m = std::make_unique<MCIM_I>(std::make_unique<episim::preset_selector>(*pop), *pop);
        m->set_options(options);
        start_traits(*m, 0);
        m->reset_search_members();

        // Trait 1: a 2 x 1 grid (interval 1 by interval 4), a kept QTL line
        // and a kept pair line. Trait 2: no scan, no grid, only headers.
        trait_result r = m->get_result(0);
        r.critical.F = 3.5;
        r.profile.interval = {1, 1};
        r.profile.pos = {0, 5};
        r.profile.F = {1.25, 4};
        m->set_result(0, r);
        edit_epistasis(*m, 0, [](epistasis_result& e) {
            e.scan_pairs = {std::vector<int>{1}, std::vector<int>{4}};
            e.grid.interval = {std::vector<int>{1, 1}, std::vector<int>{4}};
            e.grid.pos = {Vec{0, 5}, Vec{0}};
            e.grid.F = {{7.1234}, {0}};
            e.critical_2d.F = 6.5;
        });
        // Both traits have a pair.
        for (int t = 0; t < 2; ++t)
            edit_epistasis(*m, t, [](epistasis_result& e) {
                e.pairs = {episim::placed_pair(episim::place(1, 0), episim::place(4, 0))};
            });
        edit_texts(*m, 0, [](MCIM::trait_texts& x) {
            x.effect_lines = {"QH", "QR"};
            x.epi_effect_lines = {"EH", "ER"};
            x.all_peaks_2d = "AP\n";
        });
        edit_texts(*m, 1, [](MCIM::trait_texts& x) {
            x.effect_lines = {"QH"};
            x.epi_effect_lines = {"EH"};
        });
    }

    std::string output(bool show_selection, bool show_plot) const {
        std::ostringstream os;
        m->output(os, 4, 15, show_selection, show_plot);
        return os.str();
    }

    std::unique_ptr<data> pop;
    mapping_options options;
    std::unique_ptr<MCIM_I> m;
};

TEST_F(OutputTest, TraitBlocksWithEverySection) {
    EXPECT_EQ(output(false, true),
              "_trait1 T1\n\n"
              "_plot_QTL\n_critical_value 3.50\n_interval 1 1 ;\n_distance 0.00 5.00 ;\n1.25 4.00 ;\n\n"
              "_plot_epistasis\n_critical_value 6.5000\n"
              "_interval_i \n1\t1\t;\n_interval_j \n4\t;\n"
              "_distance_i \n0.0000\t5.0000\t;\n_distance_j \n0.0000\t;\n"
              "7.1234\t;\n0.0000\t;\n\n"
              "_QTL_effect\nQH;\nQR;\n"
              "AP\n"
              "_epistasis_effect\nEH;\nER;\n"
              "_trait2 T2\n\n"
              "_plot_QTL\n_critical_value 0.00\n_interval ;\n_distance ;\n;\n\n");
}

TEST_F(OutputTest, SwitchedOffSectionsAndTraitsWithoutPairs) {
    // Without the plots only the trait lines and the tables remain.
    EXPECT_EQ(output(false, false),
              "_trait1 T1\n\n_QTL_effect\nQH;\nQR;\nAP\n_epistasis_effect\nEH;\nER;\n_trait2 T2\n\n");

    // Without epistatic pairs neither the all-peaks text nor the table is
    // written; without the 2D scan neither the grid nor the all-peaks text.
    const std::vector<epistatic_pair> pairs = m->get_epi_pairs(0);
    edit_epistasis(*m, 0, [](epistasis_result& e) { e.pairs.clear(); });
    EXPECT_EQ(output(false, false), "_trait1 T1\n\n_QTL_effect\nQH;\nQR;\n_trait2 T2\n\n");
    edit_epistasis(*m, 0, [&](epistasis_result& e) { e.pairs = pairs; });
    options.scan_2d = false;
    m->set_options(options);
    const std::string off = output(false, true);
    EXPECT_EQ(off.find("_plot_epistasis"), std::string::npos);
    EXPECT_EQ(off.find("AP\n"), std::string::npos);
    EXPECT_NE(off.find("_epistasis_effect\nEH;\nER;\n"), std::string::npos);
}

TEST_F(OutputTest, AResultWithoutAnEpistasisPartReadsAsOneWithoutPairs) {
    // A result placed from a single-locus analysis (no epistasis part) writes
    // as a trait without pairs, and a later step can fill its part in.
    const std::string with_empty_part = [&] {
        edit_epistasis(*m, 1, [](epistasis_result& e) { e = epistasis_result(); });
        return output(false, true);
    }();
    trait_result plain = m->get_result(1);
    plain.epistasis.reset();
    m->set_result(1, plain);
    EXPECT_TRUE(m->get_epi_pairs(1).empty());
    EXPECT_EQ(output(false, true), with_empty_part);
    edit_epistasis(
        *m, 1, [](epistasis_result& e) { e.pairs = {episim::placed_pair(episim::place(1, 0), episim::place(4, 0))}; });
    EXPECT_EQ(m->get_epi_pairs(1).size(), 1u);
}

TEST_F(OutputTest, AllPeaksText) {
    epistatic_pair peak = episim::placed_pair(episim::place(1, 5), episim::place(9, 2.5));
    peak.loci[0].scan_index = 1;
    peak.loci[1].scan_index = 0;
    edit_epistasis(*m, 0, [&](epistasis_result& e) {
        e.all_peaks = {peak};
        e.grid.F[1][0] = 12.345;
    });
    m->format_all_peaks_2d(4);
    EXPECT_EQ(m->get_texts(0).all_peaks_2d,
              "_all_peaks_2D\n_critval_value6.50\n"
              "QTL_i     interval_i     position_i  QTL_j     interval_j     position_j  \n"
              "1-1       C1M01-C1M02    5.0         2-3       C2M03-C2M04    22.5        12.35     \n"
              "\n");
    // A trait without peaks has no text at all.
    EXPECT_EQ(m->get_texts(1).all_peaks_2d, "");
}

TEST_F(OutputTest, CompanionFileHasTheThreeTextsPerTrait) {
    const std::array<std::array<const char*, 3>, 2> given = {{{"H1\n", "E1\n", "V1\n"}, {"H2\n", "\n", "V2\n"}}};
    for (int t = 0; t < 2; ++t)
        edit_texts(*m, t, [&](MCIM::trait_texts& x) {
            x.h2 = given[t][0];
            x.epi_h2 = given[t][1];
            x.var_comp = given[t][2];
        });
    std::ostringstream os;
    m->output_heritability(os);
    EXPECT_EQ(os.str(), "_trait1 T1\n\nH1\nE1\nV1\n_trait2 T2\n\nH2\n\nV2\n");
}

}  // namespace

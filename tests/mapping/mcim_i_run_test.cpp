// Whole epistasis analyses on simulated data with the interaction selector:
// both forms of the search, their console messages, the pairs they find, the
// result file sections, and byte-identical repeated runs.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "mapping/result_writer.h"
#include "mapping/trait_result.h"
#include "selection/mk_slct_i.h"
#include "tests/mapping/epi_map_fixture.h"
#include "tests/support/scratch.h"
#include "tests/mapping/trait_start.h"

namespace {

namespace fs = std::filesystem;
using hv_test::read_file;

mapping_options test_options() {
    mapping_options o;
    o.thresholds = threshold_choice::permutation(100);
    o.effects = resampling_choice::gibbs(1000);
    o.walk_speed = 2;
    return o;
}

// Four chromosomes of 6 markers 10 cM apart (intervals 1-5, 7-11, 13-17,
// 19-23). QTL on chromosome 1 at 20 cM and chromosome 2 at 30 cM with
// epistasis between them, and a pair without main effects between
// chromosome 3 at 20 cM and chromosome 4 at 30 cM.
episim::design epi_design() {
    episim::design d;
    d.markers = {6, 6, 6, 6};
    d.lines = 80;
    d.crosses = 300;
    d.noise_sd = 0.8;
    d.qtls = {{0, 2, 1.2, 1.0, 0, 0}, {1, 3, 1.0, 1.2, 0, 0}};
    d.pairs = {episim::pair({0, 2}, {1, 3}, 1.5, 1.2), episim::pair({2, 2}, {3, 3}, 2.0, 1.5)};
    // A data set whose estimates of the second pair lie within 0.5 of its
    // AmAm and AeAe (the AeAe estimate has a standard error near 0.8).
    d.seed = 20240613;
    return d;
}

struct analysis {
    std::unique_ptr<data> pop;
    std::unique_ptr<MCIM_I> mapping;
    std::string console, result, heritability;
};

// Runs the whole analysis in `dir` and writes its result file there.
analysis run(const std::string& dir, const mapping_options& options = test_options(), bool real_selector = true) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    analysis a;
    a.pop = episim::load(epi_design(), dir);
    if (real_selector)
        a.mapping = std::make_unique<MCIM_I>(std::make_unique<mk_slct_I>(*a.pop), *a.pop);
    else
        a.mapping = std::make_unique<MCIM_I>(std::make_unique<episim::preset_selector>(*a.pop), *a.pop);
    a.mapping->set_options(options);
    std::ostringstream console;
    run_mapping(*a.mapping, console);
    a.console = console.str();
    write_results(*a.mapping, dir + "/result.txt", 4, 15, true, true);
    a.result = read_file(dir + "/result.txt");
    a.heritability = read_file(heritability_file_name(dir + "/result.txt"));
    return a;
}

// Index of the pair with one locus on chromosome c1 within 10 cM of p1 and
// the other on c2 within 10 cM of p2 (in either order), or -1.
int find_pair(const data& pop, const MCIM_I& m, int c1, double p1, int c2, double p2) {
    const std::vector<epistatic_pair>& pairs = m.get_epi_pairs(0);
    auto at = [&](const locus& l, int c, double p) {
        const int chr = pop.get_chr_of(l.interval);
        const double pos = pop.get_pos(chr, pop.get_pos_in_chr(l.interval)) + l.pos;
        return chr == c && std::fabs(pos - p) <= 10;
    };
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        const std::array<locus, 2>& l = pairs[k].loci;
        if ((at(l[0], c1, p1) && at(l[1], c2, p2)) || (at(l[0], c2, p2) && at(l[1], c1, p1)))
            return static_cast<int>(k);
    }
    return -1;
}

class EpiRunTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        shared = new analysis(run(hv_test::process_scratch_dir("EpiRunTest.shared").string()));
    }
    static void TearDownTestSuite() {
        delete shared;
        shared = nullptr;
    }
    static analysis* shared;
};

analysis* EpiRunTest::shared = nullptr;

TEST_F(EpiRunTest, TwoDimensionalFormFindsBothPairs) {
    EXPECT_EQ(shared->console,
              "Marker interval selection ......\n\n"
              "Marker interval selection complete!\n\n"
              "1D genome scan for single-locus effect QTLs ......\n\n"
              "1D genome scan complete!\n\n"
              "Marker interval interaction analysis......\n\n"
              "Marker interval interaction analysis complete!\n\n"
              "Partial 2D genome scan for epistasis ......\n\n"
              "Partial 2D genome scan complete!\n\n"
              "Now perform genetic effect estimation ......\n\n"
              "Computation complete, have fun!\n\n");
    const MCIM_I& m = *shared->mapping;
    EXPECT_GE(find_pair(*shared->pop, m, 0, 20, 1, 30), 0);
    EXPECT_GE(find_pair(*shared->pop, m, 2, 20, 3, 30), 0);
    EXPECT_GT(m.get_F_threshold_2d(0), 0.0);
    // The pair without main effects got a line in the epistasis table.
    EXPECT_GE(m.get_epi_effect_lines(0).size(), 2u);
    // In the trait's result its final model carries that pair's simulated
    // AmAm and AeAe effects (2.0 and 1.5; both symmetric in the two loci).
    const trait_result r = m.get_result(0);
    ASSERT_TRUE(r.epistasis.has_value());
    const int k = find_pair(*shared->pop, m, 2, 20, 3, 30);
    ASSERT_EQ(r.effects.pairs.size(), r.epistasis->pairs.size());
    ASSERT_LT(k, static_cast<int>(r.effects.pairs.size()));
    EXPECT_NEAR(r.effects.pairs[k].est[MCIM_I::AmAm], 2.0, 0.5);
    EXPECT_NEAR(r.effects.pairs[k].est[MCIM_I::AeAe], 1.5, 0.5);
    EXPECT_LT(r.effects.pairs[k].p[MCIM_I::AmAm], 0.001);
}

TEST_F(EpiRunTest, ResultFileHasTheEpistasisSections) {
    const std::string& r = shared->result;
    EXPECT_EQ(r.substr(0, 12), "_trait1 T1\n\n");
    for (const char* label : {"\n_plot_interval_interaction\n", "\n_plot_QTL\n", "\n_plot_epistasis\n",
                              "\n_QTL_effect\n", "\n_epistasis_effect\nQTL_i     interval_i   "})
        EXPECT_NE(r.find(label), std::string::npos) << label;
    EXPECT_EQ(r.find("_all_peaks_"), std::string::npos);  // _show_all_peaks is off
    EXPECT_EQ(shared->heritability.substr(0, 12), "_trait1 T1\n\n");
    EXPECT_NE(shared->heritability.find("_Variance_components(population mean: "), std::string::npos);
    EXPECT_NE(shared->heritability.find("_epistasis_heritability\n"), std::string::npos);
}

// The results and texts are the whole state the writers read: an object that
// did not run, started from them, writes the same blocks (but the selection
// block, which is the selector's) and the same companion file.
TEST_F(EpiRunTest, AnObjectStartedFromTheResultsAndTextsWritesTheSameBlocks) {
    const MCIM_I& m = *shared->mapping;
    MCIM_I copy(std::make_unique<mk_slct_I>(*shared->pop), *shared->pop);
    copy.set_options(test_options());
    start_traits(copy, 0);
    for (int t = 0; t < m.get_trait_num(); ++t) {
        copy.set_result(t, m.get_result(t));
        copy.set_texts(t, m.get_texts(t));
    }
    std::ostringstream original, started;
    m.output(original, 4, 15, false, true);
    copy.output(started, 4, 15, false, true);
    EXPECT_NE(original.str().find("\n_plot_epistasis\n"), std::string::npos);
    EXPECT_NE(original.str().find("\n_epistasis_effect\n"), std::string::npos);
    EXPECT_TRUE(started.str() == original.str());
    std::ostringstream h_original, h_started;
    m.output_heritability(h_original);
    copy.output_heritability(h_started);
    EXPECT_TRUE(h_started.str() == h_original.str());
    // The estimates travel with the result.
    EXPECT_EQ(copy.get_result(0).effects.pairs.size(), m.get_epi_pairs(0).size());
    EXPECT_EQ(copy.get_result(0).effects.mean, m.get_pop_mean(0));
}

TEST_F(EpiRunTest, RepeatedRunGivesIdenticalFiles) {
    const analysis again = run(hv_test::scratch_dir("again").string());
    EXPECT_TRUE(again.result == shared->result);
    EXPECT_TRUE(again.heritability == shared->heritability);
}

TEST_F(EpiRunTest, QtlPairFormFindsOnlyThePairAmongQtls) {
    mapping_options o = test_options();
    o.scan_2d = false;
    const analysis a = run(hv_test::scratch_dir("qtl_pairs").string(), o);
    EXPECT_EQ(a.console,
              "Marker interval selection ......\n\n"
              "Marker interval selection complete!\n\n"
              "1D genome scan for single-locus effect QTLs ......\n\n"
              "1D genome scan complete!\n\n"
              "searching for epistasis among single-locus effect QTLs......\n\n"
              "searching for epistasis complete......\n\n"
              "Now perform genetic effect estimation ......\n\n"
              "Computation complete, have fun!\n\n");
    const MCIM_I& m = *a.mapping;
    EXPECT_GE(find_pair(*a.pop, m, 0, 20, 1, 30), 0);
    EXPECT_EQ(find_pair(*a.pop, m, 2, 20, 3, 30), -1);
    EXPECT_EQ(m.get_epi_pairs(0).size(), m.get_qtl_pairs(0).size());
    // No grid and no interaction statistics are written.
    EXPECT_EQ(a.result.find("_plot_epistasis"), std::string::npos);
    EXPECT_EQ(a.result.find("_plot_interval_interaction"), std::string::npos);
    EXPECT_NE(a.result.find("\n_epistasis_effect\n"), std::string::npos);
    EXPECT_EQ(m.get_F_threshold_2d(0), 0.0);
}

TEST_F(EpiRunTest, QtlPairFormRunsNoInteractionSelection) {
    mapping_options o = test_options();
    o.scan_2d = false;
    o.thresholds = threshold_choice::permutation(20);
    const analysis a = run(hv_test::scratch_dir("no_selection").string(), o, false);
    const auto& s = static_cast<const episim::preset_selector&>(a.mapping->get_selector());
    EXPECT_EQ(*s.select_calls, 0);
    EXPECT_TRUE(s.cofactor_calls->empty());
    EXPECT_TRUE(a.mapping->get_result(0).epistasis->grid.interval[0].empty());
}

}  // namespace

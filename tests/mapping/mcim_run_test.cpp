// Whole analyses on simulated data: the run sequence and its messages, the
// result file section by section, the companion heritability file, the QTL
// found, reproducibility, the threshold without permutations, and failed writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include "mapping/effect_order.h"
#include "mapping/result_writer.h"
#include "mapping/trait_result.h"
#include "numeric/f_dist.h"
#include "tests/mapping/mapping_probe.h"
#include "tests/selection/sim_population.h"
#include "tests/support/scratch.h"
#include "tests/support/text_lines.h"
#include "tests/mapping/trait_start.h"

namespace {

namespace fs = std::filesystem;
using hv_test::read_file;
using hv_test::split_lines;
using hv_test::words;

// A fixed-point number with exactly `decimals` decimals: -?digits.digits.
bool is_fixed(const std::string& w, int decimals) {
    std::size_t i = w.empty() || w[0] != '-' ? 0 : 1;
    const std::size_t point = w.find('.');
    if (point == std::string::npos || point == i || w.size() - point - 1 != static_cast<std::size_t>(decimals))
        return false;
    for (std::size_t k = i; k < w.size(); ++k)
        if (k != point && !std::isdigit(static_cast<unsigned char>(w[k]))) return false;
    return true;
}

bool two_decimals(const std::string& w) { return is_fixed(w, 2); }

// The text of the cell of `width` characters at `from`, without its padding;
// empty when the line is too short or the text fills the whole cell.
std::string cell(const std::string& line, std::size_t from, std::size_t width) {
    if (line.size() < from + width) return "";
    std::string c = line.substr(from, width);
    const std::size_t end = c.find_last_not_of(' ');
    if (end == std::string::npos || end + 1 == width) return "";
    return c.substr(0, end + 1);
}

// Settings of the test runs: fewer permutations and Gibbs samples than the
// defaults, single-locus mapping, every block written.
mapping_options test_options() {
    mapping_options o;
    o.thresholds = threshold_choice::permutation(200);
    o.effects = resampling_choice::gibbs(1000);
    o.show_all_peaks = true;
    return o;
}

// Two traits on three chromosomes of 7 markers 10 cM apart (intervals 1-6,
// 8-13, 15-20); QTL at 20 cM on chromosome 1 and at 40 cM on chromosome 3.
sim::design two_qtl_design() {
    sim::design d;
    d.markers = {7, 7, 7};
    d.lines = 50;
    d.observations = 250;
    d.traits = 2;
    d.missing_rate = 0.04;
    d.qtls = {{0, 2, 1.5, 1.0, 0.0, 0.0}, {2, 4, 0.0, 1.2, 0.8, 0.0}};
    // A seed whose four estimates of the planted effects lie within 0.4 of
    // them (the offspring effects have standard errors near 0.27).
    d.seed = 20240604;
    return d;
}

struct analysis {
    std::unique_ptr<data> pop;
    std::unique_ptr<MCIM> mapping;
    std::string console;
};

analysis run(const sim::design& d, const std::string& dir, const mapping_options& options = test_options()) {
    analysis a;
    a.pop = sim::load(d, dir);
    std::ostringstream console;
    a.mapping = new_mapping(*a.pop, console);
    a.mapping->set_options(options);
    run_mapping(*a.mapping, console);
    a.console = console.str();
    return a;
}

class RunTest : public ::testing::Test {
protected:
    // The two-QTL analysis is run once per test process, by the first test
    // that needs it (inside the test, so that a failure fails that test).
    void SetUp() override {
        if (shared) shared->mapping->set_options(test_options());
        if (!shared) {
            dir = hv_test::process_scratch_dir("RunTest.shared").string();
            shared = std::make_unique<analysis>(run(two_qtl_design(), dir));
            write_results(*shared->mapping, dir + "/result.txt", 4, 15, true, true);
        }
    }
    static void TearDownTestSuite() { shared.reset(); }

    static std::string dir;
    static std::unique_ptr<analysis> shared;
};

std::string RunTest::dir;
std::unique_ptr<analysis> RunTest::shared;

TEST_F(RunTest, RunSequenceWritesItsSixMessagesInOrder) {
    EXPECT_EQ(shared->console,
              "Marker interval selection ......\n\n"
              "Marker interval selection complete!\n\n"
              "1D genome scan for single-locus effect QTLs ......\n\n"
              "1D genome scan complete!\n\n"
              "Now perform genetic effect estimation ......\n\n"
              "Computation complete, have fun!\n\n");
}

TEST_F(RunTest, ResultFileSectionBySection) {
    const MCIM& m = *shared->mapping;
    const std::vector<std::string> lines = split_lines(read_file(dir + "/result.txt"));
    const std::string interval_line = "_interval 1 2 3 4 5 6 8 9 10 11 12 13 15 16 17 18 19 20 ;";
    const int iw = 15;  // marker names of 5 characters
    std::size_t i = 0;
    auto next = [&]() -> const std::string& {
        static const std::string end_of_file = "<end of file>";
        return i < lines.size() ? lines[i++] : end_of_file;
    };
    for (int t = 0; t < 2; ++t) {
        SCOPED_TRACE("trait " + std::to_string(t + 1));
        EXPECT_EQ(next(), "_trait " + std::to_string(t + 1) + " T" + std::to_string(t + 1));
        EXPECT_EQ(next(), "");

        // Selection block.
        std::string selected = "_selected_interval ";
        for (int g : m.get_selector().get_selected(t)) selected += std::to_string(g) + " ";
        EXPECT_EQ(next(), selected);
        EXPECT_EQ(next(), "_plot_interval");
        std::vector<std::string> w = words(next());
        ASSERT_EQ(w.size(), 2u);
        EXPECT_EQ(w[0], "_critical_value");
        EXPECT_TRUE(two_decimals(w[1])) << w[1];
        EXPECT_NEAR(std::stod(w[1]), m.get_selector().get_F_threshold(t), 0.005);
        EXPECT_EQ(next(), interval_line);
        w = words(next());
        ASSERT_EQ(w.size(), 19u);
        EXPECT_EQ(w.back(), ";");
        for (std::size_t k = 0; k + 1 < w.size(); ++k) EXPECT_TRUE(two_decimals(w[k])) << w[k];
        EXPECT_EQ(next(), "");

        // Scan block: 10 positions in each of the 18 intervals.
        EXPECT_EQ(next(), "_plot_QTL");
        w = words(next());
        ASSERT_EQ(w.size(), 2u);
        EXPECT_EQ(w[0], "_critical_value");
        EXPECT_NEAR(std::stod(w[1]), m.get_F_threshold(t), 0.005);
        w = words(next());
        ASSERT_EQ(w.size(), 182u);
        EXPECT_EQ(w[0], "_interval");
        EXPECT_EQ(w[1], "1");
        EXPECT_EQ(w[10], "1");
        EXPECT_EQ(w[11], "2");
        EXPECT_EQ(w[180], "20");
        w = words(next());
        ASSERT_EQ(w.size(), 182u);
        EXPECT_EQ(w[0], "_distance");
        EXPECT_EQ(w[1], "0.00");
        EXPECT_EQ(w[10], "9.00");
        EXPECT_EQ(w[11], "0.00");
        w = words(next());
        ASSERT_EQ(w.size(), 181u);
        for (std::size_t k = 0; k + 1 < w.size(); ++k) EXPECT_TRUE(two_decimals(w[k])) << w[k];
        EXPECT_EQ(next(), "");

        // All peaks.
        EXPECT_EQ(next(), "_all_peaks_1D");
        EXPECT_EQ(next().substr(0, 16), "_critical_value ");
        EXPECT_EQ(next(), "QTL       interval       position    F           ");
        int peaks = 0;
        while (i < lines.size() && !lines[i].empty()) {
            const std::string row = next();
            const std::string head = cell(row, 0, 10);
            EXPECT_TRUE(head.size() == 3 && head[1] == '-') << row;
            EXPECT_EQ(cell(row, 10, iw).size(), 11u) << row;
            EXPECT_TRUE(is_fixed(cell(row, 10 + iw, 12), 1)) << row;
            EXPECT_TRUE(is_fixed(cell(row, 10 + iw + 12, 10), 2)) << row;
            ++peaks;
        }
        EXPECT_GT(peaks, 0);
        EXPECT_EQ(next(), "");

        // Effect table: header, then one row per QTL, every line 196 characters and ";".
        EXPECT_EQ(next(), "_QTL_effect");
        const std::string header = next();
        EXPECT_EQ(header, m.get_effect_lines(t)[0] + ";");
        EXPECT_EQ(header.size(), 197u);
        const std::size_t qtl = m.get_qtl(t).size();
        EXPECT_EQ(qtl, 2u);
        for (std::size_t q = 0; q < qtl; ++q) {
            const std::string row = next();
            EXPECT_EQ(row, m.get_effect_lines(t)[q + 1] + ";");
            EXPECT_EQ(row.size(), 197u) << row;
            // Cells of 12 after the row head, each a fixed-point number: 4 decimals
            // for estimates and standard errors, 6 for p-values.
            for (int c = 0; c < 12; ++c) {
                const int decimals = c % 3 == 2 ? 6 : 4;
                EXPECT_TRUE(is_fixed(cell(row, 10 + iw + 12 + 15 + 12 * c, 12), decimals))
                    << "cell " << c << " of " << row;
            }
        }
    }
    EXPECT_EQ(i, lines.size()) << "unexpected lines after the last trait";
}

TEST_F(RunTest, LargeQtlAreFoundAtTheirIntervals) {
    const MCIM& m = *shared->mapping;
    for (int t = 0; t < 2; ++t) {
        SCOPED_TRACE("trait " + std::to_string(t + 1));
        const std::vector<locus>& qtl = m.get_qtl(t);
        ASSERT_EQ(qtl.size(), 2u);
        // 20 cM on chromosome 1 is marker 3 (intervals 2 and 3 meet there);
        // 40 cM on chromosome 3 is marker 19 (intervals 18 and 19).
        const double x[2] = {qtl[0].pos + 10 * (qtl[0].interval - 1), qtl[1].pos + 10 * (qtl[1].interval - 15)};
        const double truth[2] = {20, 40};
        for (int q = 0; q < 2; ++q) {
            EXPECT_NEAR(x[q], truth[q], 5);
            // The support interval holds the peak and the true position.
            EXPECT_LE(qtl[q].lower, std::min(x[q], truth[q]));
            EXPECT_GE(qtl[q].upper, std::max(x[q], truth[q]));
        }
        // The row heads name the chromosome and the interval on it.
        EXPECT_EQ(m.get_effect_lines(t)[1].substr(0, 2), "1-");
        EXPECT_EQ(m.get_effect_lines(t)[2].substr(0, 2), "3-");
    }
    // Effect sizes of the first QTL (Am 1.5, Ae 1.0) and of the second (Ae 1.2, Dm 0.8).
    // The estimates are in table order.
    const fitted_effects e = m.get_result(0).effects;
    ASSERT_EQ(e.qtl.size(), 2u);
    const int am = table_index(qtl_effect::Am), ae = table_index(qtl_effect::Ae), dm = table_index(qtl_effect::Dm);
    EXPECT_NEAR(e.qtl[0].est[am], 1.5, 0.4);
    EXPECT_NEAR(e.qtl[0].est[ae], 1.0, 0.4);
    EXPECT_NEAR(e.qtl[1].est[ae], 1.2, 0.4);
    EXPECT_NEAR(e.qtl[1].est[dm], 0.8, 0.4);
    EXPECT_LT(e.qtl[0].p[am], 0.001);
    EXPECT_LT(e.qtl[1].p[ae], 0.001);
}

TEST_F(RunTest, HeritabilitiesAreSharesOfThePhenotypicVariance) {
    const MCIM& m = *shared->mapping;
    for (int t = 0; t < 2; ++t) {
        const trait_result r = m.get_result(t);
        ASSERT_EQ(r.h2.qtl.size(), 2u);
        ASSERT_EQ(r.effects.qtl.size(), 2u);
        double total = 0;
        for (int j = 0; j < 4; ++j) {  // Am, Ae, Dm, De
            double sum = 0;
            for (std::size_t q = 0; q < 2; ++q) {
                const double h2 = r.h2.qtl[q][j];
                const double est = r.effects.qtl[q].est[j];
                EXPECT_GE(h2, 0);
                // An effect counts only when significant.
                if (!(r.effects.qtl[q].p[j] < m.get_options().SL_effect)) {
                    EXPECT_EQ(h2, 0);
                }
                const double c = table_effect(j) == qtl_effect::Ae ? 1.25 : 0.5;
                if (h2 > 0) {
                    EXPECT_NEAR(h2 * r.h2.var_p, c * est * est, 1e-9);
                }
                sum += h2;
            }
            EXPECT_NEAR(r.h2.qtl_total[j], sum, 1e-12);
            total += sum;
        }
        EXPECT_GT(total, 0.1);
        EXPECT_LT(total, 1);
    }
}

// The results and texts are the whole state the writers read: an object that
// did not run, started from them, writes the same blocks (but the selection
// block, which is the selector's) and the same companion file.
TEST_F(RunTest, AnObjectStartedFromTheResultsAndTextsWritesTheSameBlocks) {
    const MCIM& m = *shared->mapping;
    std::ostringstream console;
    const std::unique_ptr<MCIM> copy = new_mapping(*shared->pop, console);
    copy->set_options(test_options());
    start_traits(*copy, 0);
    for (int t = 0; t < m.get_trait_num(); ++t) {
        copy->set_result(t, m.get_result(t));
        copy->set_texts(t, m.get_texts(t));
    }
    std::ostringstream original, started;
    m.output(original, 4, 15, false, true);
    copy->output(started, 4, 15, false, true);
    EXPECT_NE(original.str().find("\n_plot_QTL\n"), std::string::npos);
    EXPECT_NE(original.str().find("\n_QTL_effect\n"), std::string::npos);
    EXPECT_TRUE(started.str() == original.str());
    std::ostringstream h_original, h_started;
    m.output_heritability(h_original);
    copy->output_heritability(h_started);
    EXPECT_TRUE(h_started.str() == h_original.str());
    // The estimates and heritabilities travel with the result.
    EXPECT_EQ(copy->get_result(0).effects.qtl.size(), m.get_qtl(0).size());
    EXPECT_EQ(copy->get_result(0).h2.var_p, m.get_result(0).h2.var_p);
}

TEST_F(RunTest, CompanionFileHoldsTheHeritabilityTexts) {
    const MCIM& m = *shared->mapping;
    const std::string text = read_file(dir + "/result.txt.h2.txt");
    std::string expected;
    for (int t = 0; t < 2; ++t)
        expected += "_trait " + std::to_string(t + 1) + " T" + std::to_string(t + 1) + "\n\n" + m.get_h2_text(t) +
                    m.get_var_comp_text(t);
    EXPECT_EQ(text, expected);
    const std::vector<std::string> lines = split_lines(m.get_h2_text(0));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "_QTL_heritability");
    EXPECT_EQ(lines[1], "QTL       h^2(Am)        h^2(Ae)        h^2(Dm)        h^2(De)        ");
    EXPECT_TRUE(cell(lines[2], 0, 10) == "1-2" || cell(lines[2], 0, 10) == "1-3") << lines[2];
    for (int c = 0; c < 4; ++c) EXPECT_TRUE(is_fixed(cell(lines[2], 10 + 15 * c, 15), 4)) << lines[2];
    const std::vector<std::string> vc = split_lines(m.get_var_comp_text(0));
    ASSERT_EQ(vc.size(), 3u);
    const std::string mean_label = "_variance_components ( population mean: ";
    ASSERT_EQ(vc[0].substr(0, mean_label.size()), mean_label);
    const std::size_t tab1 = vc[0].find('\t'), tab2 = vc[0].find('\t', tab1 + 1);
    ASSERT_NE(tab2, std::string::npos);
    EXPECT_TRUE(is_fixed(vc[0].substr(mean_label.size(), tab1 - mean_label.size()), 4)) << vc[0];
    const std::string vp_label = "phenotypic variance: ", h_label = "Total Heritability: ";
    EXPECT_EQ(vc[0].substr(tab1 + 1, vp_label.size()), vp_label);
    EXPECT_TRUE(is_fixed(vc[0].substr(tab1 + 1 + vp_label.size(), tab2 - tab1 - 1 - vp_label.size()), 4));
    EXPECT_EQ(vc[0].substr(tab2 + 1, h_label.size()), h_label);
    ASSERT_GE(vc[0].size(), tab2 + 1 + h_label.size() + 2);
    EXPECT_EQ(vc[0].substr(vc[0].size() - 2), " )");
    EXPECT_TRUE(is_fixed(vc[0].substr(tab2 + 1 + h_label.size(), vc[0].size() - 2 - tab2 - 1 - h_label.size()), 4));
    EXPECT_EQ(vc[1], "V(Am)/V(P)     V(Ae)/V(P)     V(Dm)/V(P)     V(De)/V(P)     V(e)/V(p)      ");
    for (int c = 0; c < 5; ++c) EXPECT_TRUE(is_fixed(cell(vc[2], 15 * c, 15), 4)) << vc[2];
    EXPECT_EQ(vc[2].size(), 75u);
    EXPECT_NEAR(m.get_pop_mean(0), 10, 1);
}

TEST_F(RunTest, WithoutTheSwitchesATraitBlockIsTheTraitLineAndTheEffects) {
    mapping_options o = test_options();
    o.show_all_peaks = false;
    shared->mapping->set_options(o);
    const std::string name = dir + "/plain.txt";
    write_results(*shared->mapping, name, 4, 15, false, false);
    const MCIM& m = *shared->mapping;
    std::string expected;
    for (int t = 0; t < 2; ++t) {
        expected += "_trait " + std::to_string(t + 1) + " T" + std::to_string(t + 1) + "\n\n_QTL_effect\n";
        for (const std::string& line : m.get_effect_lines(t)) expected += line + ";\n";
    }
    EXPECT_EQ(read_file(name), expected);
}

// No temporary file of `name` or of its companion is left in its folder.
void expect_no_temporary_file(const std::string& name) {
    const fs::path path(name);
    const fs::path folder = path.parent_path();
    if (!fs::is_directory(folder)) return;
    const std::string stem = path.filename().string();
    // Any temporary name (it holds ".partial." and random characters) of the
    // result file or of a file beside it.
    for (const std::string& file : hv_test::temporary_files(folder))
        EXPECT_NE(file.rfind(stem, 0), 0u) << file << " left behind";
}

TEST_F(RunTest, TheSameInputTwiceGivesIdenticalFiles) {
    const std::string again = hv_test::scratch_dir().string();
    analysis second = run(two_qtl_design(), again);
    write_results(*second.mapping, again + "/result.txt", 4, 15, true, true);
    EXPECT_EQ(read_file(again + "/result.txt"), read_file(dir + "/result.txt"));
    EXPECT_EQ(read_file(again + "/result.txt.h2.txt"), read_file(dir + "/result.txt.h2.txt"));
    expect_no_temporary_file(again + "/result.txt");
}

TEST_F(RunTest, WithoutPermutationsTheThresholdsComeFromTheFalseDiscoveryRule) {
    mapping_options o = test_options();
    o.thresholds = threshold_choice::false_discovery_rate();
    sim::design d = two_qtl_design();
    d.traits = 1;
    analysis a = run(d, hv_test::scratch_dir().string(), o);
    const MCIM& m = *a.mapping;
    const trait_result r = m.get_result(0);
    ASSERT_TRUE(r.profile.perm_max.empty());
    // The threshold is on the line 0.05 k / n at the first rank k where the
    // sorted p-values cross it.
    Vec p = r.profile.p;
    ASSERT_EQ(p.size(), 180u);
    std::sort(p.begin(), p.end());
    const double threshold = r.critical.p;
    const double k = std::round(threshold * 180 / 0.05);
    EXPECT_NEAR(threshold, 0.05 * k / 180, 1e-15);
    ASSERT_GE(k, 1);
    if (k < 180) {
        EXPECT_LE(p[k - 1], threshold);
        EXPECT_LT(threshold, p[k]);
    }
    EXPECT_NEAR(StatFunc::FProb(r.profile.df1, r.profile.df2, r.critical.F), threshold, 1e-7);
    // The degrees of freedom kept are those of the last interval (its cofactors
    // set them), so the p-values of its positions are those of their F.
    for (std::size_t i = 170; i < 180; ++i)
        EXPECT_NEAR(r.profile.p[i], StatFunc::FProb(r.profile.df1, r.profile.df2, r.profile.F[i]), 1e-9);
    EXPECT_EQ(r.qtl.size(), 2u);
}

TEST_F(RunTest, TheSelectorWorksWithTheMarkerLevelAndTheWindowOfTheRun) {
    mapping_options o = test_options();
    o.thresholds = threshold_choice::false_discovery_rate();
    o.SL_marker = 0.02;
    o.test_window = 25;
    o.scan_2d = false;
    sim::design d = two_qtl_design();
    d.traits = 1;
    analysis a = run(d, hv_test::scratch_dir().string(), o);
    const mk_slct& s = a.mapping->get_selector();
    EXPECT_EQ(s.get_options().SL_marker, 0.02);
    EXPECT_EQ(s.get_options().test_window, 25);
    EXPECT_FALSE(s.get_options().scan_2d);
    // The interval threshold is on the line 0.02 k / 18 (18 intervals).
    ASSERT_EQ(s.get_interval_num(), 18);
    const double threshold = s.get_p_threshold(0);
    const double k = std::round(threshold * 18 / 0.02);
    EXPECT_GE(k, 1);
    EXPECT_NEAR(threshold, 0.02 * k / 18, 1e-15);
}

TEST_F(RunTest, TraitWithoutQtlHasNoEffectTable) {
    mapping_options o = test_options();
    o.thresholds = threshold_choice::permutation(100);
    sim::design d;
    d.markers = {5, 5};
    d.observations = 120;
    d.lines = 30;
    const std::string here = hv_test::scratch_dir().string();
    analysis a = run(d, here, o);
    ASSERT_TRUE(a.mapping->get_qtl(0).empty());
    write_results(*a.mapping, here + "/r.txt", 4, 15, true, true);
    const std::string text = read_file(here + "/r.txt");
    EXPECT_EQ(text.find("_QTL_effect"), std::string::npos);
    EXPECT_TRUE(a.mapping->get_effect_lines(0).empty());
    EXPECT_EQ(a.mapping->get_h2_text(0), "\n");
    const std::string h2 = read_file(here + "/r.txt.h2.txt");
    const std::string start = "_trait 1 T1\n\n\n_variance_components ( population mean: ";
    EXPECT_EQ(h2.substr(0, start.size()), start);
}

TEST_F(RunTest, JackknifeReplacesTheGibbsSamplerWhenTheSampleSizeIsZero) {
    // With replications, which enter every test as background and every model
    // as a random factor.
    mapping_options o = test_options();
    o.effects = resampling_choice::jackknife();
    sim::design d;
    d.markers = {6, 6};
    d.observations = 120;
    d.lines = 40;
    d.replications = 2;
    d.qtls = {{0, 3, 1.5, 0.0, 0.0, 0.0}};
    analysis a = run(d, hv_test::scratch_dir().string(), o);
    ASSERT_EQ(a.mapping->get_qtl(0).size(), 1u);
    const fitted_effects e = a.mapping->get_result(0).effects;
    ASSERT_EQ(e.qtl.size(), 1u);
    EXPECT_NEAR(e.qtl[0].est[0], 1.5, 0.4);  // Am
    EXPECT_LT(e.qtl[0].p[0], 0.001);
    EXPECT_EQ(a.mapping->get_effect_lines(0).size(), 2u);
}

class WriteFailureTest : public RunTest {
protected:
    // Expects write_results to fail for `name` with the message naming `failing`:
    // "create" when the file could not be made at all, "folder" when a folder
    // has its name, "write" otherwise.
    static void expect_failure(const std::string& name, const std::string& failing, const std::string& verb = "write") {
        try {
            write_results(*shared->mapping, name, 4, 15, true, true);
            ADD_FAILURE() << "no failure reported for " << name;
        } catch (const std::string& message) {
            if (verb == "folder")
                EXPECT_EQ(message, "The result file \"" + failing + "\" is a folder!");
            else
                EXPECT_EQ(message, "Can not " + verb + " the result file \"" + failing + "\"!");
        }
        expect_no_temporary_file(name);
    }
};

// Limits the size of the files the process writes to 0 bytes for its
// lifetime, as a full disk would: every write fails.
class no_space {
public:
    no_space() {
        getrlimit(RLIMIT_FSIZE, &saved_);
        saved_signal_ = signal(SIGXFSZ, SIG_IGN);
        rlimit none = saved_;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~no_space() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, saved_signal_);
    }
    no_space(const no_space&) = delete;
    no_space& operator=(const no_space&) = delete;

private:
    rlimit saved_{};
    void (*saved_signal_)(int) = nullptr;
};

TEST_F(WriteFailureTest, MissingDirectory) {
    const std::string name = hv_test::scratch_dir().string() + "/no/such/dir/result.txt";
    expect_failure(name, name, "create");
    EXPECT_FALSE(fs::exists(name));
}

TEST_F(WriteFailureTest, ResultNameIsADirectory) {
    const std::string name = hv_test::scratch_dir().string() + "/taken";
    fs::create_directories(name);
    expect_failure(name, name, "folder");
    EXPECT_TRUE(fs::is_directory(name));
}

TEST_F(WriteFailureTest, FullDiskLeavesThePreviousFileUntouched) {
    const std::string name = hv_test::scratch_dir().string() + "/result.txt";
    std::ofstream(name) << "previous run\n";
    {
        const no_space full;
        expect_failure(name, name);
    }
    EXPECT_EQ(read_file(name), "previous run\n");
}

TEST_F(WriteFailureTest, CompanionFileFailureIsReportedUnderItsName) {
    const std::string name = hv_test::scratch_dir().string() + "/result.txt";
    std::ofstream(name) << "previous run\n";
    fs::create_directories(name + ".h2.txt");
    expect_failure(name, name + ".h2.txt", "folder");
    // All or none: the result file is not replaced beside a companion that cannot be.
    EXPECT_EQ(read_file(name), "previous run\n");
}

}  // namespace

// harrowvine-plot with the names people use and the record of the run: QTL
// labelled chr@cM as in the record's tables, environments by the data file's
// labels, the profile as LOD scores and the other levels' critical values
// from the record, and the message for a result without a record.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "tests/support/text_lines.h"
#include "tools/plot/tests/plot_test_support.h"

using plot_test::quoted;
using plot_test::read_file;
using plot_test::run_program;
using plot_test::scratch;

namespace {

const std::string plot_program = PLOT_PROGRAM;
const std::string seed_program = SEED_PROGRAM;

// The rows of a record table as named cells.
std::vector<std::map<std::string, std::string>> record_rows(const std::string& path) {
    std::vector<std::map<std::string, std::string>> rows;
    const std::vector<std::string> lines = hv_test::split_lines(read_file(path));
    const auto cells = [](const std::string& line) {
        std::vector<std::string> out(1);
        for (char c : line) {
            if (c == '\t')
                out.emplace_back();
            else
                out.back() += c;
        }
        return out;
    };
    if (lines.empty()) return rows;
    const std::vector<std::string> header = cells(lines[0]);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        const std::vector<std::string> c = cells(lines[i]);
        std::map<std::string, std::string> row;
        for (std::size_t k = 0; k < c.size() && k < header.size(); ++k) row[header[k]] = c[k];
        rows.push_back(row);
    }
    return rows;
}

std::string two_decimals(const std::string& cell) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", std::strtod(cell.c_str(), nullptr));
    return buf;
}

TEST(PlotRecord, LabelsEnvironmentsAndLodFromTheRunsRecord) {
    const std::string dir = scratch("two_environments");
    hv_test::stage_example(
        dir, "two-environments",
        hv_test::example_settings("two-environments") + "\n_permutation_times 100\n_Gibbs_sample_size 0\n");
    const auto seed = run_program(dir, quoted(seed_program) + " map.txt data.txt result.txt 0<&-", "", 900);
    ASSERT_EQ(seed.status, 0) << seed.out << seed.err;
    const std::string record = dir + "/result.txt.record";
    const auto qtl = record_rows(record + "/qtl.tsv");
    ASSERT_FALSE(qtl.empty()) << "the example finds QTLs";

    // F profile: every QTL carries and shows the record's label.
    auto r = run_program(dir, quoted(plot_program) + " --levels --data data.txt map.txt result.txt f");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string svg = read_file(dir + "/f/trait1_T1_profile.svg");
    auto marks = plot_test::elements(svg, "g", "qtl");
    ASSERT_EQ(marks.size(), qtl.size());
    for (std::size_t q = 0; q < qtl.size(); ++q) {
        EXPECT_EQ(marks[q].at("data-qtl-label"), qtl[q].at("qtl_label"));
        EXPECT_EQ(marks[q].at("data-label"), qtl[q].at("interval_code"));
        EXPECT_NE(svg.find(">" + qtl[q].at("qtl_label") + "<"), std::string::npos) << qtl[q].at("qtl_label");
    }
    // The run's critical F and the other levels of the record.
    std::set<std::string> lines;
    for (const auto& c : plot_test::elements(svg, "g", "critical")) lines.insert(c.at("data-value"));
    std::set<std::string> expected;
    for (const auto& t : record_rows(record + "/thresholds.tsv"))
        if (t.at("scan") == "1D") expected.insert(two_decimals(t.at("critical_F")));
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(expected.size(), 3u);

    // The environment chart names the data file's environments and fills
    // the dots of the levels whose p-value is below 0.05 (as the record has
    // it; no level of this run lies at 0.05 to 6 decimals). The jackknife
    // gives this example levels on both sides of it.
    std::map<std::string, bool> level_significant;  // "Ch1@35.0 AmE E1"
    for (const auto& e : record_rows(record + "/qtl_effects.tsv"))
        if (e.at("environment") != "NA")
            level_significant[e.at("qtl_label") + " " + e.at("effect") + " " + e.at("environment")] =
                std::strtod(e.at("p").c_str(), nullptr) < 0.05;
    const std::string env = read_file(dir + "/f/trait1_T1_environments.svg");
    std::set<std::string> envs;
    std::size_t filled = 0;
    for (const auto& dot : plot_test::elements(env, "circle", "effect-dot")) {
        envs.insert(dot.at("data-environment"));
        const std::string key =
            dot.at("data-qtl-label") + " " + dot.at("data-effect") + "E " + dot.at("data-environment");
        ASSERT_EQ(level_significant.count(key), 1u) << key;
        EXPECT_EQ(dot.at("data-significant"), level_significant[key] ? "true" : "false") << key;
        filled += level_significant[key] ? 1 : 0;
    }
    EXPECT_GT(filled, 0u);
    EXPECT_NE(env.find("Filled dot: interaction significant"), std::string::npos);
    EXPECT_EQ(envs, (std::set<std::string>{"E1", "E2"}));
    EXPECT_NE(env.find(">environment E1<"), std::string::npos);
    EXPECT_NE(env.find(">QTL " + qtl[0].at("qtl_label") + "<"), std::string::npos);

    // LOD profile: the critical LOD of the record, LOD on the axis.
    r = run_program(dir, quoted(plot_program) + " --lod map.txt result.txt lod");
    ASSERT_EQ(r.status, 0) << r.err;
    svg = read_file(dir + "/lod/trait1_T1_profile.svg");
    const auto traits = record_rows(record + "/traits.tsv");
    ASSERT_EQ(traits.size(), 1u);
    const auto critical = plot_test::elements(svg, "g", "critical");
    ASSERT_EQ(critical.size(), 1u);
    EXPECT_EQ(critical[0].at("data-value"), two_decimals(traits[0].at("critical_lod")));
    EXPECT_NE(svg.find(">LOD<"), std::string::npos);
    EXPECT_EQ(svg.find("F profile"), std::string::npos);
    for (const std::string& hit : plot_test::label_collisions(svg)) ADD_FAILURE() << hit;

    // Without a record, --lod says what it needs.
    plot_test::fs::remove_all(record);
    r = run_program(dir, quoted(plot_program) + " --lod map.txt result.txt none");
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.err.find("--lod and --levels need the record"), std::string::npos) << r.err;
}

// The axes of the overlay and of the profile fit the chromosomes drawn: with
// --chr of a chromosome whose profile stays low, their top is below that of
// the whole genome.
TEST(PlotOverlay, AxisScaledToTheChromosomesDrawn) {
    const std::string dir = scratch("overlay_chr");
    const std::string map = quoted(std::string(PLOT_DATA_DIR) + "/map.txt");
    const std::string result = quoted(std::string(PLOT_DATA_DIR) + "/environments.txt");
    double top[2] = {0, 0}, profile_top[2] = {0, 0};
    const char* const chr[2] = {"", " --chr 2"};
    for (int k = 0; k < 2; ++k) {
        const std::string out = "out" + std::to_string(k);
        const auto r = run_program(
            dir, quoted(plot_program) + " --overlay --traits 1" + chr[k] + " " + map + " " + result + " " + out);
        ASSERT_EQ(r.status, 0) << r.err;
        const auto group = plot_test::elements(read_file(dir + "/" + out + "/overlay_profile.svg"), "g", "overlay");
        ASSERT_EQ(group.size(), 1u);
        top[k] = plot_test::num(group[0], "data-top");
        // The profile's top, from where its critical line lies in the plot
        // area: y = bottom - critical / top * height.
        const std::string profile = read_file(dir + "/" + out + "/trait1_T1_profile.svg");
        const auto area = plot_test::elements(profile, "rect", "plot-area");
        const auto line = plot_test::elements(profile, "line", "critical-line");
        const auto critical = plot_test::elements(profile, "g", "critical");
        ASSERT_EQ(area.size(), 1u);
        ASSERT_EQ(line.size(), 1u);
        const double height = plot_test::num(area[0], "height");
        const double bottom = plot_test::num(area[0], "y") + height;
        profile_top[k] = plot_test::num(critical[0], "data-value") * height / (bottom - plot_test::num(line[0], "y1"));
    }
    EXPECT_LT(top[1], top[0]);
    EXPECT_LT(profile_top[1], profile_top[0]);
}

}  // namespace

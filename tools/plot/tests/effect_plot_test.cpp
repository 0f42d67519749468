// The pictures of --data, --overlay and of the environment effects. The data
// file is written here from a small table, and the means the effect plot
// shows are worked out by hand from that table.
//
// Six lines; every marker of chromosome 1 has the code below (the QTLs of the
// fixtures sit there), every other marker A. L6 is not genotyped.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>

#include "tools/plot/effect_plot.h"
#include "tools/plot/result_reader.h"
#include "tools/plot/tests/plot_test_support.h"

using plot_test::elements;
using plot_test::fixture;
using plot_test::num;
using plot_test::read_file;
using plot_test::run_program;
using plot_test::scratch;

namespace {

const std::string plot_program = PLOT_PROGRAM;

using plot_test::quoted;

struct seed {
    const char* cross;
    double T1;
};
// Records in this order; with environments the odd records (1, 3, ...) are
// in E1, the even ones in E2.
const std::vector<seed> seeds = {{"L1xL3", 10},  {"L1xL2", 11},   {"L3xL1", 7.5}, {"L3xL4", 6},
                                 {"L5xL1", 9},   {"L2xL3", 10.5}, {"L4xL2", 8},   {"L1xL5", 12},
                                 {"L6xL1", 9.5}, {"L2xL1", 11.5}, {"L4xL3", 6.5}, {"L3xL5", 8.5}};

// The data file: `mode` EMBRYO or ENDOSPERM, with or without environments;
// T2 is T1 + 1 (so that the two traits differ).
std::string data_file(const std::string& mode, bool environments) {
    const std::map<std::string, char> code = {{"L1", 'A'}, {"L2", 'A'}, {"L3", 'B'},
                                              {"L4", 'B'}, {"L5", 'H'}, {"L6", '.'}};
    std::string s = "_Population IF2RND\n_Mode " + mode +
                    "\n_Genotypes 6\n_Observations 12\n_TotalMarker 18\n_TraitNumber 2\n"
                    "_MarkerCode P1=A P2=B F1=H\n_Environments " +
                    (environments ? "yes" : "no") + "\n_Replications no\n\n*MarkerBegin*\nLine";
    for (int c = 1; c <= 3; ++c)
        for (int m = 1; m <= 6; ++m) s += " C" + std::to_string(c) + "M0" + std::to_string(m);
    s += ";\n";
    for (const auto& [line, g] : code) {
        s += line;
        for (int k = 0; k < 18; ++k) s += std::string(" ") + (k < 6 ? g : 'A');
        s += ";\n";
    }
    s += "*MarkerEnd*;\n\n*TraitBegin*\n" + std::string(environments ? "Env " : "") + "Cross T1 T2;\n";
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        if (environments) s += i % 2 == 0 ? "E1 " : "E2 ";
        s += std::string(seeds[i].cross) + " " + std::to_string(seeds[i].T1) + " " + std::to_string(seeds[i].T1 + 1) +
             ";\n";
    }
    return s + "*TraitEnd*;\n";
}

struct mean_case {
    const char* side;
    const char* cls;
    const char* environment;
    int n;
    const char* mean;
    const char* se;
};

// The effect-mean circles of an effect plot, keyed "side class environment".
std::map<std::string, std::map<std::string, std::string>> means_of(const std::string& svg) {
    std::map<std::string, std::map<std::string, std::string>> out;
    for (const auto& a : elements(svg, "circle", "effect-mean"))
        out[a.at("data-side") + " " + a.at("data-class") + " " + a.at("data-environment")] = a;
    return out;
}

void expect_means(const std::string& svg, const std::vector<mean_case>& cases, const std::string& what) {
    const auto m = means_of(svg);
    EXPECT_EQ(m.size(), cases.size()) << what;
    for (const mean_case& c : cases) {
        const std::string key = std::string(c.side) + " " + c.cls + " " + c.environment;
        ASSERT_TRUE(m.count(key)) << what << ": no mean for " << key;
        EXPECT_EQ(m.at(key).at("data-n"), std::to_string(c.n)) << what << " " << key;
        EXPECT_EQ(m.at(key).at("data-mean"), c.mean) << what << " " << key;
        EXPECT_EQ(m.at(key).at("data-se"), c.se) << what << " " << key;
    }
}

}  // namespace

// Means and standard errors by hand, e.g. maternal P1 (mothers L1, L2):
// 10, 11, 10.5, 12, 11.5, mean 11, squared deviations 2.5, SE
// sqrt(2.5 / 4 / 5) = 0.3536. Offspring classes only from homozygous
// parents: L1xL3 is an F1 embryo, its endosperm P1P1P2.
TEST(EffectPlot, MeansByGenotypeFromTheDataFile) {
    const std::string dir = scratch("effect-means");
    plot_test::write_file(dir + "/embryo.txt", data_file("EMBRYO", false));
    plot_test::write_file(dir + "/endosperm.txt", data_file("ENDOSPERM", false));
    const std::string files = quoted(fixture("map.txt")) + " " + quoted(fixture("single.txt"));
    const std::vector<mean_case> maternal = {{"maternal", "P1", "", 5, "11.0000", "0.3536"},
                                             {"maternal", "F1", "", 1, "9.0000", "0.0000"},
                                             {"maternal", "P2", "", 5, "7.3000", "0.4637"}};
    std::vector<mean_case> embryo = maternal, endosperm = maternal;
    embryo.insert(embryo.end(), {{"offspring", "P1", "", 2, "11.2500", "0.2500"},
                                 {"offspring", "F1", "", 4, "9.0000", "0.7360"},
                                 {"offspring", "P2", "", 2, "6.2500", "0.2500"}});
    endosperm.insert(endosperm.end(), {{"offspring", "P1P1P1", "", 2, "11.2500", "0.2500"},
                                       {"offspring", "P1P1P2", "", 2, "10.2500", "0.2500"},
                                       {"offspring", "P2P2P1", "", 2, "7.7500", "0.2500"},
                                       {"offspring", "P2P2P2", "", 2, "6.2500", "0.2500"}});
    for (const char* mode : {"embryo", "endosperm"}) {
        const auto r = run_program(dir, quoted(plot_program) + " --data " + mode + ".txt " + files + " " + mode);
        ASSERT_EQ(r.status, 0) << r.err;
        // The QTL 1-3 of trait 1 at 24.0 cM, nearest to marker C1M03 (20 cM).
        EXPECT_NE(r.out.find(std::string(mode) + "/trait1_T1_effects_1-3.svg\n"), std::string::npos) << r.out;
        const std::string svg = read_file(dir + "/" + mode + "/trait1_T1_effects_1-3.svg");
        expect_means(svg, std::string(mode) == "embryo" ? embryo : endosperm, mode);
        EXPECT_NE(svg.find("at marker C1M03"), std::string::npos);
        EXPECT_NE(svg.find("Left out: 1 seeds without a maternal class, 4 without an offspring class"),
                  std::string::npos);
        // A higher mean is drawn higher.
        const auto m = means_of(svg);
        EXPECT_LT(num(m.at("maternal P1 "), "cy"), num(m.at("maternal P2 "), "cy"));
        for (const std::string& hit : plot_test::label_collisions(svg)) ADD_FAILURE() << mode << ": " << hit;
        if (plot_test::have_program("xmllint")) {
            const std::string svg_file = std::string(mode) + "/trait1_T1_effects_1-3.svg";
            EXPECT_EQ(run_program(dir, "xmllint --noout " + svg_file).status, 0);
        }
    }
    // The same picture painted as PDF and PNG.
    for (const char* format : {"pdf", "png"}) {
        const auto r = run_program(
            dir, quoted(plot_program) + " --format " + format + " --data embryo.txt " + files + " " + format);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string bytes = read_file(dir + "/" + format + "/trait1_T1_effects_1-3." + format);
        EXPECT_EQ(bytes.substr(0, 4), std::string(format) == "pdf" ? "%PDF" : "\x89PNG") << format;
        EXPECT_GT(bytes.size(), 5000u) << format;
    }
}

// With environments one line per environment: E1 holds the odd records.
TEST(EffectPlot, OneLinePerEnvironment) {
    const std::string dir = scratch("effect-environments");
    plot_test::write_file(dir + "/data.txt", data_file("EMBRYO", true));
    const auto r = run_program(dir, quoted(plot_program) + " --data data.txt " + quoted(fixture("map.txt")) + " " +
                                        quoted(fixture("environments.txt")) + " out");
    ASSERT_EQ(r.status, 0) << r.err;
    // 1-3 at 26.0 cM is nearest to C1M04 (30 cM), 3-5 at 48.0 cM to C3M06.
    const std::string svg = read_file(dir + "/out/trait1_T1_effects_1-3.svg");
    EXPECT_NE(svg.find("at marker C1M04"), std::string::npos);
    const auto m = means_of(svg);
    // E1: L1xL3 10, L3xL1 7.5, L5xL1 9, L4xL2 8, L6xL1 9.5, L4xL3 6.5.
    EXPECT_EQ(m.at("maternal P1 E1").at("data-mean"), "10.0000");
    EXPECT_EQ(m.at("maternal P2 E1").at("data-mean"), "7.3333");
    EXPECT_EQ(m.at("maternal P2 E1").at("data-n"), "3");
    EXPECT_EQ(m.at("maternal P1 E2").at("data-mean"), "11.2500");
    EXPECT_EQ(m.at("maternal F1 E1").at("data-n"), "1");
    EXPECT_EQ(m.count("maternal F1 E2"), 0u);  // no F1 mother in E2
    EXPECT_EQ(elements(svg, "polyline", "effect-line").size(), 4u);
    // Every chromosome-3 marker is A: one class only.
    const std::string other = read_file(dir + "/out/trait1_T1_effects_3-5.svg");
    EXPECT_NE(other.find("at marker C3M06"), std::string::npos);
    EXPECT_EQ(means_of(other).count("maternal P2 E1"), 0u);
}

// The dot chart of the effects per environment: main effect plus the
// interaction of each environment, in both table layouts with environments.
TEST(EffectPlot, EnvironmentDotsAreMainPlusInteraction) {
    struct dot_case {
        const char* file;
        const char* qtl;
        const char* effect;
        const char* main;
        const char* env1;
        const char* env2;
        bool bar;
    };
    const std::vector<dot_case> cases = {
        // Am 0.9744, AmE1 -0.0090, AmE2 0.0090; De -0.2313 + 0.0001 / -0.0001.
        {"environments.txt", "1-3", "Am", "0.9744", "0.9654", "0.9834", false},
        {"environments.txt", "3-5", "Dm", "-0.2313", "-0.2314", "-0.2312", false},
        // Am 0.8246 (SE 0.0692), AmE1 0.1520, AmE2 -0.1520.
        {"epistasis_environments.txt", "1-3", "Am", "0.8246", "0.9766", "0.6726", true},
    };
    for (const dot_case& c : cases) {
        const result_file r = ResultReader::read_result_file(fixture(c.file));
        ASSERT_TRUE(EffectPlot::has_environment_effects(r.traits[0])) << c.file;
        const std::string svg = EffectPlot::draw_environments(r.traits[0]).svg;
        std::map<std::string, std::string> dots;
        for (const auto& a : elements(svg, "circle", "effect-dot"))
            if (a.at("data-qtl") == c.qtl && a.at("data-effect") == c.effect)
                dots[a.at("data-environment")] = a.at("data-value");
        EXPECT_EQ(dots["1"], c.env1) << c.file << " " << c.qtl << " " << c.effect;
        EXPECT_EQ(dots["2"], c.env2) << c.file << " " << c.qtl << " " << c.effect;
        bool found = false;
        for (const auto& a : elements(svg, "polygon", "effect-main"))
            if (a.at("data-qtl") == c.qtl && a.at("data-effect") == c.effect) found = a.at("data-value") == c.main;
        EXPECT_TRUE(found) << c.file << " " << c.qtl << " " << c.effect;
        EXPECT_EQ(elements(svg, "line", "effect-bar").empty(), !c.bar) << c.file;
        for (const std::string& hit : plot_test::label_collisions(svg)) ADD_FAILURE() << c.file << ": " << hit;
    }
    // Without environments there is no such table.
    const result_file single = ResultReader::read_result_file(fixture("single.txt"));
    EXPECT_FALSE(EffectPlot::has_environment_effects(single.traits[0]));
}

// The overlay: each trait's profile over its own critical F, so a point of
// trait 1 with F 49.46 and critical F 2.80 sits at 17.66 on the axis.
TEST(OverlayPlot, ProfilesOverTheirCriticalF) {
    const std::string dir = scratch("overlay");
    const auto r = run_program(dir, quoted(plot_program) + " --overlay --traits T1,2 " + quoted(fixture("map.txt")) +
                                        " " + quoted(fixture("environments.txt")) + " out");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("out/overlay_profile.svg\n"), std::string::npos);
    const std::string svg = read_file(dir + "/out/overlay_profile.svg");
    const auto area = elements(svg, "rect", "plot-area");
    ASSERT_EQ(area.size(), 1u);
    const auto group = elements(svg, "g", "overlay");
    ASSERT_EQ(group.size(), 1u);
    const double top = num(group[0], "data-top");
    const double y0 = num(area[0], "y") + num(area[0], "height");
    const double k = num(area[0], "height") / top;
    // Trait 1, chromosome 1: its first piece; the fourth position of interval
    // 3 (6 cM, F 49.46) is point 14 of the piece.
    const auto lines = elements(svg, "polyline", "overlay-line");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].at("data-trait"), "1");
    std::istringstream pts(lines[0].at("points"));
    std::string pt;
    for (int i = 0; i <= 13; ++i) pts >> pt;
    const double y = std::strtod(pt.substr(pt.find(',') + 1).c_str(), nullptr);
    EXPECT_NEAR(y, y0 - 49.46 / 2.80 * k, 0.01);
    std::set<std::string> traits;
    for (const auto& l : lines) traits.insert(l.at("data-trait"));
    EXPECT_EQ(traits, (std::set<std::string>{"1", "2"}));
    // The threshold line sits at 1 for all.
    const auto crit = elements(svg, "line", "critical-line");
    ASSERT_EQ(crit.size(), 1u);
    EXPECT_NEAR(num(crit[0], "y1"), y0 - k, 0.01);
}

// The data file must belong to the result file; a file that cannot be read
// gives the reader's message.
TEST(EffectPlot, DataFilesThatDoNotFit) {
    const std::string dir = scratch("effect-bad-data");
    std::string renamed = data_file("EMBRYO", false);
    renamed.replace(renamed.find("Cross T1 T2"), 11, "Cross T1 W2");
    plot_test::write_file(dir + "/renamed.txt", renamed);
    plot_test::write_file(dir + "/env.txt", data_file("EMBRYO", true));
    std::string one = data_file("EMBRYO", false);
    one.replace(one.find("_TraitNumber 2"), 14, "_TraitNumber 1");
    one.replace(one.find("Cross T1 T2"), 11, "Cross T1");
    for (const seed& s : seeds) {
        const std::string row = std::string(s.cross) + " " + std::to_string(s.T1) + " " + std::to_string(s.T1 + 1);
        one.replace(one.find(row), row.size(), std::string(s.cross) + " " + std::to_string(s.T1));
    }
    plot_test::write_file(dir + "/one.txt", one);
    struct bad_case {
        const char* data;
        std::string message;
    };
    const std::vector<bad_case> cases = {
        {"missing.txt", "harrowvine-plot: Can not open the data file \"missing.txt\" !\n"},
        {"renamed.txt", "harrowvine-plot: The data file \"renamed.txt\" does not fit the result file \"" +
                            fixture("single.txt") + "\": trait 2 is \"W2\" there and \"T2\" in the result file.\n"},
        {"one.txt", "harrowvine-plot: The data file \"one.txt\" does not fit the result file \"" +
                        fixture("single.txt") + "\": it has 1 trait, the result file 2.\n"},
    };
    for (const bad_case& c : cases) {
        const auto r = run_program(dir, quoted(plot_program) + " --data " + c.data + " " + quoted(fixture("map.txt")) +
                                            " " + quoted(fixture("single.txt")) + " out");
        EXPECT_EQ(r.status, 255) << c.data;
        EXPECT_EQ(r.out, "") << c.data;
        EXPECT_EQ(r.err, c.message) << c.data;
    }
}

// Two QTLs in one interval: the second picture's name gets "_2".
TEST(EffectPlot, TwoQtlsInOneIntervalGetTwoFiles) {
    const std::string dir = scratch("effect-two-in-one");
    plot_test::write_file(dir + "/data.txt", data_file("EMBRYO", false));
    std::string result = read_file(fixture("single.txt"));
    const std::size_t row = result.find("\n1-3 ", result.find("_QTL_effect")) + 1;
    const std::string line = result.substr(row, result.find('\n', row) + 1 - row);
    std::string second = line;
    second.replace(second.find("24.0"), 4, "29.0");
    result.insert(row + line.size(), second);
    plot_test::write_file(dir + "/result.txt", result);
    const auto r = run_program(
        dir, quoted(plot_program) + " --traits 1 --data data.txt " + quoted(fixture("map.txt")) + " result.txt out");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("out/trait1_T1_effects_1-3.svg\nout/trait1_T1_effects_1-3_2.svg\n"), std::string::npos)
        << r.out;
    // 29.0 cM is nearest to C1M04 (30 cM).
    EXPECT_NE(read_file(dir + "/out/trait1_T1_effects_1-3_2.svg").find("at marker C1M04"), std::string::npos);
}

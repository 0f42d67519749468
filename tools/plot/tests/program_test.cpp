// The programs from the outside: harrowvine-plot on the result files of the
// four analyses (well-formed SVG that renders, the same bytes every run),
// its messages and exit statuses, harrowvine-seed's --help and --version,
// and the whole route from an example data set to pictures.
#include <gtest/gtest.h>

#include <set>

#include "tools/plot/tests/plot_test_support.h"

using plot_test::fixture;
using plot_test::read_file;
using plot_test::run;
using plot_test::scratch;

namespace {

const std::string plot_program = PLOT_PROGRAM;
const std::string seed_program = SEED_PROGRAM;

std::string quoted(const std::string& s) { return "'" + s + "'"; }

std::vector<std::string> lines_of(const std::string& s)
{
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

}  // namespace

// Every picture of every fixture: the files expected for the blocks present,
// each well-formed XML that renders.
TEST(PlotProgram, DrawsEveryBlockOfTheFourAnalyses)
{
    struct file_case {
        const char* file;
        std::vector<std::string> pictures;
    };
    const std::vector<file_case> cases = {
        {"single.txt",
         {"trait1_T1_profile.svg", "trait1_T1_selection.svg", "trait2_T2_profile.svg", "trait2_T2_selection.svg"}},
        {"environments.txt",
         {"trait1_T1_profile.svg", "trait1_T1_selection.svg", "trait2_T2_profile.svg", "trait2_T2_selection.svg"}},
        {"epistasis.txt",
         {"trait1_T1_profile.svg", "trait1_T1_selection.svg", "trait1_T1_pairs.svg", "trait1_T1_epistasis.svg",
          "trait2_T2_profile.svg", "trait2_T2_selection.svg", "trait2_T2_pairs.svg"}},
        {"epistasis_environments.txt",
         {"trait1_T1_profile.svg", "trait1_T1_selection.svg", "trait1_T1_pairs.svg", "trait1_T1_epistasis.svg",
          "trait2_T2_profile.svg", "trait2_T2_selection.svg", "trait2_T2_pairs.svg"}},
    };
    const bool xmllint = plot_test::have_program("xmllint");
    const bool rsvg = plot_test::have_program("rsvg-convert");
    for (const file_case& c : cases) {
        const std::string dir = scratch(std::string("draw-") + c.file);
        const auto r = run(dir, quoted(plot_program) + " " + quoted(fixture("map.txt")) + " " +
                                    quoted(fixture(c.file)) + " pictures");
        ASSERT_EQ(r.status, 0) << c.file << ": " << r.err;
        EXPECT_EQ(r.err, "") << c.file;
        std::vector<std::string> expected;
        for (const std::string& p : c.pictures) expected.push_back("pictures/" + p);
        EXPECT_EQ(lines_of(r.out), expected) << c.file;
        for (const std::string& p : c.pictures) {
            const std::string svg = dir + "/pictures/" + p;
            ASSERT_TRUE(plot_test::fs::exists(svg)) << svg;
            if (xmllint) {
                EXPECT_EQ(run(dir, "xmllint --noout " + quoted(svg)).status, 0) << svg;
            }
            if (rsvg) {
                const auto png = run(dir, "rsvg-convert -o out.png " + quoted(svg));
                EXPECT_EQ(png.status, 0) << svg << ": " << png.err;
                EXPECT_GT(plot_test::fs::file_size(dir + "/out.png"), 1000u) << svg;
            }
        }
    }
    if (!xmllint || !rsvg)
        GTEST_SKIP() << "files written, but not checked: xmllint (libxml2-utils) or rsvg-convert (librsvg2-bin) "
                        "is not installed";
}

TEST(PlotProgram, SameInputSameBytes)
{
    const std::string dir = scratch("same-bytes");
    const std::string args = quoted(fixture("map.txt")) + " " + quoted(fixture("epistasis.txt"));
    ASSERT_EQ(run(dir, quoted(plot_program) + " " + args + " a").status, 0);
    ASSERT_EQ(run(dir, quoted(plot_program) + " " + args + " b").status, 0);
    for (const char* f : {"trait1_T1_profile.svg", "trait1_T1_selection.svg", "trait1_T1_pairs.svg",
                          "trait1_T1_epistasis.svg"}) {
        const std::string a = read_file(dir + "/a/" + f);
        EXPECT_FALSE(a.empty()) << f;
        EXPECT_EQ(a, read_file(dir + "/b/" + f)) << f;
    }
    // Without OUTDIR the pictures go into the current folder.
    const auto r = run(dir, quoted(plot_program) + " " + args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(lines_of(r.out).front(), "./trait1_T1_profile.svg");
    EXPECT_EQ(read_file(dir + "/trait1_T1_profile.svg"), read_file(dir + "/a/trait1_T1_profile.svg"));
}

// Files that cannot be read, are broken or do not belong together: one
// message on standard error, nothing on standard output, exit status 255.
TEST(PlotProgram, BadFilesGiveAMessageAndStatus255)
{
    const std::string dir = scratch("bad-files");
    const std::string single = read_file(fixture("single.txt"));
    plot_test::write_file(dir + "/cut.txt", single.substr(0, single.find("_distance")));
    std::string no_plots = "_trait 1 T1\n\n" + single.substr(single.find("_QTL_effect"));
    no_plots = no_plots.substr(0, no_plots.find("_trait 2"));
    plot_test::write_file(dir + "/no-plots.txt", no_plots);
    plot_test::write_file(dir + "/short-map.txt",
                          "_Chromosomes 2\n_MarkerNumbers 6 6\n*MapBegin*\nM A B\n1 0 0\n2 10 10\n3 10 10\n"
                          "4 10 10\n5 10 10\n6 10 10\n*MapEnd*\n");
    plot_test::write_file(dir + "/a-file", "x");
    struct bad_case {
        const char* what;
        std::string args;
        std::string message;
    };
    const std::string map = quoted(fixture("map.txt"));
    const std::vector<bad_case> cases = {
        {"missing result", map + " missing.txt",
         "harrowvine-plot: Can not open the result file \"missing.txt\"!\n"},
        {"missing map", "missing-map.txt " + quoted(fixture("single.txt")),
         "harrowvine-plot: Can not open the map file \"missing-map.txt\" !\n"},
        {"cut result", map + " cut.txt",
         "harrowvine-plot: The result file \"cut.txt\", at the end of the file: expected \"_distance\" after "
         "\"_interval\" (is the file cut short?)\n"},
        {"heritability file given", map + " " + quoted(fixture("single.txt") + ".h2.txt"),
         "harrowvine-plot: The result file \"" + fixture("single.txt") + ".h2.txt\", line 3: this is the "
         "heritability file that goes with a result file; give the result file itself\n"},
        {"other map", "short-map.txt " + quoted(fixture("single.txt")),
         "does not fit the map file \"short-map.txt\": trait 1, _selected_interval: interval 13 is not a marker "
         "interval of the map"},
        {"nothing to draw", map + " no-plots.txt",
         "harrowvine-plot: The result file \"no-plots.txt\" holds no block to draw"},
        {"output folder is a file", map + " " + quoted(fixture("single.txt")) + " a-file",
         "harrowvine-plot: Can not create the output directory \"a-file\"!\n"},
    };
    for (const bad_case& c : cases) {
        const auto r = run(dir, quoted(plot_program) + " " + c.args);
        EXPECT_EQ(r.status, 255) << c.what;
        EXPECT_EQ(r.out, "") << c.what;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": got \"" << r.err << "\"";
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.what << ": one line expected";
    }
}

TEST(PlotProgram, HelpVersionAndWrongArguments)
{
    const std::string dir = scratch("plot-arguments");
    const auto help = run(dir, quoted(plot_program) + " --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: harrowvine-plot MAP RESULT [OUTDIR]\n", 0), 0u);
    EXPECT_NE(help.out.find("_epistasis.svg"), std::string::npos);
    EXPECT_EQ(help.err, "");
    const auto version = run(dir, quoted(plot_program) + " --version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "harrowvine-plot 1.0\n");

    for (const char* args : {"", "map.txt", "a b c d", "--verbose map.txt r.txt", "-h", "--help extra",
                             "map.txt --version"}) {
        const auto r = run(dir, quoted(plot_program) + " " + args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.out, "") << args;
        EXPECT_NE(r.err.find("Usage: harrowvine-plot MAP RESULT [OUTDIR]\n"), std::string::npos) << args;
    }
}

TEST(SeedProgram, HelpVersionAndWrongArguments)
{
    const std::string dir = scratch("seed-arguments");
    const auto help = run(dir, quoted(seed_program) + " --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: harrowvine-seed\n", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("harrowvine.conf"), std::string::npos);
    EXPECT_EQ(help.err, "");
    const auto version = run(dir, quoted(seed_program) + " --version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "harrowvine-seed 1.0\n");
    // Neither wrote a settings file: they do not start the dialogue.
    EXPECT_FALSE(plot_test::fs::exists(dir + "/harrowvine.conf"));

    for (const char* args : {"map.txt", "--verbose", "--help --version", "-"}) {
        const auto r = run(dir, quoted(seed_program) + " " + args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.out, "") << args;
        EXPECT_NE(r.err.find("Usage: harrowvine-seed [--help | --version]\n"), std::string::npos) << args;
        EXPECT_FALSE(plot_test::fs::exists(dir + "/harrowvine.conf")) << args;
    }

    // Without arguments it is the console dialogue.
    const auto dialogue = run(dir, quoted(seed_program), "missing-map.txt\nd.txt\nr.txt\n\n");
    EXPECT_EQ(dialogue.status, 255);
    EXPECT_EQ(dialogue.out.rfind(std::string(74, '*') + "\n", 0), 0u);
    EXPECT_NE(dialogue.out.find("Can not open the map file \"missing-map.txt\" !\nPress any key to exit!\n"),
              std::string::npos);
    EXPECT_TRUE(plot_test::fs::exists(dir + "/harrowvine.conf"));
}

// From an example data set to pictures: run the analysis, draw its result,
// and find every QTL of the result file's effect table drawn at its position.
TEST(PlotProgram, ExampleRunsTurnIntoPictures)
{
    for (const char* example : {"single", "two-environments"}) {
        const std::string src = std::string(PLOT_SOURCE_DIR) + "/examples/" + example;
        if (!plot_test::fs::exists(src + "/map.txt")) GTEST_SKIP() << "example " << src << " not found";
        const std::string dir = scratch(std::string("example-") + example);
        for (const char* f : {"map.txt", "data.txt", "harrowvine.conf"})
            if (plot_test::fs::exists(src + "/" + f)) plot_test::fs::copy_file(src + "/" + f, dir + "/" + f);
        const auto seed = run(dir, quoted(seed_program), "map.txt\ndata.txt\nresult.txt\n\n");
        ASSERT_EQ(seed.status, 0) << example << ": " << seed.out;
        const auto r = run(dir, quoted(plot_program) + " map.txt result.txt pictures");
        ASSERT_EQ(r.status, 0) << example << ": " << r.err;

        // The effect table's rows, read here by splitting at white space.
        std::vector<std::pair<std::string, std::string>> rows;  // label, position
        const std::vector<std::string> result = lines_of(read_file(dir + "/result.txt"));
        for (std::size_t i = 0; i < result.size(); ++i) {
            if (result[i] != "_QTL_effect") continue;
            for (std::size_t j = i + 2; j < result.size() && !result[j].empty() && result[j][0] != '_'; ++j) {
                std::istringstream cells(result[j]);
                std::string label, flanks, position;
                cells >> label >> flanks >> position;
                rows.push_back({label, position});
            }
            break;
        }
        ASSERT_FALSE(rows.empty()) << example << ": the example finds QTLs";
        const std::string svg = read_file(dir + "/pictures/trait1_T1_profile.svg");
        const auto marks = plot_test::elements(svg, "g", "qtl");
        ASSERT_EQ(marks.size(), rows.size()) << example;
        for (std::size_t q = 0; q < rows.size(); ++q) {
            EXPECT_EQ(marks[q].at("data-label"), rows[q].first) << example;
            EXPECT_EQ(marks[q].at("data-position"), rows[q].second) << example;
        }
    }
}

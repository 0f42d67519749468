// harrowvine-tables from the outside: the files it writes, its options, the
// tables read by Python's csv module, and bad input files.
#include <gtest/gtest.h>

#include "tools/tables/tests/tables_test_support.h"

using namespace tables_test;

namespace {

// Runs the tables program as a user would, through a command line in a scratch directory, and
// judges it by exit status, the two output streams and the files left behind. Input comes from
// fixtures and golden results, copied or altered in the scratch directory where a test needs a
// variant, so harrowvine-seed is never run here. Three outcomes are kept apart: status 0 with the
// table paths listed on standard output, 255 for an input file that cannot be used, and 2 for a
// wrong command line.
const std::string program = TABLES_PROGRAM;

std::string args(const std::vector<std::string>& a) {
    // Every argument gets a leading space and its own quotes, so the result can be appended
    // straight to the program's name.
    std::string s;
    for (const std::string& x : a) s += " " + quoted(x);
    return s;
}

// Python's csv module reads every table with the cells our reader sees.
TEST(TablesProgram, PythonCsvReadsTheSameCells) {
    if (!plot_test::have_program("python3")) GTEST_SKIP() << "python3 is not installed";
    const std::string dir = scratch("python_csv");
    const run_result r =
        run_program(dir, program + args({"--settings", "/dev/null", source("tools/plot/tests/data/map.txt"),
                                         source("tools/plot/tests/data/epistasis_environments.txt"), "out"}));
    ASSERT_EQ(r.status, 0) << r.err;
    // The program prints one path per line, relative to the working directory. The final newline
    // is cut off first so that split does not return an empty last name.
    const std::vector<std::string> names = split(r.out.substr(0, r.out.size() - 1), '\n');
    ASSERT_FALSE(names.empty());
    // The script writes the cells joined by the control character 0x1f instead of a tab, so its
    // output does not depend on the delimiter being tested. Opening with newline='' leaves line
    // endings to the csv module, as its reader expects.
    write_file(dir + "/dump.py",
               "import csv, sys\n"
               "with open(sys.argv[1], newline='') as f:\n"
               "    for row in csv.reader(f, delimiter='\\t'):\n"
               "        sys.stdout.write('\\x1f'.join(row) + '\\n')\n");
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const run_result py = run_program(dir, "python3 dump.py " + quoted(name));
        ASSERT_EQ(py.status, 0) << py.err;
        const tsv ours = read_tsv(dir + "/" + name);
        const std::vector<std::string> lines = split(py.out.substr(0, py.out.size() - 1), '\n');
        // The extra line is the header, which read_tsv keeps apart from the rows; row i of the
        // table is therefore line i + 1 of the script's output.
        ASSERT_EQ(lines.size(), ours.rows.size() + 1);
        EXPECT_EQ(split(lines[0], '\x1f'), ours.header);
        for (std::size_t i = 0; i < ours.rows.size(); ++i) {
            const std::vector<std::string> cells = split(lines[i + 1], '\x1f');
            ASSERT_EQ(cells.size(), ours.header.size());
            for (std::size_t k = 0; k < cells.size(); ++k) {
                EXPECT_EQ(cells[k], ours.rows[i].at(ours.header[k]));
                EXPECT_FALSE(cells[k].empty()) << "an empty cell instead of NA";
            }
        }
    }
}

// The mode column from the data file, the significant column from the run's
// settings file (given, or found beside the result file).
TEST(TablesProgram, ModeAndSignificanceComeFromTheRunsFiles) {
    const std::string dir = scratch("mode_level");
    const std::string map = source("examples/single/map.txt");
    std::string data = read_file(source("examples/single/data.txt"));
    write_file(dir + "/embryo.txt", data);
    // 12 is the length of "_Mode EMBRYO". The two data files differ in this line alone, so a
    // different mode cell can only come from it.
    data.replace(data.find("_Mode EMBRYO"), 12, "_Mode ENDOSPERM");
    write_file(dir + "/endosperm.txt", data);
    write_file(dir + "/result.txt", read_file(source("tests/driver/golden/single-light/result.txt")));
    write_file(dir + "/strict.conf", "_SL_effect 0.0001\n");

    // The options of one run with the mode cell and the significance level they should lead to.
    struct option_case {
        std::vector<std::string> options;
        const char* mode;
        double level;
    };
    // The first case gives neither file: mode is NA and the level falls back to 0.05. The others
    // also cover both spellings of an option, with the value as the next word and after an equals
    // sign.
    const option_case cases[] = {
        {{}, "NA", 0.05},
        {{"--data", "embryo.txt"}, "embryo", 0.05},
        {{"--data=endosperm.txt", "--settings=strict.conf"}, "endosperm", 0.0001},
    };
    for (const option_case& c : cases) {
        std::vector<std::string> a = c.options;
        a.insert(a.end(), {map, "result.txt", "out"});
        const run_result r = run_program(dir, program + args(a));
        ASSERT_EQ(r.status, 0) << r.err;
        const tsv t = read_tsv(dir + "/out/qtl_effects.tsv");
        ASSERT_FALSE(t.rows.empty());
        int yes = 0, no = 0;
        for (const auto& row : t.rows) {
            EXPECT_EQ(row.at("mode"), c.mode);
            // The comparison is strict: at level 0.05 a p of 0.049 is TRUE and a p of exactly 0.05
            // is FALSE.
            const bool below = std::atof(row.at("p").c_str()) < c.level;
            EXPECT_EQ(row.at("significant"), below ? "TRUE" : "FALSE");
            (below ? yes : no) += 1;
        }
        // Both answers must occur at each level, or a column stuck at one value could pass.
        EXPECT_GT(yes, 0);
        EXPECT_GT(no, 0);
    }
    // Without a settings file the default level is used, and said so.
    const run_result r = run_program(dir, program + args({map, "result.txt", "out"}));
    EXPECT_NE(r.err.find("default _SL_effect 0.05"), std::string::npos) << r.err;
    // A settings file beside the result file is the run's.
    fs::create_directories(dir + "/run");
    // The result goes in a subdirectory while the program still runs in its parent, which shows
    // that the settings file is looked for beside the result and not in the working directory. The
    // strict level makes the effect visible against the default of 0.05.
    write_file(dir + "/run/result.txt", read_file(dir + "/result.txt"));
    write_file(dir + "/run/harrowvine.conf", "_SL_effect 0.0001\n");
    ASSERT_EQ(run_program(dir, program + args({map, "run/result.txt", "out2"})).status, 0);
    for (const auto& row : read_tsv(dir + "/out2/qtl_effects.tsv").rows)
        EXPECT_EQ(row.at("significant"), std::atof(row.at("p").c_str()) < 0.0001 ? "TRUE" : "FALSE");
}

// Bad files end with the reader's message and exit status 255, and leave no
// table behind.
TEST(TablesProgram, BadFilesEndWithAMessageAndStatus255) {
    const std::string dir = scratch("bad_files");
    const std::string map = source("examples/single/map.txt");
    const std::string good = read_file(source("tests/driver/golden/single-light/result.txt"));
    // Ends the file just before the first "_distance", so the reader meets the end of the file
    // where it wants that keyword.
    write_file(dir + "/cut.txt", good.substr(0, good.find("_distance")));
    write_file(dir + "/small_map.txt", read_file(source("tools/plot/tests/data/map.txt")));
    write_file(dir + "/bad_h2.txt", good);
    write_file(dir + "/bad_h2.txt.h2.txt", "_trait 1 T1\n\n_QTL_heritability\nQTL h^2(Am)\n1-4 x\n");
    write_file(dir + "/other_h2.txt", good);
    // Well formed, but its trait is called Weight, unlike the one in the result file.
    write_file(dir + "/other_h2.txt.h2.txt", "_trait 1 Weight\n\n");
    write_file(dir + "/data_other.txt", read_file(source("tools/plot/tests/data/map.txt")));

    struct bad_case {
        std::vector<std::string> arguments;
        const char* message;  // a part of the message
    };
    // Most cases damage or swap one file and keep the rest good, so the message can only be about
    // that file. The last one shows that a settings file named on the command line must exist,
    // although leaving the option out is allowed.
    const bad_case cases[] = {
        {{map, "missing.txt"}, "Can not open the result file \"missing.txt\"!"},
        {{map, "cut.txt"}, "The result file \"cut.txt\", at the end of the file: expected \"_distance\""},
        {{"small_map.txt", source("tests/driver/golden/single-light/result.txt")},
         "does not fit the map file \"small_map.txt\""},
        {{map, map}, "is this a result file of harrowvine-seed?"},
        {{map, source("tests/driver/golden/single-light/result.txt.h2.txt")},
         "this is the heritability file that goes with a result file"},
        {{map, "bad_h2.txt"}, "The heritability file \"bad_h2.txt.h2.txt\", line 5: \"x\" is not a number"},
        {{map, "other_h2.txt"}, "does not go with the result file \"other_h2.txt\": their traits differ."},
        {{"--settings", "none.conf", map, source("tests/driver/golden/single-light/result.txt")},
         "Can not open the settings file \"none.conf\"!"},
    };
    for (const bad_case& c : cases) {
        std::vector<std::string> a = c.arguments;
        a.push_back("out");
        const run_result r = run_program(dir, program + args(a));
        EXPECT_EQ(r.status, 255) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // The message must open standard error, with the program's name in front.
        EXPECT_EQ(r.err.rfind("harrowvine-tables: ", 0), 0u) << r.err;
        // Even the output directory must be missing, so it may not be created before the input has
        // been accepted.
        EXPECT_FALSE(fs::exists(dir + "/out")) << c.message;
    }
    // Wrong arguments: status 2 and the usage line.
    for (const char* bad : {"", " only_one", " a b c d", " --frobnicate a b", " --data"}) {
        // These strings are appended as they stand, each with its own leading space. They cover no
        // arguments, too few, too many, an unknown option and an option without its value.
        const run_result r = run_program(dir, program + bad);
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_NE(r.err.find("Usage: harrowvine-tables"), std::string::npos) << bad;
    }
}

TEST(TablesProgram, HelpAndVersion) {
    const std::string dir = scratch("help");
    const run_result h = run_program(dir, program + " --help");
    EXPECT_EQ(h.status, 0);
    // Help that was asked for goes to standard output with status 0, whereas the usage line after
    // a wrong command goes to standard error.
    EXPECT_EQ(h.out.rfind("Usage: harrowvine-tables", 0), 0u);
    const run_result v = run_program(dir, program + " --version");
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, "harrowvine-tables 1.0\n");
}

}  // namespace

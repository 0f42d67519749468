// harrowvine-tables on results that carry their record (RESULT.record): the
// tables against the record and against the tables of the same result without
// it (the result file's rounded cells), standard errors and -log10 p in every
// row, labels consistent across every table of a two-environment run, the
// tables loaded by R's read.delim and Python's csv module with the expected
// types, and --summary.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "tools/tables/tests/tables_test_support.h"

using namespace tables_test;

namespace {

const std::string program = TABLES_PROGRAM;

// A run of an example through the argument form, with light settings, then
// its tables: with the record in `dir`/out, and in `dir`/old of a copy of the
// result files without the record.
struct tabulated {
    std::string dir;
    std::map<std::string, tsv> tables;      // from the record
    std::map<std::string, tsv> old_tables;  // from the result file alone
    std::string summary;
};

tabulated run_example(const std::string& name, const std::string& example, const std::string& settings) {
    tabulated t;
    t.dir = scratch(name);
    hv_test::stage_example(t.dir, example, hv_test::example_settings(example) + settings);
    const run_result seed = run_program(
        t.dir, quoted(std::string(TOP_BINARY_DIR) + "/harrowvine-seed") + " map.txt data.txt result.txt 0<&-");
    EXPECT_EQ(seed.status, 0) << seed.out << seed.err;
    EXPECT_EQ(seed.err, "") << "standard error is not a terminal: no summary";
    const run_result tables = run_program(t.dir, program + " --data data.txt map.txt result.txt out");
    EXPECT_EQ(tables.status, 0) << tables.err;
    for (const std::string& f : split(tables.out.substr(0, tables.out.size() - 1), '\n'))
        t.tables[fs::path(f).filename().string()] = read_tsv(t.dir + "/" + f);

    fs::create_directories(t.dir + "/old");
    for (const char* f : {"result.txt", "result.txt.h2.txt", "result.txt.pred.txt", "harrowvine.conf"})
        if (fs::exists(t.dir + "/" + f)) fs::copy_file(t.dir + "/" + f, t.dir + "/old/" + f);
    const run_result old = run_program(t.dir + "/old", program + " --data ../data.txt ../map.txt result.txt out");
    EXPECT_EQ(old.status, 0) << old.err;
    for (const std::string& f : split(old.out.substr(0, old.out.size() - 1), '\n'))
        t.old_tables[fs::path(f).filename().string()] = read_tsv(t.dir + "/old/" + f);

    const run_result summary = run_program(t.dir, program + " --summary result.txt");
    EXPECT_EQ(summary.status, 0) << summary.err;
    t.summary = summary.out;
    // A result without a record (the copy) has no summary.
    const run_result none = run_program(t.dir + "/old", program + " --summary result.txt");
    EXPECT_EQ(none.status, 255);
    EXPECT_NE(none.err.find("has no record"), std::string::npos) << none.err;
    return t;
}

const std::string light = "\n_permutation_times 100\n_Gibbs_sample_size 1000\n";

class RecordTables : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        environments = std::make_unique<tabulated>(run_example("environments", "two-environments", light));
        epistasis = std::make_unique<tabulated>(
            run_example("epistasis", "epistasis", light + "_map_epistasis 1\n_Gibbs_sample_size 0\n"));
    }
    static void TearDownTestSuite() {
        environments.reset();
        epistasis.reset();
    }
    static std::unique_ptr<tabulated> environments, epistasis;
};

std::unique_ptr<tabulated> RecordTables::environments, RecordTables::epistasis;

std::string fixed(const std::string& cell, int decimals) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(decimals) << std::strtod(cell.c_str(), nullptr);
    std::string out = s.str();
    // "-0.0000" is printed where a small negative number rounds to 0.
    if (out.find_first_not_of("-0.") == std::string::npos && out[0] == '-') out.erase(0, 1);
    return out;
}

std::string unsigned_zero(std::string s) {
    if (s.find_first_not_of("-0.") == std::string::npos && !s.empty() && s[0] == '-') s.erase(0, 1);
    return s;
}

// The effect rows of the record's tables are those of the result file's
// tables rounded as the file rounds them, one for one, and carry what the file
// leaves out.
TEST_F(RecordTables, EffectTablesAreTheResultFilesCellsAtFullPrecision) {
    for (const tabulated* run : {environments.get(), epistasis.get()}) {
        for (const char* name : {"qtl_effects.tsv", "epistasis_effects.tsv"}) {
            if (!run->old_tables.count(name)) continue;
            SCOPED_TRACE(std::string(run->dir) + " " + name);
            const tsv& now = run->tables.at(name);
            const tsv& old = run->old_tables.at(name);
            ASSERT_TRUE(now.width_ok);
            const bool pair = std::string(name) == "epistasis_effects.tsv";
            // The old table holds the rows of the result file's table only.
            std::vector<const std::map<std::string, std::string>*> written;
            for (const auto& row : now.rows)
                if (row.at("in_result_file") == "TRUE") written.push_back(&row);
            ASSERT_EQ(written.size(), old.rows.size());
            std::size_t matched = 0;
            for (std::size_t i = 0; i < written.size(); ++i) {
                const auto& n = *written[i];
                const auto& o = old.rows[i];
                const std::string sfx = pair ? "_i" : "";
                EXPECT_EQ(n.at("interval_code" + sfx), o.at("interval_code" + sfx));
                EXPECT_EQ(n.at("qtl_label" + sfx), o.at("qtl_label" + sfx));
                EXPECT_EQ(n.at("effect"), o.at("effect"));
                EXPECT_EQ(fixed(n.at("estimate"), 4), unsigned_zero(o.at("estimate")));
                EXPECT_EQ(fixed(n.at("p"), 6), o.at("p"));
                if (o.at("se") != "NA") {
                    EXPECT_EQ(fixed(n.at("se"), 4), o.at("se"));
                }
                // Both name environments by the data file's labels.
                EXPECT_EQ(n.at("environment"), o.at("environment"));
                EXPECT_EQ(n.at("significant"), o.at("significant"));
                ++matched;
            }
            if (!pair) {
                EXPECT_GT(matched, 0u);
            }
            for (const auto& row : now.rows) {
                EXPECT_NE(row.at("se"), "NA") << "a standard error in every analysis";
                const double p = std::strtod(row.at("p").c_str(), nullptr);
                const double q = std::strtod(row.at("neg_log10_p").c_str(), nullptr);
                ASSERT_TRUE(std::isfinite(q)) << row.at("neg_log10_p");
                if (p > 1e-290) {
                    EXPECT_NEAR(q, -std::log10(p), 1e-7 * (1 + q));
                }
                if (row.at("environment") == "NA") {
                    EXPECT_NE(row.at("pve"), "NA");
                }
            }
        }
    }
}

// One label per locus in every table of a two-environment run and of an
// epistasis run: the chr@cM of its chromosome and position wherever a table has
// both, the same interval code beside it; environments named E1 and E2 (or
// "all" and NA where a row has none); logical cells TRUE or FALSE.
TEST_F(RecordTables, LabelsAreTheSameInEveryTable) {
    for (const tabulated* run : {environments.get(), epistasis.get()}) {
        std::map<std::string, std::string> code_of_label;
        std::size_t labels = 0;
        for (const auto& table : run->tables) {
            SCOPED_TRACE(table.first);
            ASSERT_TRUE(table.second.width_ok);
            for (const auto& row : table.second.rows) {
                for (const char* sfx : {"", "_i", "_j"}) {
                    const std::string s = sfx;
                    const auto label = row.find("qtl_label" + s);
                    if (label == row.end() || label->second == "NA" || !row.count("chromosome" + s)) continue;
                    ++labels;
                    std::ostringstream expected;
                    expected << row.at("chromosome" + s) << "@" << std::fixed << std::setprecision(1)
                             << std::strtod(row.at("position" + s).c_str(), nullptr);
                    EXPECT_EQ(label->second, expected.str());
                    const auto code = row.find("interval_code" + s);
                    if (code == row.end()) continue;
                    const auto known = code_of_label.emplace(label->second, code->second);
                    EXPECT_EQ(known.first->second, code->second) << label->second;
                }
                const auto env = row.find("environment");
                if (env != row.end()) {
                    EXPECT_TRUE(env->second == "E1" || env->second == "E2" || env->second == "all" ||
                                env->second == "NA")
                        << env->second;
                }
                for (const char* logical : {"in_result_file", "used_by_run"}) {
                    const auto c = row.find(logical);
                    if (c != row.end()) {
                        EXPECT_TRUE(c->second == "TRUE" || c->second == "FALSE") << c->second;
                    }
                }
            }
        }
        EXPECT_GT(labels, 0u);
        // The profile names every QTL position with the QTL's own label.
        std::set<std::string> positions;
        for (const auto& row : run->tables.at("profile.tsv").rows) positions.insert(row.at("position_label"));
        for (const auto& row : run->tables.at("qtl.tsv").rows) EXPECT_EQ(positions.count(row.at("qtl_label")), 1u);
        // The summary names every QTL and the record.
        for (const auto& row : run->tables.at("qtl.tsv").rows)
            EXPECT_NE(run->summary.find("QTL " + row.at("qtl_label") + "  interval " + row.at("interval_code")),
                      std::string::npos)
                << run->summary;
        EXPECT_NE(run->summary.find("result.txt.record/"), std::string::npos);
    }
}

// Every table read by Python's csv module and by R's read.delim: the numeric
// columns are numbers (NA where missing), the logical columns logical.
TEST_F(RecordTables, PythonAndRReadEveryTableWithItsTypes) {
    const tabulated& run = *epistasis;
    const std::string out = run.dir + "/out";
    const std::set<std::string> text_columns = {
        "trait_name",      "analysis",      "estimation",   "scan",           "method",
        "qtl_label",       "qtl_label_i",   "qtl_label_j",  "interval_code",  "interval_code_i",
        "interval_code_j", "chromosome",    "chromosome_i", "chromosome_j",   "left_marker",
        "left_marker_i",   "left_marker_j", "right_marker", "right_marker_i", "right_marker_j",
        "position_label",  "effect",        "environment",  "mode",           "component",
        "left_out_reason"};
    const std::set<std::string> logical_columns = {"significant", "in_result_file", "used_by_run", "calibrated_tests"};
    const std::vector<std::string> record_tables = {"qtl_effects.tsv", "epistasis_effects.tsv", "qtl.tsv",
                                                    "pairs.tsv",       "profile.tsv",           "thresholds.tsv",
                                                    "traits.tsv",      "model_variances.tsv"};
    std::string numeric_list, logical_list;
    for (const std::string& name : record_tables) {
        const tsv& t = run.tables.at(name);
        for (const std::string& c : t.header) {
            if (logical_columns.count(c))
                logical_list += name + "\t" + c + "\n";
            else if (!text_columns.count(c))
                numeric_list += name + "\t" + c + "\n";
        }
    }
    write_file(out + "/numeric.txt", numeric_list);
    write_file(out + "/logical.txt", logical_list);

    if (plot_test::have_program("python3")) {
        write_file(out + "/types.py",
                   "import csv, math\n"
                   "def columns(path):\n"
                   "    return [l.rstrip('\\n').split('\\t') for l in open(path)]\n"
                   "bad = []\n"
                   "for name, col in columns('numeric.txt'):\n"
                   "    with open(name, newline='') as f:\n"
                   "        for row in csv.DictReader(f, delimiter='\\t'):\n"
                   "            if row[col] != 'NA' and not math.isfinite(float(row[col])): bad.append((name, col))\n"
                   "for name, col in columns('logical.txt'):\n"
                   "    with open(name, newline='') as f:\n"
                   "        for row in csv.DictReader(f, delimiter='\\t'):\n"
                   "            if row[col] not in ('TRUE', 'FALSE'): bad.append((name, col))\n"
                   "print('bad', sorted(set(bad)))\n");
        const run_result py = run_program(out, "python3 types.py");
        EXPECT_EQ(py.status, 0) << py.err;
        EXPECT_EQ(py.out, "bad []\n");
    }
    if (!plot_test::have_program("Rscript")) GTEST_SKIP() << "Rscript is not installed";
    write_file(out + "/types.R",
               "bad <- character(0)\n"
               "check <- function(list, want) {\n"
               "  for (i in seq_len(nrow(list))) {\n"
               "    t <- read.delim(list[i, 1], stringsAsFactors = FALSE)\n"
               "    x <- t[[list[i, 2]]]\n"
               "    if (length(x) > 0 && !want(x)) bad <<- c(bad, paste(list[i, 1], list[i, 2]))\n"
               "  }\n"
               "}\n"
               "check(read.delim('numeric.txt', header = FALSE, stringsAsFactors = FALSE),\n"
               "      function(x) all(is.na(x)) || is.numeric(x) && all(is.finite(x) | is.na(x)))\n"
               "check(read.delim('logical.txt', header = FALSE, stringsAsFactors = FALSE),\n"
               "      function(x) is.logical(x) && !anyNA(x))\n"
               "cat('bad', bad, '\\n')\n");
    const run_result r = run_program(out, "Rscript types.R");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "bad  \n");
}

}  // namespace

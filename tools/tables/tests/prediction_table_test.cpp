// predictions.tsv against the prediction file RESULT.pred.txt of real runs
// of harrowvine-seed (the single-locus example, and the two-environment
// example with epistasis), the file read here on its own; no table without
// the file; a malformed file.
#include <gtest/gtest.h>

#include "tools/tables/tests/tables_test_support.h"

using namespace tables_test;

namespace {

// Each test stages an example in its own scratch directory, lets run_example produce a real result
// there, and then runs the tables program on it. The main test compares whole rows: expected_rows
// turns the prediction file into space-joined lines, the table's rows are joined the same way in
// header order, and the two lists must agree in length and sequence. The other two tests change
// what the second program finds, first no prediction file and then a damaged one. The order
// matters throughout, since the tables program reads what the seed run left in the directory.
const std::string program = TABLES_PROGRAM;

// Runs harrowvine-seed on an example in `dir` with light settings; the
// prediction file is dir/result.txt.pred.txt.
void run_example(const std::string& dir, const std::string& example, const std::string& settings) {
    hv_test::stage_example(dir, example, hv_test::example_settings(example) + settings);
    // The file names go in as the third argument, one per line, instead of on the command line.
    const run_result r =
        run_program(dir, quoted(std::string(TOP_BINARY_DIR) + "/harrowvine-seed"), "map.txt\ndata.txt\nresult.txt\n\n");
    // An ASSERT_ macro returns from the function it stands in, so this helper has to return void.
    ASSERT_EQ(r.status, 0) << r.out;
}

// The rows the table should hold, read from the prediction file: for every
// block (trait, environment), each section's lines in order, as the words
// the table copies.
std::vector<std::string> expected_rows(const std::string& text) {
    // A small state machine: trait, name and env hold the current block and are copied into each
    // row pushed until another heading changes them. Every row has 16 words in the order of the
    // table's header, with NA for the columns its section does not use, so a new column must be
    // added in all three push_back calls.
    std::vector<std::string> rows;
    std::istringstream in(text);
    std::string line, trait, name, env = "NA";
    while (std::getline(in, line)) {
        const std::vector<std::string> w = words(line);
        if (line.rfind("_trait ", 0) == 0) {
            trait = w[1];
            name = w[2];
            // A new trait starts without an environment. NA stays in its rows unless a
            // _main_effects or _environment line follows, so the last environment of the previous
            // trait cannot leak in.
            env = "NA";
        } else if (line.rfind("_main_effects", 0) == 0) {
            env = "all";
        } else if (line.rfind("_environment ", 0) == 0) {
            env = w[2];
        } else if (line.rfind("_superior_genotype_", 0) == 0) {
            const std::string section = line.substr(1);
            std::getline(in, line);  // header
            // Loci are collected first because the value and gain of the genotype come on the
            // "predicted value:" line after them, and every locus row repeats both. Lines that
            // open with a parenthesis are not loci and are passed over.
            std::vector<std::vector<std::string>> loci;
            while (std::getline(in, line) && line.rfind("predicted value:", 0) != 0)
                if (line[0] != '(') loci.push_back(words(line));
            const std::vector<std::string> v = words(line);
            // The examples' chromosomes are named Ch1, Ch2, ...: the label of
            // locus "3-5" at 47.0 cM is Ch3@47.0.
            for (std::size_t i = 0; i < loci.size(); ++i)
                rows.push_back(trait + " " + name + " " + env + " " + section + " " + std::to_string(i + 1) + " Ch" +
                               loci[i][0].substr(0, loci[i][0].find('-')) + "@" + loci[i][2] + " " + loci[i][0] + " " +
                               loci[i][1] + " " + loci[i][2] + " " + loci[i][3] + " " + loci[i][4] + " " + loci[i][5] +
                               " " + v[2] + " " + v[7] + " NA NA");
        } else if (line == "_best_crosses" || line == "_worst_crosses") {
            const std::string section = line.substr(1);
            std::getline(in, line);  // header
            // A blank line or the end of the file closes the list; rank is simply the row's place
            // in it, from 1.
            for (int rank = 1; std::getline(in, line) && !line.empty(); ++rank) {
                const std::vector<std::string> c = words(line);
                rows.push_back(trait + " " + name + " " + env + " " + section + " " + std::to_string(rank) +
                               " NA NA NA NA " + c[0] + " " + c[1] + " NA " + c[2] + " NA " +
                               (c[3] == "yes" ? "TRUE" : "FALSE") + " NA");
            }
        } else if (line.rfind("correlation of", 0) == 0) {
            // "... cross means: 0.648 (396 crosses)"
            const std::string r = w[7] == "not" ? "NA" : w[7];
            // The crosses cell is the last word but one without its parenthesis: "(396 crosses)"
            // gives "(396" and then 396. A correlation reported in words, with "not" where the
            // number would stand, becomes NA.
            rows.push_back(trait + " " + name + " " + env + " correlation 1 NA NA NA NA NA NA NA " + r + " NA NA " +
                           w[w.size() - 2].substr(1));
        }
    }
    return rows;
}

// The environments flag says whether the run should yield blocks per environment, which sets the
// number of distinct environment cells expected.
struct prediction_case {
    const char* name;
    const char* example;
    const char* settings;
    bool environments;
};

TEST(PredictionTable, EveryLineOfThePredictionFileInOrder) {
    const prediction_case cases[] = {
        {"single", "single", "_Permutation_times 100\n_Gibbs_sample_size 1000\n", false},
        {"environments_epistasis", "two-environments",
         "_map_epistasis 1\n_Permutation_times 100\n_Gibbs_sample_size 1000\n", true},
    };
    for (const prediction_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = scratch(std::string("predictions_") + c.name);
        run_example(dir, c.example, c.settings);
        const run_result r = run_program(dir, program + " --settings harrowvine.conf map.txt result.txt out");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("out/predictions.tsv\n"), std::string::npos) << r.out;

        const tsv t = read_tsv(dir + "/out/predictions.tsv");
        ASSERT_TRUE(t.width_ok);
        // The exact header is checked first because the rows below are joined in its order; a
        // moved column would otherwise show up as a mismatch in every row.
        EXPECT_EQ(t.header, (std::vector<std::string>{"trait", "trait_name", "environment", "section", "rank",
                                                      "qtl_label", "interval_code", "markers", "position", "mother",
                                                      "father", "offspring", "value", "gain", "observed", "crosses"}));
        std::vector<std::string> got;
        for (const auto& row : t.rows) {
            std::string cells;
            for (const std::string& h : t.header) cells += (cells.empty() ? "" : " ") + row.at(h);
            got.push_back(cells);
        }
        const std::vector<std::string> want = expected_rows(read_file(dir + "/result.txt.pred.txt"));
        // Guards against a vacuous pass: if the reader recognised no section, two empty lists
        // would compare equal.
        ASSERT_FALSE(want.empty());
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], want[i]) << "row " << i + 1;
        // With environments: the main block and one block per environment.
        std::set<std::string> envs;
        // The three values are all and the two environments; without environments the column holds
        // one value for the whole table.
        for (const auto& row : t.rows) envs.insert(row.at("environment"));
        EXPECT_EQ(envs.size(), c.environments ? 3u : 1u);
    }
}

TEST(PredictionTable, NoTableWithoutThePredictionFile) {
    const std::string dir = scratch("predictions_none");
    run_example(dir, "single", "_Permutation_times 100\n_Gibbs_sample_size 1000\n_superior_genotype_prediction 0\n");
    // Makes sure the setting really suppressed the file, since the missing table below would prove
    // nothing otherwise.
    ASSERT_FALSE(fs::exists(dir + "/result.txt.pred.txt"));
    const run_result r = run_program(dir, program + " --settings harrowvine.conf map.txt result.txt out");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir + "/out/qtl_effects.tsv"));
    EXPECT_FALSE(fs::exists(dir + "/out/predictions.tsv"));
}

TEST(PredictionTable, AMalformedFileIsReportedWithItsLine) {
    const std::string dir = scratch("predictions_bad");
    run_example(dir, "single", "_Permutation_times 100\n_Gibbs_sample_size 1000\n");
    std::string text = read_file(dir + "/result.txt.pred.txt");
    const std::size_t at = text.find("_best_crosses\n");
    ASSERT_NE(at, std::string::npos);
    // 14 is the length of "_best_crosses" with its newline, so the search starts at the header
    // line and the bad row lands just after it, as the first cross.
    text.insert(at + 14 + text.substr(at + 14).find('\n') + 1, "L1 L2 3.0\n");  // a row of three cells
    write_file(dir + "/result.txt.pred.txt", text);
    int line = 1;
    for (std::size_t i = 0; i < at; ++i) line += text[i] == '\n';
    const run_result r = run_program(dir, program + " --settings harrowvine.conf map.txt result.txt out");
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.err.find("The prediction file \"result.txt.pred.txt\", line " + std::to_string(line + 2) +
                         ": a cross row without its four cells"),
              std::string::npos)
        << r.err;
    // The effects table does not depend on the prediction file, so its absence shows that the
    // program writes nothing until all its input has been read.
    EXPECT_FALSE(fs::exists(dir + "/out/qtl_effects.tsv")) << "no table when one cannot be made";
}

}  // namespace

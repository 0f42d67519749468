// A QTL that the scan finds and the result file's effect table leaves out,
// through the programs: the two-environment example with epistasis on, whose
// default drops a QTL with its note on standard error. Its row in the tables
// says so and why, with the joint test the note gives; the summary lists it;
// with --calibrated it stays; the effect tables carry the model-based tests
// beside the procedure's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "tools/tables/tests/tables_test_support.h"

using namespace tables_test;

namespace {

const std::string program = TABLES_PROGRAM;

struct finished {
    std::string dir;
    run_result seed;
    std::map<std::string, tsv> tables;
    std::map<std::string, tsv> record;
    std::string summary;
};

finished run(const std::string& name, const std::string& options) {
    finished f;
    f.dir = scratch(name);
    hv_test::stage_example(f.dir, "two-environments",
                           hv_test::example_settings("two-environments") +
                               "\n_permutation_times 100\n_Gibbs_sample_size 1000\n_map_epistasis 1\n");
    f.seed = run_program(f.dir, quoted(std::string(TOP_BINARY_DIR) + "/harrowvine-seed") + options +
                                    " map.txt data.txt result.txt 0<&-");
    EXPECT_EQ(f.seed.status, 0) << f.seed.out << f.seed.err;
    const run_result tables = run_program(f.dir, program + " --data data.txt map.txt result.txt out");
    EXPECT_EQ(tables.status, 0) << tables.err;
    for (const std::string& file : split(tables.out.substr(0, tables.out.size() - 1), '\n'))
        f.tables[fs::path(file).filename().string()] = read_tsv(f.dir + "/" + file);
    for (const char* table : {"qtl.tsv", "qtl_effects.tsv"})
        f.record[table] = read_tsv(f.dir + "/result.txt.record/" + table);
    const run_result summary = run_program(f.dir, program + " --summary result.txt");
    EXPECT_EQ(summary.status, 0) << summary.err;
    f.summary = summary.out;
    return f;
}

std::string two_decimals(const std::string& cell) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", std::strtod(cell.c_str(), nullptr));
    return buf;
}

TEST(LeftOutRows, TheTablesAndTheSummaryNameTheQtlTheDefaultLeavesOutAndWhy) {
    const finished def = run("default", "");
    const tsv& qtl = def.tables.at("qtl.tsv");
    const std::vector<std::string> note = split(def.seed.err.substr(0, def.seed.err.size() - 1), '\n');
    ASSERT_FALSE(def.seed.err.empty()) << "the example no longer leaves a QTL out";
    std::size_t left_out = 0;
    for (const auto& row : qtl.rows) {
        if (row.at("in_result_file") == "TRUE") {
            EXPECT_EQ(row.at("left_out_reason"), "NA");
            EXPECT_NE(row.at("joint_F"), "NA") << "the joint test of every QTL";
            continue;
        }
        ++left_out;
        const std::string label = row.at("qtl_label");
        SCOPED_TRACE(label);
        EXPECT_EQ(row.at("left_out_reason"), "no_effect_below_sl_qtl");
        // The note on standard error gives the joint test of the row.
        ASSERT_LE(left_out, note.size()) << def.seed.err;
        const std::string& line = note[left_out - 1];
        EXPECT_NE(line.find("QTL " + label + " left out of the effect table: F " + two_decimals(row.at("joint_F")) +
                            " on " + row.at("joint_df1") + " and "),
                  std::string::npos)
            << line;
        EXPECT_NE(line.find("critical F " + two_decimals(row.at("joint_critical_F")) + " at _SL_QTL 0.05"),
                  std::string::npos)
            << line;
        EXPECT_LT(std::strtod(row.at("joint_p").c_str(), nullptr), 0.05) << "a QTL any geneticist would report";
        // The summary lists it, with the reason on the next line.
        const std::size_t at = def.summary.find("  QTL " + label + " ");
        ASSERT_NE(at, std::string::npos) << def.summary;
        const std::size_t next = def.summary.find('\n', at) + 1;
        const std::string why =
            "    not in the result file's table: none of its effect or level p-values is below _SL_QTL (joint F " +
            two_decimals(row.at("joint_F"));
        EXPECT_EQ(def.summary.compare(next, why.size(), why), 0) << def.summary;
    }
    EXPECT_EQ(left_out, note.size()) << def.seed.err;
    EXPECT_GT(left_out, 0u);

    // With the calibrated tests it stays, and nothing is noted.
    const finished cal = run("calibrated", " --calibrated");
    EXPECT_EQ(cal.seed.err, "");
    for (const auto& row : cal.tables.at("qtl.tsv").rows) {
        EXPECT_EQ(row.at("in_result_file"), "TRUE") << row.at("qtl_label");
        EXPECT_EQ(row.at("left_out_reason"), "NA");
    }
    EXPECT_EQ(cal.summary.find("not in the result file's table"), std::string::npos) << cal.summary;

    // The effect tables carry the record's model-based and procedure columns
    // as they stand; with calibrated tests p is the calibrated p, without
    // them the procedure's.
    for (const finished* f : {&def, &cal}) {
        const bool calibrated = f == &cal;
        SCOPED_TRACE(calibrated ? "calibrated" : "default");
        const tsv& effects = f->tables.at("qtl_effects.tsv");
        const tsv& record = f->record.at("qtl_effects.tsv");
        ASSERT_TRUE(effects.width_ok);
        ASSERT_EQ(effects.rows.size(), record.rows.size());
        std::map<std::string, const std::map<std::string, std::string>*> by_key;
        for (const auto& r : record.rows) by_key[r.at("qtl") + "/" + r.at("effect") + "/" + r.at("environment")] = &r;
        std::size_t differ = 0;
        for (const auto& row : effects.rows) {
            const auto it = by_key.find(row.at("qtl") + "/" + row.at("effect") + "/" + row.at("environment"));
            ASSERT_NE(it, by_key.end());
            for (const char* c : {"satterthwaite_df", "calibrated_estimate", "calibrated_se", "calibrated_p",
                                  "calibrated_neg_log10_p", "procedure_se", "procedure_p"})
                EXPECT_EQ(row.at(c), it->second->at(c)) << c;
            // Computed in every run, for effects and levels alike.
            EXPECT_NE(row.at("satterthwaite_df"), "NA");
            EXPECT_NE(row.at("calibrated_se"), "NA");
            EXPECT_EQ(row.at("p"), row.at(calibrated ? "calibrated_p" : "procedure_p"));
            differ += row.at("calibrated_p") != row.at("procedure_p") ? 1 : 0;
            // Below one degree of freedom there is no calibrated p-value.
            if (std::strtod(row.at("satterthwaite_df").c_str(), nullptr) < 1) {
                EXPECT_EQ(row.at("calibrated_p"), "NA");
            }
        }
        EXPECT_GT(differ, 0u) << "two routes to each p-value";
    }
}

}  // namespace

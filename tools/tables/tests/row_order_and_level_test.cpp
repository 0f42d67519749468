// Two rules of the tables that only show on particular numbers: loci of one
// chromosome are ordered by interval number (1-4 before 1-10, which a text
// order or a reversed comparison gets wrong), and an effect is significant
// only when its p-value lies below the run's _SL_effect (a p-value printed
// exactly at the level is not).
#include <gtest/gtest.h>

#include "tools/tables/tests/tables_test_support.h"

using namespace tables_test;

namespace {

const std::string program = TABLES_PROGRAM;

std::string tables_run(const std::string& options, const std::string& result) {
    return program + " " + options + " " + quoted(source("examples/single/map.txt")) + " " + quoted(result) + " out";
}

// The labels of a table's column `column`, each run of equal labels once.
std::vector<std::string> label_runs(const tsv& t, const std::string& column) {
    std::vector<std::string> labels;
    for (const auto& row : t.rows)
        if (labels.empty() || labels.back() != row.at(column)) labels.push_back(row.at(column));
    return labels;
}

// The companion file lists four QTLs of chromosome 1 and one of chromosome
// 2, out of order; the single example's map has ten intervals per
// chromosome.
TEST(TableRowOrder, HeritabilityRowsByIntervalNumberWithinAChromosome) {
    const std::string dir = scratch("heritability_within_chromosome");
    const std::string result = dir + "/result.txt";
    write_file(result, read_file(source("tests/driver/golden/single-light/result.txt")));
    write_file(result + ".h2.txt",
               "_trait 1 T1\n"
               "\n"
               "_QTL_heritability\n"
               "QTL       h^2(Am)        h^2(Ae)        h^2(Dm)        h^2(De)        \n"
               "1-10      0.0100         0.0000         0.0000         0.0000         \n"
               "2-6       0.0200         0.0000         0.0000         0.0000         \n"
               "1-4       0.0300         0.0000         0.0000         0.0000         \n"
               "1-9       0.0400         0.0000         0.0000         0.0000         \n"
               "1-1       0.0500         0.0000         0.0000         0.0000         \n"
               "_variance_components ( population mean: 10.7519\tphenotypic variance: 4.3373\tTotal Heritability: "
               "0.1500 )\n"
               "V(Am)/V(P)     V(Ae)/V(P)     V(Dm)/V(P)     V(De)/V(P)     V(e)/V(p)      \n"
               "0.1500         0.0000         0.0000         0.0000         0.8500         \n");
    const run_result r = run_program(dir, tables_run("--settings /dev/null", result));
    ASSERT_EQ(r.status, 0) << r.err;
    const tsv t = read_tsv(dir + "/out/heritability.tsv");
    EXPECT_EQ(label_runs(t, "interval_code_i"), (std::vector<std::string>{"1-1", "1-4", "1-9", "1-10", "2-6"}));
    // Each row keeps its own values through the sort.
    std::map<std::string, std::string> am;
    for (const auto& row : t.rows)
        if (row.at("effect") == "Am") am[row.at("interval_code_i")] = row.at("h2");
    EXPECT_EQ(am, (std::map<std::string, std::string>{
                      {"1-1", "0.0500"}, {"1-4", "0.0300"}, {"1-9", "0.0400"}, {"1-10", "0.0100"}, {"2-6", "0.0200"}}));
}

// The same rule for the effect rows: several QTLs of one chromosome.
TEST(TableRowOrder, EffectRowsByIntervalNumberWithinAChromosome) {
    const std::string dir = scratch("effects_within_chromosome");
    const std::string row_tail =
        "0.5000      0.1000      0.000001    -0.2000     0.1500      0.181757    0.0100      0.1200      0.933600    "
        "-0.3000     0.2000      0.133614    ;\n";
    write_file(dir + "/result.txt",
               "_trait 1 T1\n\n_QTL_effect\n"
               "QTL       interval       position    range          A_m         SE          P-Value     A_Em        SE "
               "         P-Value     D_m         SE          P-Value     D_Em        SE          P-Value     ;\n"
               "1-10      C1M10-C1M11    94.0        90.0-98.0      " +
                   row_tail + "1-4       C1M04-C1M05    34.0        30.0-38.0      " + row_tail +
                   "1-9       C1M09-C1M10    84.0        80.0-88.0      " + row_tail +
                   "1-1       C1M01-C1M02    4.0         0.0-8.0        " + row_tail);
    const run_result r = run_program(dir, tables_run("--settings /dev/null", dir + "/result.txt"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(label_runs(read_tsv(dir + "/out/qtl_effects.tsv"), "interval_code"),
              (std::vector<std::string>{"1-1", "1-4", "1-9", "1-10"}));
}

// p-values printed just below, at and just above the level, for two levels.
TEST(TableSignificance, APValueAtTheLevelIsNotSignificant) {
    struct level_case {
        const char* settings;  // "" for none: the default 0.05
        const char* below;
        const char* at;
        const char* above;
    };
    const level_case cases[] = {
        {"", "0.049999", "0.050000", "0.050001"},
        {"_SL_effect 0.01\n", "0.009999", "0.010000", "0.010001"},
        {"_SL_effect 0.001\n", "0.000999", "0.001", "0.001001"},
    };
    for (const level_case& c : cases) {
        SCOPED_TRACE(c.settings);
        const std::string dir = scratch(std::string("level_") + std::to_string(&c - cases));
        // A_m, A_Em, D_m and D_Em with the three p-values and one far below.
        write_file(dir + "/result.txt",
                   std::string("_trait 1 T1\n\n_QTL_effect\n"
                               "QTL       interval       position    range          A_m         SE          P-Value  "
                               "   A_Em        SE          P-Value     D_m         SE          P-Value     D_Em      "
                               "  SE          P-Value     ;\n"
                               "1-5       C1M05-C1M06    43.0        40.0-46.0      0.5000      0.1000      ") +
                       c.below + "    -0.2000     0.1500      " + c.at + "    0.0100      0.1200      " + c.above +
                       "    -0.3000     0.2000      0.000001    ;\n");
        write_file(dir + "/level.conf", c.settings);
        const run_result r = run_program(dir, tables_run("--settings level.conf", dir + "/result.txt"));
        ASSERT_EQ(r.status, 0) << r.err;
        std::map<std::string, std::string> significant;
        for (const auto& row : read_tsv(dir + "/out/qtl_effects.tsv").rows)
            significant[row.at("p")] = row.at("significant");
        EXPECT_EQ(significant, (std::map<std::string, std::string>{
                                   {c.below, "TRUE"}, {c.at, "FALSE"}, {c.above, "FALSE"}, {"0.000001", "TRUE"}}));
    }
}

}  // namespace

// qtl_effects.tsv (and epistasis_effects.tsv) of result files of the four
// analyses, read back and checked cell by cell against the result file
// through the test's own reader of the effect tables.
#include <gtest/gtest.h>

#include <cmath>

#include "tools/tables/tests/tables_test_support.h"

using namespace tables_test;

namespace {

const std::string program = TABLES_PROGRAM;

struct analysis_case {
    const char* name;
    const char* map;
    const char* result;
    std::size_t effects_per_qtl;   // main effects and their environment forms
    std::size_t effects_per_pair;  // 0: no pair table in this analysis
};

// Result files of the four analyses, from the plot tool's fixtures (two
// traits each, on a three-chromosome map) and the golden runs of the examples.
const analysis_case cases[] = {
    {"single", "tools/plot/tests/data/map.txt", "tools/plot/tests/data/single.txt", 4, 0},
    {"environments", "tools/plot/tests/data/map.txt", "tools/plot/tests/data/environments.txt", 4 + 4 * 2, 0},
    {"epistasis", "tools/plot/tests/data/map.txt", "tools/plot/tests/data/epistasis.txt", 4, 4},
    {"epistasis_environments", "tools/plot/tests/data/map.txt", "tools/plot/tests/data/epistasis_environments.txt",
     4 + 4 * 2, 4 + 4 * 2},
    {"single_example", "examples/single/map.txt", "tests/driver/golden/single-light/result.txt", 4, 0},
    {"environments_example", "examples/two-environments/map.txt",
     "tests/driver/golden/two-environments-light/result.txt", 4 + 4 * 2, 0},
    {"epistasis_example", "examples/epistasis/map.txt", "tests/driver/golden/epistasis-light/result.txt", 4, 4},
};

std::string env_key(const std::map<std::string, std::string>& row) {
    return row.at("environment") == "NA" ? row.at("effect") : row.at("effect") + "@" + row.at("environment");
}

// The row-head cells of locus `suffix` of a table row, in the result file's
// own form: label, "LEFT-RIGHT", position, "FROM-TO".
std::vector<std::string> head_of(const std::map<std::string, std::string>& row, const std::string& suffix) {
    return {row.at("interval_code" + suffix), row.at("left_marker" + suffix) + "-" + row.at("right_marker" + suffix),
            row.at("position" + suffix), row.at("support_from" + suffix) + "-" + row.at("support_to" + suffix)};
}

// Checks one long-form table against the file's rows of the same table.
void check_long_form(const analysis_case& c, const tsv& table, const std::vector<file_row>& rows, int loci,
                     std::size_t effects_per_row) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(table.width_ok);
    ASSERT_TRUE(table.ends_with_newline);
    EXPECT_EQ(table.rows.size(), rows.size() * effects_per_row);
    const std::vector<double> offset = chromosome_offsets(source(c.map));
    const std::vector<std::string> suffixes =
        loci == 1 ? std::vector<std::string>{""} : std::vector<std::string>{"_i", "_j"};
    // Every table row is an effect of a file row with the same heads, with the
    // file's cells unchanged.
    std::size_t matched = 0;
    for (const auto& row : table.rows) {
        const file_row* source_row = nullptr;
        for (const file_row& r : rows) {
            std::vector<std::string> head;
            for (const std::string& s : suffixes) {
                const std::vector<std::string> h = head_of(row, s);
                head.insert(head.end(), h.begin(), h.end());
            }
            if (r.trait == std::atoi(row.at("trait").c_str()) && r.head == head) source_row = &r;
        }
        ASSERT_NE(source_row, nullptr) << "no row of the result file has the loci of a table row";
        ASSERT_FALSE(source_row->effects.empty()) << "a fixture row the test cannot read";
        const auto e = source_row->effects.find(env_key(row));
        ASSERT_NE(e, source_row->effects.end()) << env_key(row);
        EXPECT_EQ(row.at("estimate"), e->second.estimate) << env_key(row);
        EXPECT_EQ(row.at("se"), e->second.se) << env_key(row);
        EXPECT_EQ(row.at("p"), e->second.p) << env_key(row);
        EXPECT_EQ(row.at("significant"), std::atof(e->second.p.c_str()) < 0.05 ? "TRUE" : "FALSE");
        for (const std::string& s : suffixes) {
            // Chromosome names in the fixtures' maps are Ch1, Ch2, ...
            const int chr = std::atoi(row.at("interval_code" + s).c_str());
            EXPECT_EQ(row.at("chromosome" + s), "Ch" + std::to_string(chr));
            const double genome = std::atof(row.at("genome_position" + s).c_str());
            EXPECT_NEAR(genome, offset[chr - 1] + std::atof(row.at("position" + s).c_str()), 1e-9);
        }
        ++matched;
    }
    EXPECT_EQ(matched, table.rows.size());
    // Each (trait, loci) block lists every effect once, main effects first.
    for (std::size_t i = 0; i < table.rows.size(); i += effects_per_row) {
        std::set<std::string> seen;
        for (std::size_t k = 0; k < effects_per_row && i + k < table.rows.size(); ++k) {
            seen.insert(env_key(table.rows[i + k]));
            EXPECT_EQ(table.rows[i + k].at("environment") == "NA", k < (loci == 1 ? 4u : 4u));
        }
        EXPECT_EQ(seen.size(), effects_per_row);
    }
    // Genome order within each trait: chromosome, then position (first locus
    // first for pairs).
    for (std::size_t i = 1; i < table.rows.size(); ++i) {
        const auto& a = table.rows[i - 1];
        const auto& b = table.rows[i];
        if (a.at("trait") != b.at("trait")) {
            EXPECT_LT(std::atoi(a.at("trait").c_str()), std::atoi(b.at("trait").c_str()));
            continue;
        }
        const std::string s = suffixes[0];
        EXPECT_LE(std::atof(a.at("genome_position" + s).c_str()), std::atof(b.at("genome_position" + s).c_str()));
    }
}

TEST(EffectTables, LongFormsMatchTheResultFileCellByCell) {
    for (const analysis_case& c : cases) {
        const std::string dir = scratch(std::string("effects_") + c.name);
        const run_result r = run_program(
            dir, program + " --settings /dev/null " + quoted(source(c.map)) + " " + quoted(source(c.result)) + " out");
        ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
        const std::string text = read_file(source(c.result));
        check_long_form(c, read_tsv(dir + "/out/qtl_effects.tsv"), effect_rows(text, "_QTL_effect", 1), 1,
                        c.effects_per_qtl);
        if (c.effects_per_pair > 0) {
            check_long_form(c, read_tsv(dir + "/out/epistasis_effects.tsv"), effect_rows(text, "_epistasis_effect", 2),
                            2, c.effects_per_pair);
        }
    }
}

// The rows come in genome order although the file lists its QTLs by label
// (7-17 before 1-5 before 4-13 in text order).
TEST(EffectTables, RowsInGenomeOrderWhateverTheFileOrder) {
    const std::string dir = scratch("genome_order");
    const run_result r =
        run_program(dir, program + " --settings /dev/null " + quoted(source("examples/single/map.txt")) + " " +
                             quoted(fixture("order.txt")) + " out");
    ASSERT_EQ(r.status, 0) << r.err;
    const tsv t = read_tsv(dir + "/out/qtl_effects.tsv");
    std::vector<std::string> labels;
    for (const auto& row : t.rows)
        if (labels.empty() || labels.back() != row.at("interval_code")) labels.push_back(row.at("interval_code"));
    EXPECT_EQ(labels, (std::vector<std::string>{"1-5", "1-7", "4-3", "5-9"}));
}

}  // namespace

// heritability.tsv and variance_components.tsv against the companion file
// RESULT.h2.txt, read here on its own, for a single-locus run (two traits,
// one without QTL) and an epistasis run (QTLs listed out of genome order).
#include <gtest/gtest.h>

#include "tools/tables/tests/tables_test_support.h"

using namespace tables_test;

namespace {

const std::string program = TABLES_PROGRAM;

// Paths are relative to the source tree; the companion file is found by adding ".h2.txt" to the
// result path.
struct companion_case {
    const char* name;
    const char* map;
    const char* result;
};

const companion_case cases[] = {
    {"single", "tools/plot/tests/data/map.txt", "tools/plot/tests/data/single.txt"},
    {"single_example", "examples/single/map.txt", "tests/driver/golden/single-light/result.txt"},
    {"epistasis_example", "examples/epistasis/map.txt", "tests/driver/golden/epistasis-light/result.txt"},
};

// Heritabilities of the companion file by "TRAIT LABEL[ LABEL] EFFECT", and
// the summary lines of each trait.
struct companion_values {
    // A single-locus key looks like "1 1-3 Am" and a pair key like "2 1-4 3-4 AmAe"; the test
    // builds the same text from the table's columns.
    std::map<std::string, std::string> h2;
    std::vector<std::string> order;                   // keys in file order
    std::map<int, std::vector<std::string>> summary;  // trait: mean, V(P), total, then the shares
    std::map<int, std::vector<std::string>> share_titles;
};

// Reads line by line and carries three things along: the current trait, the effect titles of the
// last heading, and the number of label columns. It does not use CompanionReader, so a mistake
// there cannot hide by appearing on both sides of the comparison.
companion_values read_companion(const std::string& path) {
    companion_values v;
    std::istringstream in(read_file(path));
    std::string line;
    int trait = 0;
    std::vector<std::string> titles;
    std::size_t loci = 0;
    while (std::getline(in, line)) {
        const std::vector<std::string> w = words(line);
        if (w.empty()) continue;
        if (w[0].rfind("_trait", 0) == 0) {
            // The number may be joined to the word or stand apart: "_trait2" is read from its
            // seventh character on, "_trait 1" from the next word.
            trait = std::atoi(w[0].size() > 6 ? w[0].c_str() + 6 : w[1].c_str());
        } else if (w[0] == "QTL" || w[0] == "QTL_i") {
            // One label column for a QTL heading, two for a pair heading. The count also tells
            // where the titles and, further down, the values begin.
            loci = w[0] == "QTL" ? 1 : 2;
            titles.assign(w.begin() + static_cast<std::ptrdiff_t>(loci), w.end());
        } else if (line.find("population mean:") != std::string::npos) {
            // "... mean: X<TAB>phenotypic variance: Y<TAB>Total Heritability:Z)"
            std::vector<std::string> s;
            for (const char* label : {"mean:", "variance:", "Heritability:"}) {
                // Takes the text after the label, skips blanks and stops at a blank, tab or
                // bracket, so "Heritability:0.1500)" and "Heritability: 0.6250 )" both give the
                // bare number.
                std::string rest = line.substr(line.find(label) + std::string(label).size());
                rest = rest.substr(rest.find_first_not_of(' '));
                s.push_back(rest.substr(0, rest.find_first_of(" \t)")));
            }
            // The two lines after the summary are the share titles and their values; they are
            // consumed here so that the main loop does not take them for heritability rows.
            std::getline(in, line);
            v.share_titles[trait] = words(line);
            std::getline(in, line);
            for (const std::string& x : words(line)) s.push_back(x);
            v.summary[trait] = s;
            // No rows are accepted again until the next QTL heading sets the count.
            loci = 0;
        } else if (w[0][0] != '_' && loci > 0) {
            for (std::size_t e = 0; e < titles.size(); ++e) {
                // h^2(Am) -> Am
                const std::string effect = titles[e].substr(4, titles[e].size() - 5);
                std::string key = std::to_string(trait) + " " + w[0] + (loci == 2 ? " " + w[1] : "") + " " + effect;
                // Values follow the labels: for a pair row the third effect, e = 2, is word 4.
                v.h2[key] = w[loci + e];
                v.order.push_back(key);
            }
        }
    }
    return v;
}

// Runs the program on every case and compares the cells as text, so a number that was rounded or
// reformatted on the way would fail.
TEST(CompanionTables, HeritabilitiesAndVarianceComponentsAsInTheCompanionFile) {
    for (const companion_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = scratch(std::string("companion_") + c.name);
        // Naming a settings file keeps the program from looking for one beside the result, so the
        // run does not depend on what lies there.
        const run_result r = run_program(
            dir, program + " --settings /dev/null " + quoted(source(c.map)) + " " + quoted(source(c.result)) + " out");
        ASSERT_EQ(r.status, 0) << r.err;
        const companion_values v = read_companion(source(std::string(c.result) + ".h2.txt"));

        const tsv h = read_tsv(dir + "/out/heritability.tsv");
        ASSERT_TRUE(h.width_ok);
        // The loop below looks only at rows the table has; comparing the counts is what reveals a
        // row left out.
        EXPECT_EQ(h.rows.size(), v.h2.size());
        std::map<std::string, std::pair<int, int>> last_locus;  // per trait, of the single-locus rows
        for (const auto& row : h.rows) {
            const bool pair = row.at("interval_code_j") != "NA";
            const std::string key = row.at("trait") + " " + row.at("interval_code_i") +
                                    (pair ? " " + row.at("interval_code_j") : "") + " " + row.at("effect");
            const auto it = v.h2.find(key);
            ASSERT_NE(it, v.h2.end()) << key;
            EXPECT_EQ(row.at("h2"), it->second) << key;
            // Genome order of the single-locus rows within a trait.
            const std::string& label = row.at("interval_code_i");
            // atoi stops at the hyphen, so "2-6" gives 2 from the start and 6 from behind the
            // hyphen. Compared as numbers, interval 10 comes after 9, which a comparison of texts
            // would reverse.
            const std::pair<int, int> locus(std::atoi(label.c_str()), std::atoi(label.c_str() + label.find('-') + 1));
            EXPECT_EQ(row.at("chromosome_i"), "Ch" + std::to_string(locus.first));
            // Pair rows are left out of the order check, which follows single loci only.
            if (pair) continue;
            const auto last = last_locus.find(row.at("trait"));
            if (last != last_locus.end()) {
                // Equal loci are allowed because a QTL has one row for each effect.
                EXPECT_LE(last->second, locus) << key;
            }
            last_locus[row.at("trait")] = locus;
        }

        const tsv s = read_tsv(dir + "/out/variance_components.tsv");
        // Has to hold before the loop, which looks up each trait with at() and would throw on a
        // trait the companion does not have.
        ASSERT_EQ(s.rows.size(), v.summary.size());
        for (const auto& row : s.rows) {
            const int trait = std::atoi(row.at("trait").c_str());
            const std::vector<std::string>& expected = v.summary.at(trait);
            EXPECT_EQ(row.at("population_mean"), expected[0]);
            EXPECT_EQ(row.at("phenotypic_variance"), expected[1]);
            EXPECT_EQ(row.at("total_heritability"), expected[2]);
            const std::vector<std::string>& titles = v.share_titles.at(trait);
            for (std::size_t i = 0; i < titles.size(); ++i) {
                // V(Am)/V(P) -> h2_Am; V(e)/V(p) -> residual_share
                const std::string name = titles[i].substr(2, titles[i].find(')') - 2);
                // The shares start at index 3, behind the mean, the variance and the total.
                EXPECT_EQ(row.at(name == "e" ? "residual_share" : "h2_" + name), expected[3 + i]) << titles[i];
            }
            // Five titles mark the single-locus layout: four effects and the residual.
            if (titles.size() == 5) {
                EXPECT_EQ(row.at("h2_AmAm"), "NA");  // single-locus runs have no pairs
            }
        }
    }
}

// The epistasis companion lists its QTLs in the analysis's order (2-6 before
// 1-4 here); the table puts them in genome order.
TEST(CompanionTables, QtlRowsInGenomeOrder) {
    const std::string dir = scratch("companion_order");
    ASSERT_EQ(run_program(dir, program + " --settings /dev/null " + quoted(source("examples/epistasis/map.txt")) + " " +
                                   quoted(source("tests/driver/golden/epistasis-light/result.txt")) + " out")
                  .status,
              0);
    std::vector<std::string> labels;
    // Only neighbouring rows with the same label are merged. Should the rows of one QTL be split
    // by another, its label would appear twice and the comparison below would fail.
    for (const auto& row : read_tsv(dir + "/out/heritability.tsv").rows)
        if (row.at("interval_code_j") == "NA" && (labels.empty() || labels.back() != row.at("interval_code_i")))
            labels.push_back(row.at("interval_code_i"));
    EXPECT_EQ(labels, (std::vector<std::string>{"1-4", "2-6", "5-8"}));
}

// The analyses with environments write no heritabilities: no such tables.
TEST(CompanionTables, NoneForTheAnalysesWithEnvironments) {
    const std::string dir = scratch("companion_environments");
    ASSERT_EQ(
        run_program(dir, program + " --settings /dev/null " + quoted(source("examples/two-environments/map.txt")) +
                             " " + quoted(source("tests/driver/golden/two-environments-light/result.txt")) + " out")
            .status,
        0);
    // Shows that the run did write its tables, so the two absences below are not simply the result
    // of an empty output directory.
    EXPECT_TRUE(fs::exists(dir + "/out/qtl_effects.tsv"));
    EXPECT_FALSE(fs::exists(dir + "/out/heritability.tsv"));
    EXPECT_FALSE(fs::exists(dir + "/out/variance_components.tsv"));
}

}  // namespace

// The block labels of the result files (mapping/result_blocks.h) against the
// files the analyses wrote (the expected output of every example) and
// against the reader: a file composed from the shared labels alone reads
// block by block, and a label spelt otherwise starts no block.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "mapping/result_blocks.h"
#include "tools/plot/result_reader.h"
#include "tools/plot/tests/plot_test_support.h"

namespace {

namespace blocks = ResultBlocks;
namespace fs = std::filesystem;

// The labels that start a line of a result file, and of its heritability
// companion.
const std::vector<std::string> result_labels = {
    blocks::selected_interval, blocks::plot_interval,   blocks::critical_value,
    blocks::interval,          blocks::distance,        blocks::plot_interval_interaction,
    blocks::critical_value_2d, blocks::pair_interval_i, blocks::pair_interval_j,
    blocks::plot_qtl,          blocks::plot_epistasis,  blocks::interval_i,
    blocks::interval_j,        blocks::distance_i,      blocks::distance_j,
    blocks::all_peaks_1d,      blocks::all_peaks_2d,    blocks::qtl_effect,
    blocks::epistasis_effect};
// The trait label is in neither list: the test adds it by hand, because label_of returns it in one
// form however the trait number is written.
const std::vector<std::string> companion_labels = {blocks::qtl_heritability, blocks::epistasis_heritability,
                                                   blocks::variance_components, blocks::epi_variance_components};

// A line that begins with a blank, tab or bracket gives an empty token, which label_of takes as no
// label; a line with none of the three is returned whole.
std::string first_token(const std::string& line) { return line.substr(0, line.find_first_of(" \t(")); }

// True when something follows the label and it is made of digits, dots and minus signs alone: a
// glued "6.50" passes, while the bare label and a longer label that goes on in letters both fail.
bool digits_after(const std::string& token, const char* label) {
    const std::size_t n = std::char_traits<char>::length(label);
    return token.size() > n && token.compare(0, n, label) == 0 &&
           token.find_first_not_of("0123456789.-", n) == std::string::npos;
}

// The label that starts `line` in a file of the analyses, or "" for a line
// of numbers or table cells.
std::string label_of(const std::string& line) {
    const std::string t = first_token(line);
    // Some labels have no leading underscore, such as that of the pair line "interval_j: 16", so
    // this prefix is accepted too. The search from position 0 matches at the start of the token
    // only, and a table heading such as "QTL_i" stays unlabelled.
    if (t.empty() || (t[0] != '_' && t.rfind("interval_", 0) != 0)) return "";
    // The trait number may be glued to the label or stand apart. Both forms are folded into the
    // bare label; otherwise each glued number would count as a label of its own.
    if (t == blocks::trait || digits_after(t, blocks::trait)) return blocks::trait;
    if (digits_after(t, blocks::critval_value)) return blocks::critval_value;
    return t;
}

// Looks one level down, in the directory of each example, and passes over a directory without the
// file. The order of a directory iterator is unspecified, so callers may rely on the set of files
// but not on their sequence.
std::vector<fs::path> expected_outputs(const char* name) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(PLOT_SOURCE_DIR) / "tests/driver/golden"))
        if (fs::exists(e.path() / name)) files.push_back(e.path() / name);
    return files;
}

std::set<std::string> labels_in(const std::vector<fs::path>& files) {
    std::set<std::string> seen;
    for (const fs::path& f : files) {
        std::istringstream in(plot_test::read_file(f.string()));
        for (std::string line; std::getline(in, line);)
            if (!label_of(line).empty()) seen.insert(label_of(line));
    }
    return seen;
}

// Compared in both directions: a label in the files that is not shared fails, and so does a shared
// label that no example writes. Adding a label therefore also needs an example whose output
// contains it.
TEST(ResultBlocks, TheLabelsAreThoseTheAnalysesWrite) {
    const std::vector<fs::path> results = expected_outputs("result.txt");
    const std::vector<fs::path> companions = expected_outputs("result.txt.h2.txt");
    // The lower bound keeps the loops over files from passing on an empty or nearly empty list.
    ASSERT_GE(results.size(), 10u);
    ASSERT_EQ(companions.size(), results.size());
    std::set<std::string> known(result_labels.begin(), result_labels.end());
    known.insert({blocks::trait, blocks::critval_value});
    const std::set<std::string> in_results = labels_in(results);
    for (const std::string& label : in_results) EXPECT_EQ(known.count(label), 1u) << "not a shared label: " << label;
    for (const std::string& label : known) EXPECT_EQ(in_results.count(label), 1u) << "written nowhere: " << label;

    std::set<std::string> known_companion(companion_labels.begin(), companion_labels.end());
    known_companion.insert(blocks::trait);
    const std::set<std::string> in_companions = labels_in(companions);
    EXPECT_EQ(in_companions, known_companion);
    // The summary line's numbers follow their labels.
    for (const fs::path& f : companions) {
        const std::string text = plot_test::read_file(f.string());
        // The summary numbers are asked only of companions that have at least one of the two
        // variance blocks.
        if (text.find(blocks::variance_components) == std::string::npos &&
            text.find(blocks::epi_variance_components) == std::string::npos)
            continue;
        // These labels are searched for in the whole text because they are not among the labels
        // that start a line; if they were, the comparison of the sets above would fail.
        for (const char* label : {blocks::population_mean, blocks::phenotypic_variance, blocks::total_heritability})
            EXPECT_NE(text.find(label), std::string::npos) << f << ": " << label;
    }
    // And the reader takes every one of the files.
    for (const fs::path& f : results) EXPECT_NO_THROW(ResultReader::read_result_file(f.string())) << f;
}

// One trait of each layout with every block, spelt with the shared labels.
std::string composed_file() {
    // The lists must agree in length within a block, or the reader refuses the file: two intervals
    // need two distances and two F values, and the grid of one row and one column has one value.
    // Trait 1 has its number glued to the label, trait 2 has it apart.
    std::ostringstream os;
    os << blocks::trait << "1 T1\n\n"
       << blocks::selected_interval << " 2 \n"
       << blocks::plot_interval << '\n'
       << blocks::critical_value << " 2.5\n"
       << blocks::interval << " 1 2 ;\n"
       << "3.00 4.00 ;\n\n"
       << blocks::plot_interval_interaction << '\n'
       << blocks::critical_value_2d << " 3.5\n"
       << blocks::pair_interval_i << " 1\t;\n"
       << blocks::pair_interval_j << " 2\t;\n"
       << "0.00\t1.50\t;\n"
       << "0.00\t0.00\t;\n\n"
       << blocks::plot_qtl << '\n'
       << blocks::critical_value << " 3.25\n"
       << blocks::interval << " 1 2 ;\n"
       << blocks::distance << " 0.00 5.00 ;\n"
       << "1.00 6.00 ;\n\n"
       << blocks::plot_epistasis << '\n'
       << blocks::critical_value << " 6.5\n"
       << blocks::interval_i << " \n1\t;\n"
       << blocks::interval_j << " \n2\t;\n"
       << blocks::distance_i << " \n0.00\t;\n"
       << blocks::distance_j << " \n5.00\t;\n"
       << "7.12\t;\n\n"
       << blocks::all_peaks_2d << '\n'
       << blocks::critval_value << "6.50\n"
       << "QTL_i     interval_i   position_i  QTL_j     interval_j   position_j  \n"
       << "1-1       M1-M2        0.0         1-2       M2-M3        15.0        7.12\n\n"
       << blocks::qtl_effect << '\n'
       << "QTL interval position range A_m SE P-Value ;\n"
       << "1-2 M2-M3 15.0 10.0-20.0 0.50 0.10 0.001000 ;\n"
       << blocks::epistasis_effect << '\n'
       << "QTL_i interval_i position_i range_i QTL_j interval_j position_j range_j AmAm SE P-Value ;\n"
       << "1-1 M1-M2 0.0 0.0-5.0 1-2 M2-M3 15.0 10.0-20.0 0.40 0.10 0.010000 ;\n"
       << blocks::trait << " 2 T2\n\n"
       << blocks::all_peaks_1d << '\n'
       << blocks::critical_value << " 3.25\n"
       << "QTL       interval     position    \n"
       << "1-2       M2-M3        15.0        6.00\n\n";
    return os.str();
}

TEST(ResultBlocks, AFileOfTheSharedLabelsReadsBlockByBlock) {
    std::istringstream in(composed_file());
    const result_file r = ResultReader::parse_result(in, "composed.txt");
    ASSERT_EQ(r.traits.size(), 2u);
    const trait_result& a = r.traits[0];
    EXPECT_TRUE(a.epistasis_layout);
    EXPECT_EQ(a.number, 1);
    EXPECT_EQ(a.selection.selected, std::vector<int>{2});
    // The same critical value label stands in several blocks of this trait, with 2.5, 3.25 and 6.5
    // after it, so a value stored with the wrong block shows up here.
    EXPECT_DOUBLE_EQ(a.selection.critical, 2.5);
    EXPECT_DOUBLE_EQ(a.interaction.critical, 3.5);
    EXPECT_EQ(a.interaction.pair_j, std::vector<int>{2});
    // Row 0, column 1 of the two by two matrix: the second cell of the line "0.00 1.50".
    EXPECT_DOUBLE_EQ(a.interaction.F[0][1], 1.5);
    EXPECT_EQ(a.scan.pos, (std::vector<double>{0, 5}));
    EXPECT_DOUBLE_EQ(a.scan.critical, 3.25);
    EXPECT_DOUBLE_EQ(a.grid.critical, 6.5);
    // The column position comes from the second distance list; the first holds 0, so swapped axes
    // would be noticed.
    EXPECT_EQ(a.grid.col_pos, std::vector<double>{5});
    EXPECT_DOUBLE_EQ(a.peaks_2d.critical, 6.5);
    ASSERT_EQ(a.peaks_2d.rows.size(), 1u);
    ASSERT_EQ(a.qtl_effects.rows.size(), 1u);
    EXPECT_EQ(a.qtl_effects.titles[0], "A_m");
    ASSERT_EQ(a.epistasis_effects.rows.size(), 1u);
    EXPECT_EQ(a.epistasis_effects.rows[0].loci[1].label, "1-2");
    const trait_result& b = r.traits[1];
    EXPECT_FALSE(b.epistasis_layout);
    EXPECT_EQ(b.name, "T2");
    ASSERT_EQ(b.peaks_1d.rows.size(), 1u);
    EXPECT_EQ(b.peaks_1d.rows[0].cells, std::vector<std::string>{"6.00"});
}

TEST(ResultBlocks, ALabelSpeltOtherwiseStartsNoBlock) {
    const std::string text = composed_file();
    // Only labels that open a block are tried, not those of lines inside one, since the message
    // expected below is the one for an unknown block.
    for (const char* label :
         {blocks::selected_interval, blocks::plot_interval_interaction, blocks::plot_qtl, blocks::plot_epistasis,
          blocks::all_peaks_1d, blocks::all_peaks_2d, blocks::qtl_effect, blocks::epistasis_effect}) {
        // The line end in front ties the match to the start of a line. It is found for each of
        // these labels because a trait line comes before them all.
        const std::string line = "\n" + std::string(label);
        const std::size_t at = text.find(line);
        ASSERT_NE(at, std::string::npos) << label;
        std::string changed = text;
        // The search text includes the line end, so this position is just behind the label. Each
        // pass alters a fresh copy, leaving the other labels intact.
        changed.insert(at + line.size(), "s");
        std::istringstream in(changed);
        try {
            ResultReader::parse_result(in, "changed.txt");
            ADD_FAILURE() << label << "s was read as a block";
        } catch (const std::string& m) {
            // The closing quote in the expected text makes sure that the message names the whole
            // altered word, not just the label it begins with.
            EXPECT_NE(m.find(std::string(label) + "s\" does not start any block"), std::string::npos) << m;
        }
    }
}

}  // namespace

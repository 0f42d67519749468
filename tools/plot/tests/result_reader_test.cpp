// The result-file reader on result files of the four analyses, and on
// broken copies of them. The expected numbers were read off the fixture
// files by eye.
#include <gtest/gtest.h>

#include <sstream>

#include "tools/plot/result_reader.h"
#include "tools/plot/tests/plot_test_support.h"

using plot_test::fixture;
using plot_test::read_file;

namespace {

// The name given here is the one the reader quotes in its messages, so the expected texts of the
// malformed cases depend on it.
result_file parse_text(const std::string& text) {
    std::istringstream in(text);
    return ResultReader::parse_result(in, "r.txt");
}

// The message thrown for `text`, or "" when it parses.
std::string message_for(const std::string& text) {
    // The reader throws its messages as std::string, and only that type is caught; any other
    // exception reaches the test framework and fails the test.
    try {
        parse_text(text);
    } catch (const std::string& m) {
        return m;
    }
    return "";
}

// Changes the first occurrence only, which matters for labels that come back in the second trait.
// If the text is not found, the test is marked as failed and the string comes back unchanged, so
// an edited fixture cannot silently turn a case into one without a fault.
std::string replace_once(std::string s, const std::string& from, const std::string& to) {
    const std::size_t p = s.find(from);
    EXPECT_NE(p, std::string::npos) << "fixture text not found: " << from;
    if (p != std::string::npos) s.replace(p, from.size(), to);
    return s;
}

}  // namespace

TEST(ResultReader, SingleLocusFileHasEveryBlockOfBothTraits) {
    const result_file r = ResultReader::read_result_file(fixture("single.txt"));
    ASSERT_EQ(r.traits.size(), 2u);
    const trait_result& t = r.traits[0];
    EXPECT_EQ(t.number, 1);
    EXPECT_EQ(t.name, "T1");
    EXPECT_FALSE(t.epistasis_layout);

    EXPECT_TRUE(t.selection.present);
    EXPECT_EQ(t.selection.selected, std::vector<int>({3}));
    EXPECT_DOUBLE_EQ(t.selection.critical, 2.73);
    // The numbers skip 6 and 12, so an index into F is not an interval number: F[14] belongs to
    // interval 17.
    EXPECT_EQ(t.selection.intervals, std::vector<int>({1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17}));
    ASSERT_EQ(t.selection.F.size(), 15u);
    EXPECT_DOUBLE_EQ(t.selection.F[0], 14.06);
    EXPECT_DOUBLE_EQ(t.selection.F[14], 1.12);

    EXPECT_TRUE(t.scan.present);
    EXPECT_DOUBLE_EQ(t.scan.critical, 3.66);
    ASSERT_EQ(t.scan.F.size(), 75u);  // 15 intervals x 5 positions at 2 cM
    // The scan is stored flat, interval by interval. With 5 positions each, index 5 is the first
    // position of interval 2, and index 6 is its second, at 2 cM.
    EXPECT_EQ(t.scan.interval[5], 2);
    EXPECT_DOUBLE_EQ(t.scan.pos[6], 2.0);
    EXPECT_DOUBLE_EQ(t.scan.F[5], 27.71);

    EXPECT_TRUE(t.peaks_1d.present);
    EXPECT_DOUBLE_EQ(t.peaks_1d.critical, 3.66);
    ASSERT_EQ(t.peaks_1d.rows.size(), 4u);
    EXPECT_EQ(t.peaks_1d.rows[1].loci[0].label, "2-1");
    // The cells are the columns left after the label, interval and position, here the F value
    // alone. This peak's 2.96 is below the critical 3.66, so the table is not limited to
    // significant peaks.
    EXPECT_EQ(t.peaks_1d.rows[1].cells, std::vector<std::string>({"2.96"}));

    ASSERT_TRUE(t.qtl_effects.present);
    EXPECT_EQ(t.qtl_effects.titles.size(), 12u);
    EXPECT_EQ(t.qtl_effects.titles[0], "A_m");
    ASSERT_EQ(t.qtl_effects.rows.size(), 1u);
    const locus_head& q = t.qtl_effects.rows[0].loci[0];
    EXPECT_EQ(q.label, "1-3");
    // The label "1-3" is split into the chromosome and the interval's number on that chromosome.
    EXPECT_EQ(q.chr, 1);
    EXPECT_EQ(q.interval_on_chr, 3);
    EXPECT_EQ(q.flanks, "C1M03-C1M04");
    EXPECT_DOUBLE_EQ(q.position, 24.0);
    EXPECT_TRUE(q.has_range);
    EXPECT_DOUBLE_EQ(q.lower, 20.0);
    EXPECT_DOUBLE_EQ(q.upper, 28.0);
    EXPECT_EQ(t.qtl_effects.rows[0].cells.size(), 12u);
    // Cells are kept as text, exactly as written in the file.
    EXPECT_EQ(t.qtl_effects.rows[0].cells[0], "0.8126");

    // Trait 2 selected nothing and has no QTL.
    const trait_result& t2 = r.traits[1];
    // A block that was read but lists nothing is present with an empty list; a block that is not
    // in the file has present false.
    EXPECT_TRUE(t2.selection.present);
    EXPECT_TRUE(t2.selection.selected.empty());
    EXPECT_FALSE(t2.qtl_effects.present);
    EXPECT_FALSE(t2.grid.present);
}

TEST(ResultReader, EnvironmentTableHasOneCellPerTitle) {
    const result_file r = ResultReader::read_result_file(fixture("environments.txt"));
    const effect_table& e = r.traits[0].qtl_effects;
    ASSERT_EQ(e.rows.size(), 2u);
    // Am, Ae, Dm, De with p-values, then 4 kinds x 2 environments with p-values.
    EXPECT_EQ(e.titles.size(), 24u);
    // The first 4 kinds with their p-values take 4 x 2 = 8 columns, so index 8 is the first
    // environment column; 4 x 2 x 2 = 16 more give the 24.
    EXPECT_EQ(e.titles[8], "AmE1");
    EXPECT_EQ(e.rows[1].cells.size(), 24u);
    EXPECT_EQ(e.rows[1].loci[0].label, "3-5");
    EXPECT_DOUBLE_EQ(e.rows[1].loci[0].position, 48.0);
    EXPECT_DOUBLE_EQ(e.rows[1].loci[0].lower, 40.0);
}

TEST(ResultReader, EpistasisFileHasPairBlocksGridAndPairTable) {
    const result_file r = ResultReader::read_result_file(fixture("epistasis.txt"));
    ASSERT_EQ(r.traits.size(), 2u);
    const trait_result& t = r.traits[0];
    EXPECT_TRUE(t.epistasis_layout);
    EXPECT_EQ(t.name, "T1");

    ASSERT_TRUE(t.interaction.present);
    EXPECT_DOUBLE_EQ(t.interaction.critical, 3.48);
    // The two lists run in parallel: entry k of both together makes pair k, here intervals 9 and
    // 16.
    EXPECT_EQ(t.interaction.pair_i, std::vector<int>({9}));
    EXPECT_EQ(t.interaction.pair_j, std::vector<int>({16}));
    ASSERT_EQ(t.interaction.F.size(), 15u);
    // The value of two intervals stands at the smaller index first; the mirrored cell holds 0.
    EXPECT_DOUBLE_EQ(t.interaction.F[0][1], 0.29);
    EXPECT_DOUBLE_EQ(t.interaction.F[1][0], 0.0);

    ASSERT_TRUE(t.grid.present);
    EXPECT_DOUBLE_EQ(t.grid.critical, 3.7089);
    EXPECT_EQ(t.grid.row_interval.size(), 15u);
    EXPECT_EQ(t.grid.col_interval.size(), 20u);
    // The grid reaches beyond the selected pair: its rows begin at interval 8 for the pair's 9,
    // and its last column is in interval 17 for the pair's 16.
    EXPECT_EQ(t.grid.row_interval[0], 8);
    EXPECT_EQ(t.grid.col_interval[19], 17);
    EXPECT_DOUBLE_EQ(t.grid.col_pos[19], 8.0);
    ASSERT_EQ(t.grid.F.size(), 15u);
    EXPECT_DOUBLE_EQ(t.grid.F[0][0], 0.6018);
    EXPECT_DOUBLE_EQ(t.grid.F[1][5], 12.1196);

    ASSERT_TRUE(t.peaks_2d.present);
    // The peak table has the critical value to two decimals, 3.71, where the grid block has
    // 3.7089, so the two fields are not equal.
    EXPECT_DOUBLE_EQ(t.peaks_2d.critical, 3.71);
    ASSERT_EQ(t.peaks_2d.rows.size(), 1u);
    // A row of a pair table has two loci, in the order of its columns; index 1 is the second QTL.
    EXPECT_EQ(t.peaks_2d.rows[0].loci[1].label, "3-4");
    EXPECT_EQ(t.peaks_2d.rows[0].cells[0], "25.65");

    ASSERT_EQ(t.epistasis_effects.rows.size(), 1u);
    const effect_row& p = t.epistasis_effects.rows[0];
    ASSERT_EQ(p.loci.size(), 2u);
    EXPECT_EQ(p.loci[0].label, "2-3");
    EXPECT_DOUBLE_EQ(p.loci[0].position, 20.0);
    EXPECT_DOUBLE_EQ(p.loci[0].lower, 14.0);
    EXPECT_EQ(p.loci[1].label, "3-4");
    EXPECT_DOUBLE_EQ(p.loci[1].position, 32.0);
    EXPECT_DOUBLE_EQ(p.loci[1].upper, 36.0);
    EXPECT_EQ(t.epistasis_effects.titles.size(), 12u);
    EXPECT_EQ(p.cells.size(), 12u);

    // Trait 2: no scan pairs, so no grid.
    EXPECT_TRUE(r.traits[1].interaction.present);
    EXPECT_FALSE(r.traits[1].grid.present);
}

TEST(ResultReader, EpistasisWithEnvironmentsTablesLineUp) {
    const result_file r = ResultReader::read_result_file(fixture("epistasis_environments.txt"));
    const trait_result& t = r.traits[0];
    // Per kind: value, SE, P-Value, then value and P-Value in each of 2 environments.
    EXPECT_EQ(t.qtl_effects.titles.size(), 28u);
    EXPECT_EQ(t.qtl_effects.rows[0].cells.size(), 28u);
    // Each kind takes 3 + 2 x 2 = 7 columns, and 4 kinds make 28. Index 3 is thus the first
    // environment column of the first kind, and index 7 opens the second kind.
    EXPECT_EQ(t.qtl_effects.titles[3], "AmE1");
    EXPECT_EQ(t.epistasis_effects.titles.size(), 28u);
    EXPECT_EQ(t.epistasis_effects.rows[0].cells.size(), 28u);
    EXPECT_EQ(t.epistasis_effects.titles[7], "AeAe");
}

TEST(ResultReader, CarriageReturnsAndAMissingFinalLineEndAreAccepted) {
    std::string text = read_file(fixture("single.txt"));
    std::string crlf;
    // Both branches are built as std::string because the two arms of the conditional need a common
    // type.
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    while (!crlf.empty() && (crlf.back() == '\n' || crlf.back() == '\r')) crlf.pop_back();
    const result_file r = parse_text(crlf);
    ASSERT_EQ(r.traits.size(), 2u);
    EXPECT_EQ(r.traits[0].qtl_effects.rows.size(), 1u);
    // Trait 2 is the last in the file, so its peak row shows that the text is still read up to an
    // end without a line break.
    EXPECT_EQ(r.traits[1].peaks_1d.rows.size(), 1u);
}

TEST(ResultReader, UnreadableFileIsNamed) {
    // The message is compared whole, as there is no line number or other part that could vary.
    try {
        ResultReader::read_result_file("/nonexistent/result.txt");
        FAIL() << "no message";
    } catch (const std::string& m) {
        EXPECT_EQ(m, "Can not open the result file \"/nonexistent/result.txt\"!");
    }
}

// Broken copies of the fixtures: each gives a message that names the file,
// the line and the fault.
TEST(ResultReader, MalformedFilesGiveTheirLineAndFault) {
    const std::string single = read_file(fixture("single.txt"));
    const std::string epi = read_file(fixture("epistasis.txt"));
    // The block label stands on the third line, which is the line the message has to name.
    const std::string h2 = "_trait 1 T1\n\n_QTL_heritability\nQTL       h^2(Am)\n";
    // The message is only the part that must occur in what the reader throws; the first member
    // serves to identify the case in a failure.
    struct bad_case {
        const char* what;
        std::string text;
        std::string message;
    };
    // Each replacement keeps the number of lines, so the line numbers are those of the fixture,
    // and a fixture that gains or loses a line needs them changed. Copies cut with substr report
    // the end of the file instead. Counts follow from the edit: dropping 1.12 leaves 14 F values
    // for 15 intervals, and dropping 0.00 leaves 74 distances for 75 positions. Interval 6 is
    // chosen as the unknown one because the fixture's numbering skips it.
    const std::vector<bad_case> cases = {
        {"empty file", "", "The result file \"r.txt\", at the end of the file: no \"_trait\" line"},
        {"not a result file", "hello world\n", "line 1: expected a \"_trait\" line first"},
        {"heritability file", h2, "line 3: this is the heritability file"},
        {"unknown line", replace_once(single, "_plot_QTL\n", "_plot_QTLs\n"),
         "line 9: \"_plot_QTLs\" does not start any block"},
        {"F value missing", replace_once(single, "1.51 1.12 ;", "1.51 ;"), "line 7: 14 F values for 15 intervals"},
        {"list not closed", replace_once(single, "1.51 1.12 ;", "1.51 1.12"),
         "line 7: the line of the interval F values does not end with \";\""},
        {"not a number", replace_once(single, "27.71 32.43", "27.71 3x.43"), "line 13: \"3x.43\" is not a number"},
        {"distance missing", replace_once(single, "_distance 0.00 2.00 4.00", "_distance 2.00 4.00"),
         "line 12: 74 distances for 75 scan positions"},
        {"block cut short", single.substr(0, single.find("_distance")),
         "at the end of the file: expected \"_distance\" after \"_interval\""},
        {"trait out of order", replace_once(single, "_trait 2 T2", "_trait 1 T2"),
         "line 26: trait 1 after trait 1: the traits of a result file are in ascending order"},
        {"trait without name", replace_once(single, "_trait 1 T1", "_trait 1"),
         "line 1: no trait name after the trait number"},
        {"bad locus label",
         replace_once(single, "1-3       C1M03-C1M04    24.0        20.0", "1x3       C1M03-C1M04    24.0        20.0"),
         "line 25: \"1x3\" is not a chromosome-interval label"},
        {"bad support interval", replace_once(single, "20.0-28.0", "20.0"),
         "line 25: \"20.0\" is not a support interval"},
        {"wrong table title",
         replace_once(single, "QTL       interval       position    range          A_m",
                      "QTL       interval       place       range          A_m"),
         "line 24: expected the title \"position\""},
        {"second block", replace_once(single, "_all_peaks_1D\n_critical_value 3.66", "_plot_QTL\n_critical_value 3.66"),
         "line 15: a second \"_plot_QTL\" block in trait 1"},
        {"selected interval unknown", replace_once(single, "_selected_interval 3 ", "_selected_interval 6 "),
         "line 7: the selected interval 6 is not among the intervals"},
        {"grid row short", replace_once(epi, "0.6018\t0.5653\t", "0.6018\t"), "line 45: 19 values for 20 grid columns"},
        {"grid cut short", epi.substr(0, epi.find("0.6229\t0.5923")),
         "at the end of the file: the file ends before a row of the 2D grid"},
        {"pair lists differ", replace_once(epi, "interval_j: 16\t;", "interval_j: 16\t17\t;"),
         "line 12: 2 second intervals for 1 first intervals"},
        {"2D critical value glued", replace_once(epi, "_critval_value3.71", "_critval_value 3.71"),
         "expected \"_critval_value\" and the critical value"},
    };
    for (const bad_case& c : cases) {
        // A case that parses gives an empty message, which contains none of the expected texts and
        // so fails.
        const std::string m = message_for(c.text);
        EXPECT_NE(m.find(c.message), std::string::npos) << c.what << ": got \"" << m << "\"";
        // Position 0 requires the message to begin with the file's name, whichever fault it
        // reports.
        EXPECT_EQ(m.rfind("The result file \"r.txt\"", 0), 0u) << c.what << ": got \"" << m << "\"";
    }
}

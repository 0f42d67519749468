// profile.tsv, selection.tsv, pair_selection.tsv and scan2d.tsv read back
// and checked cell by cell against the blocks of the result file, read here
// line by line.
#include <gtest/gtest.h>

#include <cmath>

#include "tools/tables/tests/tables_test_support.h"

using namespace tables_test;

namespace {

const std::string program = TABLES_PROGRAM;

// A run to check: name labels the failure trace and the scratch folder, while map and result are
// paths below the source tree.
struct scan_case {
    const char* name;
    const char* map;
    const char* result;
};

// Names must differ from one another, because run_case builds the folder name from the test's name
// and this one.
const scan_case cases[] = {
    {"single", "tools/plot/tests/data/map.txt", "tools/plot/tests/data/single.txt"},
    {"environments", "tools/plot/tests/data/map.txt", "tools/plot/tests/data/environments.txt"},
    {"epistasis", "tools/plot/tests/data/map.txt", "tools/plot/tests/data/epistasis.txt"},
    {"epistasis_environments", "tools/plot/tests/data/map.txt", "tools/plot/tests/data/epistasis_environments.txt"},
    {"epistasis_example", "examples/epistasis/map.txt", "tests/driver/golden/epistasis-light/result.txt"},
};

// The table's rows of trait `trait`.
std::vector<std::map<std::string, std::string>> rows_of(const tsv& t, int trait) {
    std::vector<std::map<std::string, std::string>> out;
    // The trait cell is compared as text, and matching rows keep their order in the table; the
    // tests rely on that order when they pair rows with the result file by index.
    for (const auto& r : t.rows)
        if (r.at("trait") == std::to_string(trait)) out.push_back(r);
    return out;
}

// Counts the lines that begin with "_trait", whatever follows. The tests then loop over 1 to this
// count, so the fixtures must number their traits consecutively from 1.
int trait_count(const std::string& text) {
    int n = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) n += line.rfind("_trait", 0) == 0;
    return n;
}

// atof turns text that is not a number into 0 without an error, so cells whose exact text matters
// are compared as strings instead.
double num(const std::string& s) { return std::atof(s.c_str()); }

// Shared run of the program for the three tests. run_case has to come first: it sets the folder
// that table() reads from and replaces the expected data of the previous case, which the tests
// then compare with the tables.
class ScanTables : public ::testing::Test {
protected:
    void run_case(const scan_case& c) {
        // Each test of the fixture in its own folder: ctest runs them side by side.
        dir = scratch(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" + c.name);
        // The command runs inside dir, so the relative "out" lands there, which is where table()
        // looks.
        const run_result r = run_program(
            dir, program + " --settings /dev/null " + quoted(source(c.map)) + " " + quoted(source(c.result)) + " out");
        ASSERT_EQ(r.status, 0) << r.err;
        text = read_file(source(c.result));
        pos = marker_positions(source(c.map));
        offset = chromosome_offsets(source(c.map));
        traits = trait_count(text);
    }
    tsv table(const char* name) const { return read_tsv(dir + "/out/" + name); }

    std::string dir, text;
    // Indexed by chromosome and then marker, both from 0, in cM from the chromosome's start;
    // offset has the same chromosome index.
    std::vector<std::vector<double>> pos;
    std::vector<double> offset;
    int traits = 0;
};

TEST_F(ScanTables, ProfileIsTheScanBlockPositionByPosition) {
    for (const scan_case& c : cases) {
        SCOPED_TRACE(c.name);
        run_case(c);
        const tsv t = table("profile.tsv");
        ASSERT_TRUE(t.width_ok);
        for (int k = 1; k <= traits; ++k) {
            // Labels are kept because lines inside the block start with '_' themselves; without
            // that, reading would stop at the first of them. The four lines are the critical
            // value, the intervals, the positions within them and the F values.
            const std::vector<std::string> b = block_lines(text, k, "_plot_QTL", true);
            ASSERT_EQ(b.size(), 4u);
            const std::string critical = words(b[0])[1];
            // The interval and position lines open with a label, which the skip of 1 drops; the F
            // line has none.
            const std::vector<std::string> g = list_words(b[1], 1), x = list_words(b[2], 1), F = list_words(b[3]);
            const auto rows = rows_of(t, k);
            // Fatal on a mismatch, since the loop below uses one index for the rows and the lists.
            ASSERT_EQ(rows.size(), g.size());
            double last = -1;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                // The interval number is taken as the global number of its left marker. With 11
                // markers per chromosome, 12 exceeds 11, leaving 1 on the next chromosome: {1, 0},
                // printed as "Ch2".
                const auto m = marker_of(pos, std::atoi(g[i].c_str()));
                // Compared as text, so the table must carry the result file's digits unchanged;
                // the computed positions below get a tolerance instead.
                EXPECT_EQ(rows[i].at("interval"), g[i]);
                EXPECT_EQ(rows[i].at("interval_position"), x[i]);
                EXPECT_EQ(rows[i].at("F"), F[i]);
                EXPECT_EQ(rows[i].at("critical_F"), critical);
                EXPECT_EQ(rows[i].at("chromosome"), "Ch" + std::to_string(m.first + 1));
                EXPECT_NEAR(num(rows[i].at("position")), pos[m.first][m.second] + num(x[i]), 1e-9);
                const double genome = num(rows[i].at("genome_position"));
                EXPECT_NEAR(genome, offset[m.first] + pos[m.first][m.second] + num(x[i]), 1e-9);
                // Equality is allowed because the end of one chromosome and the start of the next
                // share a genome position; starting last at -1 lets the first row sit at 0.
                EXPECT_GE(genome, last);  // genome order
                last = genome;
            }
        }
    }
}

TEST_F(ScanTables, SelectionMarksTheChosenIntervals) {
    for (const scan_case& c : cases) {
        SCOPED_TRACE(c.name);
        run_case(c);
        const tsv t = table("selection.tsv");
        const tsv pairs = table("pair_selection.tsv");
        for (int k = 1; k <= traits; ++k) {
            // "_selected_interval G ..." is the block's own first line.
            std::string chosen_line;
            {
                // block_lines cannot fetch this line: it wants a label alone on its line and
                // returns only what follows.
                std::istringstream in(text);
                int current = 0;
                for (std::string line; std::getline(in, line);) {
                    const std::vector<std::string> w = words(line);
                    // The number may be attached or separate: "_trait2" is longer than the 6
                    // characters of "_trait" and is read from its seventh, while "_trait 2" takes
                    // the second word.
                    if (!w.empty() && w[0].rfind("_trait", 0) == 0)
                        current = std::atoi(w[0].size() > 6 ? w[0].c_str() + 6 : w[1].c_str());
                    else if (current == k && !w.empty() && w[0] == "_selected_interval")
                        chosen_line = line;
                }
            }
            // If the trait has no such line, the list is empty and all its rows must say FALSE.
            const std::vector<std::string> chosen = list_words(chosen_line, 1);
            const std::vector<std::string> b = block_lines(text, k, "_plot_interval", true);
            const std::string critical = words(b[0])[1];
            const std::vector<std::string> g = list_words(b[1], 1), F = list_words(b[2]);
            const auto rows = rows_of(t, k);
            ASSERT_EQ(rows.size(), g.size());
            int yes = 0;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                EXPECT_EQ(rows[i].at("interval"), g[i]);
                EXPECT_EQ(rows[i].at("F"), F[i]);
                EXPECT_EQ(rows[i].at("critical_F"), critical);
                const bool is_chosen = std::find(chosen.begin(), chosen.end(), g[i]) != chosen.end();
                EXPECT_EQ(rows[i].at("chosen"), is_chosen ? "TRUE" : "FALSE") << g[i];
                yes += is_chosen;
            }
            // Catches a chosen interval that is absent from the scan, which the row by row check
            // would not notice.
            EXPECT_EQ(yes, static_cast<int>(chosen.size()));

            // The interval pairs: the upper triangle of the block's matrix.
            const std::vector<std::string> p = block_lines(text, k, "_plot_interval_interaction", true);
            // A trait without a pair block has nothing to compare with.
            if (p.empty()) continue;
            const std::vector<std::string> pi = list_words(p[1], 1), pj = list_words(p[2], 1);
            const auto prow = rows_of(pairs, k);
            // n intervals give n(n-1)/2 unordered pairs: 4 intervals give 6 rows, in the order
            // 0-1, 0-2, 0-3, 1-2, 1-3, 2-3.
            ASSERT_EQ(prow.size(), g.size() * (g.size() - 1) / 2);
            std::size_t at = 0, marked = 0;
            for (std::size_t r = 0; r < g.size(); ++r) {
                // The matrix starts after the critical value and the two lists of pair members.
                // Its rows are indexed by the full column number, so m[col] needs no shift for the
                // triangle.
                const std::vector<std::string> m = list_words(p[3 + r]);
                for (std::size_t col = r + 1; col < g.size(); ++col, ++at) {
                    EXPECT_EQ(prow[at].at("interval_i"), g[r]);
                    EXPECT_EQ(prow[at].at("interval_j"), g[col]);
                    EXPECT_EQ(prow[at].at("F"), m[col]);
                    EXPECT_EQ(prow[at].at("critical_F"), words(p[0])[1]);
                    bool is_pair = false;
                    // The block may name a pair in either order, but the table holds it once, with
                    // the earlier interval first.
                    for (std::size_t q = 0; q < pi.size(); ++q)
                        is_pair = is_pair || (pi[q] == g[r] && pj[q] == g[col]) || (pi[q] == g[col] && pj[q] == g[r]);
                    EXPECT_EQ(prow[at].at("chosen"), is_pair ? "TRUE" : "FALSE");
                    marked += is_pair;
                }
            }
            // Each listed pair must mark exactly one row, so a pair listed twice or made of one
            // interval with itself would fail here.
            EXPECT_EQ(marked, pi.size());
        }
    }
}

TEST_F(ScanTables, Scan2dHasEveryCellOfTheGrid) {
    for (const scan_case& c : cases) {
        SCOPED_TRACE(c.name);
        run_case(c);
        // The newlines on both sides match the label as a whole line, not as the start of a longer
        // label.
        const bool has_grid = text.find("\n_plot_epistasis\n") != std::string::npos;
        EXPECT_EQ(fs::exists(dir + "/out/scan2d.tsv"), has_grid);
        if (!has_grid) continue;
        const tsv t = table("scan2d.tsv");
        for (int k = 1; k <= traits; ++k) {
            const std::vector<std::string> b = block_lines(text, k, "_plot_epistasis", true);
            // The file can hold a grid for some traits only.
            if (b.empty()) continue;
            // _critical_value, _interval_i, rows, _interval_j, columns, _distance_i, ..., then the grid.
            const std::string critical = words(b[0])[1];
            // These lists stand on lines of their own below their labels, hence the even indexes
            // and no skipped word; the grid follows from b[9].
            const std::vector<std::string> gi = list_words(b[2]), gj = list_words(b[4]), xi = list_words(b[6]),
                                           xj = list_words(b[8]);
            const auto rows = rows_of(t, k);
            ASSERT_EQ(rows.size(), gi.size() * gj.size());
            // Rows run through the columns first: with 3 columns, grid row 2 and column 1 is table
            // row 2 * 3 + 1 = 7.
            std::size_t at = 0;
            for (std::size_t r = 0; r < gi.size(); ++r) {
                const std::vector<std::string> F = list_words(b[9 + r]);
                for (std::size_t col = 0; col < gj.size(); ++col, ++at) {
                    EXPECT_EQ(rows[at].at("interval_i"), gi[r]);
                    EXPECT_EQ(rows[at].at("interval_position_i"), xi[r]);
                    EXPECT_EQ(rows[at].at("interval_j"), gj[col]);
                    EXPECT_EQ(rows[at].at("interval_position_j"), xj[col]);
                    EXPECT_EQ(rows[at].at("F"), F[col]);
                    EXPECT_EQ(rows[at].at("critical_F"), critical);
                }
            }
        }
    }
}

}  // namespace

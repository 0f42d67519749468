// The four layouts of the effect tables, and the forms the title line may
// take, turned into the same effect names in the same order.
#include <gtest/gtest.h>

#include "tests/support/text_lines.h"
#include "tools/tables/effect_cells.h"

namespace {

using hv_test::words;

// The cells are placeholders such as "a1", chosen so that the expected text shows which cell went
// into which field.
struct layout_case {
    const char* name;
    bool epistasis_layout;
    const char* titles;
    const char* cells;
    // effect[@environment]:estimate/se/p of every effect, in the output order
    const char* expected;
};

// In the cases with environments the expected order differs from the order of the columns: main
// effects come first, then the interactions effect by effect. The last case has 12 titles over 14
// cells; the two extra cells are the standard errors of AmAm and AeAe, which the layout has to
// find without a title.
const layout_case cases[] = {
    {"single-locus", false, "A_m SE P-Value A_Em SE P-Value D_m SE P-Value D_Em SE P-Value",
     "1 2 3 4 5 6 7 8 9 10 11 12", "Am:1/2/3 Ae:4/5/6 Dm:7/8/9 De:10/11/12"},
    {"environments: main effects, then every interaction", false,
     "Am P-Value Ae P-Value Dm P-Value De P-Value AmE1 P-Value AmE2 P-Value AeE1 P-Value AeE2 P-Value "
     "DmE1 P-Value DmE2 P-Value DeE1 P-Value DeE2 P-Value",
     "1 2 3 4 5 6 7 8 a1 a2 a3 a4 b1 b2 b3 b4 c1 c2 c3 c4 d1 d2 d3 d4",
     "Am:1/NA/2 Ae:3/NA/4 Dm:5/NA/6 De:7/NA/8 AmE@1:a1/NA/a2 AmE@2:a3/NA/a4 AeE@1:b1/NA/b2 AeE@2:b3/NA/b4 "
     "DmE@1:c1/NA/c2 DmE@2:c3/NA/c4 DeE@1:d1/NA/d2 DeE@2:d3/NA/d4"},
    {"epistasis pairs", true, "AmAm SE P-Value AeAe SE P-Value AmAe SE P-Value AeAm SE P-Value",
     "1 2 3 4 5 6 7 8 9 10 11 12", "AmAm:1/2/3 AeAe:4/5/6 AmAe:7/8/9 AeAm:10/11/12"},
    {"epistasis with environments, SE titles written", true,
     "Am SE P-Value AmE1 P-Value AmE2 P-Value Ae SE P-Value AeE1 P-Value AeE2 P-Value",
     "1 2 3 a1 a2 a3 a4 4 5 6 b1 b2 b3 b4",
     "Am:1/2/3 Ae:4/5/6 AmE@1:a1/NA/a2 AmE@2:a3/NA/a4 AeE@1:b1/NA/b2 AeE@2:b3/NA/b4"},
    // The title line of this analysis may lack the SE titles over the
    // standard errors that its rows do hold.
    {"epistasis with environments, SE titles missing", true,
     "AmAm P-Value AmAmE1 P-Value AmAmE2 P-Value AeAe P-Value AeAeE1 P-Value AeAeE2 P-Value",
     "1 2 3 a1 a2 a3 a4 4 5 6 b1 b2 b3 b4",
     "AmAm:1/2/3 AeAe:4/5/6 AmAmE@1:a1/NA/a2 AmAmE@2:a3/NA/a4 AeAeE@1:b1/NA/b2 AeAeE@2:b3/NA/b4"},
};

// Writes the values as one line to compare: effect AmE in environment 1 with cells a1 and a2 and
// no standard error becomes "AmE@1:a1/NA/a2". An environment of 0 marks a main effect and is left
// out.
std::string describe(const std::vector<effect_value>& v) {
    std::string s;
    for (const effect_value& e : v) {
        if (!s.empty()) s += ' ';
        s += e.effect + (e.environment > 0 ? "@" + std::to_string(e.environment) : "") + ":" + e.estimate + "/" + e.se +
             "/" + e.p;
    }
    return s;
}

TEST(EffectLayout, EveryLayoutGivesTheSameNamesInTheSameOrder) {
    for (const layout_case& c : cases) {
        effect_table table;
        table.present = true;
        table.titles = words(c.titles);
        effect_row row;
        row.line = 5;
        // The cells are numbered (all numbers, as a row must hold); the
        // expectation names them as written in `cells`.
        std::vector<std::string> cells = words(c.cells);
        std::vector<std::string> numeric;
        // Cell 1 becomes "1.5", cell 2 "2.5" and so on. All differ, so each value in the output
        // can be traced back to one cell.
        for (std::size_t i = 0; i < cells.size(); ++i) numeric.push_back(std::to_string(i + 1) + ".5");
        row.cells = numeric;
        // The file name and the 4, the line of the titles, are what the messages in the next test
        // show; row.line gives the line of the row.
        const effect_layout layout(table, c.epistasis_layout, "r.txt", 4);
        std::vector<effect_value> got = layout.values(row);
        for (effect_value& e : got) {
            // Puts the placeholders back. None of them ends in ".5", so a field already replaced
            // cannot match again, and an "NA" matches no cell and stays.
            for (std::size_t i = 0; i < cells.size(); ++i) {
                if (e.estimate == numeric[i]) e.estimate = cells[i];
                if (e.se == numeric[i]) e.se = cells[i];
                if (e.p == numeric[i]) e.p = cells[i];
            }
        }
        EXPECT_EQ(describe(got), c.expected) << c.name;
    }
}

TEST(EffectLayout, FaultsNameTheFileAndLine) {
    struct fault_case {
        const char* titles;
        std::size_t cells;
        const char* message;
    };
    const fault_case faults[] = {
        {"A_m SE P-Value Xm SE P-Value", 6, "The result file \"r.txt\", line 4: \"Xm\" is not the title of an effect"},
        {"SE A_m P-Value", 3, "The result file \"r.txt\", line 4: the title \"SE\" comes before any effect title"},
        {"A_m SE", 2,
         "The result file \"r.txt\", line 4: the effect \"Am\" is not followed by the titles of its standard error "
         "and p-value"},
        {"A_m SE P-Value", 4,
         "The result file \"r.txt\", line 5: the row has 4 value cells where the titles of its table call for 3 "
         "(numbers too wide for their cells run together)"},
    };
    for (const fault_case& f : faults) {
        effect_table table;
        table.titles = words(f.titles);
        effect_row row;
        row.line = 5;
        // The content of the cells plays no part here, only their number, so all hold the same
        // valid number.
        row.cells.assign(f.cells, "0.5");
        try {
            // Building the layout and reading the row both stand in the try block, so a fault from
            // either step is compared with the expected message.
            const effect_layout layout(table, false, "r.txt", 4);
            layout.values(row);
            // Reached only when neither step threw; without it a fault that goes unnoticed would
            // pass the test.
            ADD_FAILURE() << "no fault for " << f.titles;
        } catch (const std::string& m) {
            EXPECT_EQ(m, f.message);
        }
    }
}

}  // namespace

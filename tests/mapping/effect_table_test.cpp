// The effect-table formatter: titles and cells of each layout against lines
// written out by hand (which rows a table keeps: kept_rows_test.cpp).
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>

#include "mapping/effect_table.h"

namespace {

using levels = effect_table_layout::levels;

// Effect A has two interaction levels (the second significant at 0.05),
// B, C and D none; no fixed p-value is significant.
effect_estimates four_effects() {
    // Only A gets env_est and env_p; those of B, C and D stay empty, and write_cells then writes
    // no level cells for them.
    effect_estimates e;
    e.est[0] = 1.5;
    e.se[0] = 0.25;
    e.p[0] = 0.5;
    e.env_est[0] = {0.1, -0.2};
    e.env_p[0] = {0.9, 0.01};
    // A standard error of zero is printed as 0.00 like any other number.
    for (int j = 1; j < 4; ++j) {
        e.est[j] = 2;
        e.se[j] = 0;
        e.p[j] = 0.8;
    }
    return e;
}

// The expected titles begin with the row head H| that is handed to titles(); the expected cells
// have no head, since write_cells writes only the effects' part of a row.
struct layout_case {
    const char* name;
    effect_table_layout layout;
    const char* titles;
    const char* cells;
};

// Titles and cells can differ in number: the titles name two levels for every effect, but a row
// has level cells only where the estimates hold levels. The first layout gives 4 x (3 + 4) = 28
// titles against 7 + 3 x 3 = 16 cells; with levels::none the levels of A are left out as well.
TEST(EffectTable, EachLayoutWritesItsTitlesAndCellsInItsOrder) {
    const layout_case cases[] = {
        {"levels after each effect, with SE",
         {{"A", "B", "C", "D"}, true, levels::after_each_effect, true},
         "H|A         SE          P-Value     AE1       P-Value     AE2       P-Value     "
         "B         SE          P-Value     BE1       P-Value     BE2       P-Value     "
         "C         SE          P-Value     CE1       P-Value     CE2       P-Value     "
         "D         SE          P-Value     DE1       P-Value     DE2       P-Value     ",
         "1.50      0.25      0.500000  0.10      0.900000  -0.20     0.010000  "
         "2.00      0.00      0.800000  2.00      0.00      0.800000  2.00      0.00      0.800000  "},
        {"levels after all effects, without SE",
         {{"A", "B", "C", "D"}, false, levels::after_all_effects, false},
         "H|A         P-Value     B         P-Value     C         P-Value     D         P-Value     "
         "AE1       P-Value     AE2       P-Value     BE1       P-Value     BE2       P-Value     "
         "CE1       P-Value     CE2       P-Value     DE1       P-Value     DE2       P-Value     ",
         "1.50      0.500000  2.00      0.800000  2.00      0.800000  2.00      0.800000  "
         "0.10      0.900000  -0.20     0.010000  "},
        {"no levels",
         {{"A", "B", "C", "D"}, true, levels::none, true},
         "H|A         SE          P-Value     B         SE          P-Value     "
         "C         SE          P-Value     D         SE          P-Value     ",
         "1.50      0.25      0.500000  2.00      0.00      0.800000  "
         "2.00      0.00      0.800000  2.00      0.00      0.800000  "},
    };
    for (const layout_case& c : cases) {
        const effect_table table(c.layout, 10, 2);
        EXPECT_EQ(table.titles("H|"), c.titles) << c.name;
        std::ostringstream os;
        // This must come before write_cells, whose first cells take the stream's precision; a new
        // stream for each case keeps the precision left by the last one out of the next.
        effect_table::set_up(os, 2);
        table.write_cells(os, four_effects(), 2);
        EXPECT_EQ(os.str(), c.cells) << c.name;
    }
}

TEST(EffectTable, ThePrecisionLeftBehind) {
    const effect_table_layout every_row{{"A", "B", "C", "D"}, true, levels::none, false};
    std::ostringstream os;
    // The stream gets 5 decimals and the table 3, so each cell shows which of the two it took;
    // with 2 and 2, as in the test above, they look the same.
    effect_table::set_up(os, 5);
    effect_table(every_row, 10, 2).write_cells(os, four_effects(), 3);
    EXPECT_EQ(os.precision(), 3) << "the table's digits after the last p-value";
    // The first estimate and its standard error take the stream's
    // precision, the cells after the first p-value the table's digits.
    EXPECT_EQ(os.str().substr(0, 40), "1.50000   0.25000   0.500000  2.000     ");
}

// The argument sets the width of the interval column: with 13, interval_i is padded to 13 while
// position_i stays at 12 and range_i at 15.
TEST(EffectTable, RowHeadTitles) {
    EXPECT_EQ(effect_table::locus_titles(12), "QTL       interval    position    range          ");
    EXPECT_EQ(effect_table::pair_titles(13),
              "QTL_i     interval_i   position_i  range_i        "
              "QTL_j     interval_j   position_j  range_j        ");
}

}  // namespace

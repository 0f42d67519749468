// The effect-table formatter: titles and cells of each layout against lines
// written out by hand, and which rows a layout keeps.
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>

#include "mapping/effect_table.h"

namespace {

using levels = effect_table_layout::levels;

// Effect A has two interaction levels (the second significant at 0.05),
// B, C and D none; no fixed p-value is significant.
std::array<effect_model::estimate, 4> four_effects() {
    std::array<effect_model::estimate, 4> e;
    e[0].b = 1.5;
    e[0].se = 0.25;
    e[0].p = 0.5;
    e[0].levels = {0.1, -0.2};
    e[0].levels_p = {0.9, 0.01};
    // B, C and D keep empty level vectors, so they get an estimate, a standard error of 0.00 and a
    // p-value, but no level cells.
    for (int j = 1; j < 4; ++j) {
        e[j].b = 2;
        e[j].se = 0;
        e[j].p = 0.8;
    }
    return e;
}

struct layout_case {
    const char* name;
    // The first flag adds the SE columns. The last one keeps a row only if a p-value that the
    // layout shows is below the significance level.
    effect_table_layout layout;
    const char* titles;
    const char* cells;
    // The expected return value of write_cells, not whether cells are written: the third case
    // expects its full text together with false.
    bool kept;
};

TEST(EffectTable, EachLayoutWritesItsTitlesAndCellsInItsOrder) {
    // The two level placements differ only in order. A's level cells 0.10 and -0.20 stand before
    // B's 2.00 in the first case and after D's p-value in the second.
    const layout_case cases[] = {
        {"levels after each effect, with SE",
         {{"A", "B", "C", "D"}, true, levels::after_each_effect, true},
         "H|A         SE          P-Value     AE1       P-Value     AE2       P-Value     "
         "B         SE          P-Value     BE1       P-Value     BE2       P-Value     "
         "C         SE          P-Value     CE1       P-Value     CE2       P-Value     "
         "D         SE          P-Value     DE1       P-Value     DE2       P-Value     ",
         "1.50      0.25      0.500000  0.10      0.900000  -0.20     0.010000  "
         "2.00      0.00      0.800000  2.00      0.00      0.800000  2.00      0.00      0.800000  ",
         true},
        {"levels after all effects, without SE",
         {{"A", "B", "C", "D"}, false, levels::after_all_effects, false},
         "H|A         P-Value     B         P-Value     C         P-Value     D         P-Value     "
         "AE1       P-Value     AE2       P-Value     BE1       P-Value     BE2       P-Value     "
         "CE1       P-Value     CE2       P-Value     DE1       P-Value     DE2       P-Value     ",
         "1.50      0.500000  2.00      0.800000  2.00      0.800000  2.00      0.800000  "
         "0.10      0.900000  -0.20     0.010000  ",
         true},
        {"no levels, significant rows only: the level p-values do not count",
         {{"A", "B", "C", "D"}, true, levels::none, true},
         "H|A         SE          P-Value     B         SE          P-Value     "
         "C         SE          P-Value     D         SE          P-Value     ",
         "1.50      0.25      0.500000  2.00      0.00      0.800000  "
         "2.00      0.00      0.800000  2.00      0.00      0.800000  ",
         false},
    };
    for (const layout_case& c : cases) {
        // The 10 is the cell width and the 2 the number of levels in the titles. Titles therefore
        // name BE1 to DE2 although those effects have no levels, while the cells follow each
        // estimate's own vectors, so a row can be shorter than its titles.
        const effect_table table(c.layout, 10, 2);
        EXPECT_EQ(table.titles("H|"), c.titles) << c.name;
        std::ostringstream os;
        // Sets the decimals of the cells before the first p-value. Here they equal the digits
        // given to write_cells; the next test uses 5 and 3 to tell the two apart.
        effect_table::set_up(os, 2);
        EXPECT_EQ(table.write_cells(os, four_effects(), 2, 0.05), c.kept) << c.name;
        EXPECT_EQ(os.str(), c.cells) << c.name;
    }
}

TEST(EffectTable, SignificanceAndThePrecisionLeftBehind) {
    const effect_table_layout every_row{{"A", "B", "C", "D"}, true, levels::none, false};
    const effect_table_layout significant{{"A", "B", "C", "D"}, true, levels::after_each_effect, true};
    std::array<effect_model::estimate, 4> e = four_effects();
    e[0].levels_p = {0.9, 0.05};  // at the level is not below it
    std::ostringstream os;
    effect_table::set_up(os, 5);
    // No p-value is below 0.05 here, yet the row is kept because this layout does not ask for
    // significance.
    EXPECT_TRUE(effect_table(every_row, 10, 2).write_cells(os, e, 3, 0.05));
    EXPECT_EQ(os.precision(), 3) << "the table's digits after the last p-value";
    // The first estimate and its standard error take the stream's
    // precision, the cells after the first p-value the table's digits.
    EXPECT_EQ(os.str().substr(0, 40), "1.50000   0.25000   0.500000  2.000     ");
    // The fixed p-values are 0.5 and 0.8 and the level ones 0.9 and 0.05, so nothing is strictly
    // below 0.05. The text goes on in the same stream, but only the return value matters from here
    // on.
    EXPECT_FALSE(effect_table(significant, 10, 2).write_cells(os, e, 3, 0.05));
    // One fixed p-value below the level is enough, even that of the last effect.
    e[3].p = 0.049;
    EXPECT_TRUE(effect_table(significant, 10, 2).write_cells(os, e, 3, 0.05));
}

TEST(EffectTable, RowHeadTitles) {
    // The argument is the width of the interval column alone; the QTL, position and range columns
    // stay at 10, 12 and 15 characters. The pair titles below use 13 for both intervals.
    EXPECT_EQ(effect_table::locus_titles(12), "QTL       interval    position    range          ");
    EXPECT_EQ(effect_table::pair_titles(13),
              "QTL_i     interval_i   position_i  range_i        "
              "QTL_j     interval_j   position_j  range_j        ");
}

}  // namespace

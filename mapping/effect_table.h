// One effect table of the result file (the QTL table, the epistasis table):
// a line of titles, then per QTL or pair its row head (written by the
// caller) and the cells of its four effects. A layout says which cells an
// effect has and where the cells of its environment levels stand; each
// configuration of the analysis names the layouts of its tables.
//
// Cells are left-justified and padded, in fixed notation, as the table's
// stream is set up (set_up); estimates and standard errors take the stream's
// precision, p-values 6 decimals, and the precision goes back to the table's
// digits after each p-value.
#pragma once

#include <array>
#include <iosfwd>
#include <string>

#include "mapping/prediction.h"

struct effect_table_layout {
    // Where the cells of the interaction levels of an effect stand.
    enum class levels { none, after_each_effect, after_all_effects };

    std::array<const char*, 4> labels{};  // titles of the four effects
    bool with_se = true;                  // a standard error after each estimate
    levels level_cells = levels::none;
    // A row is kept only when the group is significant (kept_rows.h);
    // otherwise every row is.
    bool significant_rows_only = false;
};

class effect_table {
public:
    // value_width pads the value cells and their titles; level_count is the
    // number of levels of every interaction (titles 1 .. level_count).
    effect_table(const effect_table_layout& layout, int value_width, int level_count);

    // Fixed notation, left-justified, `decimals` digits.
    static void set_up(std::ostream& os, int decimals);
    // Titles of a single-locus row head: "QTL" (10), "interval"
    // (interval_width), "position" (12), "range" (15).
    static std::string locus_titles(int interval_width);
    // Titles of a pair row head: the same four with "_i", then with "_j".
    static std::string pair_titles(int interval_width);

    // `head`, then per effect its title (value width), "SE" (12, with
    // standard errors) and "P-Value" (12), and per level e its title (the
    // effect's, "E" and e; value width) and "P-Value" (12), where the layout
    // puts the levels.
    std::string titles(const std::string& head) const;
    // The cells of the four effects of `e` in the layout's order: estimate,
    // standard error, p-value, and per level the prediction and, when there
    // is one, its p-value. Leaves the precision at `decimals`. Which rows a
    // table has is not decided here (kept_rows.h).
    void write_cells(std::ostream& os, const effect_estimates& e, int decimals) const;

private:
    void write_level_titles(std::ostream& os, const char* label) const;

    effect_table_layout layout_;
    int value_width_;
    int level_count_;
};

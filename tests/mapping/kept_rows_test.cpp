// The rule of the rows of the effect tables, on estimates and tests alone.
#include <gtest/gtest.h>

#include <cmath>

#include "mapping/kept_rows.h"

namespace {

using levels = effect_table_layout::levels;

// Effect A has two interaction levels (the second significant at 0.05),
// B, C and D none; no fixed p-value is significant.
effect_estimates four_effects() {
    effect_estimates e;
    e.est[0] = 1.5;
    e.p[0] = 0.5;
    e.env_est[0] = {0.1, -0.2};
    // The second value is the smallest p-value of the set: below 0.05 but not below 0.01, which
    // the tests at both levels rely on.
    e.env_p[0] = {0.9, 0.01};
    // Indices 1 to 3 get no level p-values, so a level cell can be significant through index 0
    // alone.
    for (int j = 1; j < 4; ++j) {
        e.est[j] = 2;
        e.p[j] = 0.8;
    }
    return e;
}

effect_table_layout layout_of(levels where, bool significant_rows_only) {
    return {{"A", "B", "C", "D"}, true, where, significant_rows_only};
}

// One case of the table: edit changes fresh estimates before the rule sees them, and kept is the
// expected answer. edit is called unchecked, so a case with nothing to change passes none, not a
// null pointer.
struct rule_case {
    const char* name;
    effect_table_layout layout;
    void (*edit)(effect_estimates&);
    bool calibrated;
    double joint_p;
    bool kept;
};

void none(effect_estimates&) {}
// Moves the one significant p-value from 0.01 to exactly 0.05; the fixed ones are 0.5 and 0.8, so
// no cell is below the level.
void level_at_the_level(effect_estimates& e) { e.env_p[0] = {0.9, 0.05}; }
// Starts without a significant cell, so 0.049 alone can keep the row.
void level_and_a_fixed_p(effect_estimates& e) {
    level_at_the_level(e);
    e.p[3] = 0.049;
}
void fixed_p_at_the_level(effect_estimates& e) {
    level_at_the_level(e);
    e.p[3] = 0.05;
}
// Leaves two level estimates but one p-value; the second level, significant before, has none to
// compare.
void level_p_missing(effect_estimates& e) { e.env_p[0] = {0.9}; }
// Both level p-values become 0.9 so that the NaN alone decides. Every ordered comparison with NaN
// is false, so "not at or above the level" would count it as significant.
void p_not_a_number(effect_estimates& e) {
    e.env_p[0] = {0.9, 0.9};
    e.p[1] = std::nan("");
}
// The level p-value 0.01 stays as well, so the calibrated case drops a row with two significant
// cells.
void a_fixed_p_very_small(effect_estimates& e) { e.p[2] = 1e-6; }

TEST(KeptRows, EachRuleOnItsEstimatesAndJointTest) {
    const rule_case cases[] = {
        {"levels after each effect, significant rows: a level p-value counts",
         layout_of(levels::after_each_effect, true), none, false, 1, true},
        {"levels after all effects, significant rows: the same", layout_of(levels::after_all_effects, true), none,
         false, 1, true},
        {"every row: kept without any significant cell", layout_of(levels::after_all_effects, false),
         level_at_the_level, false, 1, true},
        {"no level cells: the level p-values do not count", layout_of(levels::none, true), none, false, 1, false},
        {"a level p-value at the level is not below it", layout_of(levels::after_each_effect, true), level_at_the_level,
         false, 1, false},
        {"a fixed p-value just below the level", layout_of(levels::after_each_effect, true), level_and_a_fixed_p, false,
         1, true},
        {"a fixed p-value at the level is not below it", layout_of(levels::none, true), fixed_p_at_the_level, false, 1,
         false},
        {"a level without a p-value counts as not significant", layout_of(levels::after_each_effect, true),
         level_p_missing, false, 1, false},
        {"a p-value that is not a number is not significant", layout_of(levels::after_each_effect, true),
         p_not_a_number, false, 1, false},
        {"calibrated: the joint test alone, below the level", layout_of(levels::none, true), none, true, 0.01, true},
        {"calibrated: a joint test at the level drops a row with significant cells",
         layout_of(levels::after_each_effect, true), a_fixed_p_very_small, true, 0.05, false},
        {"calibrated, every row: kept whatever the joint test", layout_of(levels::none, false), none, true, 0.9, true},
    };
    for (const rule_case& c : cases) {
        effect_estimates e = four_effects();
        c.edit(e);
        group_tests g;
        g.kept = !c.kept;  // the rule decides, whatever the field held
        g.p = c.joint_p;
        EXPECT_EQ(KeptRows::row_kept(c.layout, e, g, 0.05, c.calibrated), c.kept) << c.name;
    }
}

TEST(KeptRows, SignificantCellsAreThoseTheLayoutShows) {
    effect_estimates e = four_effects();
    // These layouts ask for every row, yet the answer still depends on the cells: 0.01 counts
    // while level cells are shown; without them the smallest p-value is 0.5.
    EXPECT_TRUE(KeptRows::has_significant_cell(layout_of(levels::after_each_effect, false), e, 0.05));
    EXPECT_FALSE(KeptRows::has_significant_cell(layout_of(levels::none, false), e, 0.05));
    // At a level below every p-value nothing is significant.
    EXPECT_FALSE(KeptRows::has_significant_cell(layout_of(levels::after_all_effects, true), e, 0.01));
    // A fixed cell just under 0.01 counts even when no level cells are shown.
    e.p[0] = 0.0099;
    EXPECT_TRUE(KeptRows::has_significant_cell(layout_of(levels::none, true), e, 0.01));
}

}  // namespace

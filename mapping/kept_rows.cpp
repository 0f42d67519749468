// The rule of the rows of the effect tables.
#include "mapping/kept_rows.h"

#include <cstddef>

namespace KeptRows {

bool has_significant_cell(const effect_table_layout& layout, const effect_estimates& e, double level) {
    const bool with_levels = layout.level_cells != effect_table_layout::levels::none;
    for (std::size_t j = 0; j < 4; ++j) {
        if (e.p[j] < level) return true;
        if (!with_levels) continue;
        // The shorter list ends the loop: with three level estimates and two p-values only levels
        // 0 and 1 are compared. Empty lists leave the effect's own p-value to decide.
        for (std::size_t i = 0; i < e.env_est[j].size() && i < e.env_p[j].size(); ++i)
            if (e.env_p[j][i] < level) return true;
    }
    return false;
}

bool row_kept(const effect_table_layout& layout, const effect_estimates& e, const group_tests& g, double level,
              bool calibrated) {
    if (!layout.significant_rows_only) return true;
    // With calibrated tests a single small p-value does not keep the row.
    return calibrated ? g.p < level : has_significant_cell(layout, e, level);
}

}  // namespace KeptRows

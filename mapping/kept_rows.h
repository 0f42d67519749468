// Which QTL and epistatic pairs of a final model have a row in their effect
// table: decided on the estimates and tests of the trait result, before any
// table is formatted. The tables and the heritability blocks follow the
// decision, which the result keeps (group_tests::kept).
#pragma once

#include "mapping/effect_table.h"
#include "mapping/prediction.h"
#include "mapping/trait_result.h"

namespace KeptRows {

// Whether one of the p-values a table of `layout` shows for the group is
// below `level`: the p-value of an effect, or of an environment level where
// the layout has level cells (a level without a p-value counts as not
// significant; a p-value exactly at the level, or not a number, neither).
bool has_significant_cell(const effect_table_layout& layout, const effect_estimates& e, double level);

// Whether the group keeps its row: always in a table that keeps every row;
// in a table of significant rows only, with calibrated tests when its joint
// test (g.p, the effects and levels together) is below `level`, otherwise
// when it has a significant cell.
bool row_kept(const effect_table_layout& layout, const effect_estimates& e, const group_tests& g, double level,
              bool calibrated);

}  // namespace KeptRows

// Texts about loci and effects for the plots: tooltips and labels made from
// the rows of the effect tables.
#pragma once

#include <string>

#include "tools/plot/result_file.h"

namespace EffectText {

// "1-4 (C1M04-C1M05) at 36.0 cM, support interval 33.0-40.0 cM" (the support
// interval only when the head has one).
std::string locus(const locus_head& h);

// The value cells of `row` under the titles of `table`, one effect per line:
// "A_m 0.9493, SE 0.1255, P-Value 0.000000". A row whose cell count differs
// from the titles (possible when wide numbers fill their cells) gives its
// cells as written, blank-separated.
std::string cells(const effect_table& table, const effect_row& row);

// `v` with `decimals` decimals, never "-0.0".
std::string fixed(double v, int decimals);

}  // namespace EffectText

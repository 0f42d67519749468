// The F values of the cofactor selection as an SVG drawing: one bar per
// marker interval over its stretch of the genome, the intervals chosen as
// cofactors set off in colour, and the critical value as a dashed line.
#pragma once

#include <string>

#include "tools/plot/genome_axis.h"
#include "tools/plot/result_file.h"

namespace SelectionPlot {

// The drawing of `trait`'s selection block (which must be present). Each bar
// is a <rect class="interval"> with data-interval and data-F; selected ones
// also have data-selected="1". `axis` must fit the result (MapCheck).
std::string render(const trait_result& trait, const genome_axis& axis);

}  // namespace SelectionPlot

// The F values of the cofactor selection as an SVG drawing: one bar per
// marker interval over its stretch of the genome, the intervals chosen as
// cofactors set off in colour, and the critical value as a dashed line.
#pragma once

#include <string>

#include "tools/plot/genome_axis.h"
#include "tools/plot/plot_axes.h"
#include "tools/plot/result_file.h"
#include "tools/plot/svg_writer.h"

namespace SelectionPlot {

// The drawing of `trait`'s selection block (which must be present). Each bar
// is a <rect class="interval"> with data-interval and data-F; selected ones
// also have data-selected="1". `axis` must fit the result (MapCheck);
// intervals on chromosomes it does not show are left out.
picture draw(const trait_result& trait, const genome_axis& axis, const plot_style& style = {});
std::string render(const trait_result& trait, const genome_axis& axis, const plot_style& style = {});

}  // namespace SelectionPlot

// The F profile of a trait's one-dimensional genome scan as an SVG drawing:
// the chromosomes end to end, the critical value as a dashed line, and every
// QTL of the effect table with its support interval and label.
#pragma once

#include <string>

#include "tools/plot/genome_axis.h"
#include "tools/plot/plot_axes.h"
#include "tools/plot/result_file.h"
#include "tools/plot/svg_writer.h"

namespace ProfilePlot {

// The drawing of `trait`'s "_plot_QTL" block (which must be present), with
// the QTLs of its "_QTL_effect" table and, when the file lists them, all
// peaks as small circles. Each QTL is a <g class="qtl"> carrying its label,
// chromosome, position and support interval in data- attributes; its
// position line has class "qtl-position". `axis` must fit the result
// (MapCheck); loci on chromosomes it does not show are left out. Labels
// (class "label") cover no curve, band or mark.
picture draw(const trait_result& trait, const genome_axis& axis, const plot_style& style = {});
std::string render(const trait_result& trait, const genome_axis& axis, const plot_style& style = {});

}  // namespace ProfilePlot

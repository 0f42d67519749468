// A heat map over the genome x genome plane as an SVG drawing: coloured
// cells for F values, a colour scale with the critical value, and marked
// pairs of loci. Both axes are genome axes (genome_axis.h); the second locus
// grows upwards.
#pragma once

#include <string>
#include <vector>

#include "tools/plot/genome_axis.h"
#include "tools/plot/svg_writer.h"

// A cell: genome cM ranges [x0, x1] (first locus) and [y0, y1] (second
// locus) and its F value.
struct heat_cell {
    double x0, x1, y0, y1, F;
};

// A marked pair: its point (genome cM), an optional box around it (support
// intervals, or the intervals themselves), a label, a tooltip and data-
// attributes for the group.
struct heat_mark {
    double x = 0, y = 0;
    bool has_box = false;
    double x_lo = 0, x_hi = 0, y_lo = 0, y_hi = 0;
    std::string label, tooltip;
    svg_attrs data;
};

struct heat_spec {
    // The genome axes of the first locus (x) and the second (y); cells and
    // marks are in their genome cM.
    genome_axis x_axis, y_axis;
    std::string title, subtitle, x_label, y_label, mark_legend;
    std::vector<heat_cell> cells;  // cells with F > 0; neighbours in y of the same column run merge
    double critical = 0;
    std::vector<heat_mark> marks;
};

namespace HeatmapPlot {

// The drawing of `chart`. Each mark is a <g class="pair"> with the mark's
// data- attributes, whose circle has class "pair-position". The diagonal is
// drawn when both axes show the same chromosomes.
std::string render(const heat_spec& chart);

// The colour of the scale at t in [0, 1] (dark blue through teal and green to
// yellow), as "#rrggbb".
std::string colour_at(double t);

}  // namespace HeatmapPlot

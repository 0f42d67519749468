// A heat map over the genome x genome plane as an SVG drawing: coloured
// cells for F values, a colour scale with the critical value, and marked
// pairs of loci. Both axes are genome axes (genome_axis.h); the second locus
// grows upwards.
#pragma once

#include <string>
#include <vector>

#include "tools/plot/genome_axis.h"
#include "tools/plot/plot_axes.h"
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
    // Drawn with a square instead of a circle: a pair that lies outside the
    // scanned area (found among the pairs of QTLs).
    bool square = false;
};

struct heat_spec {
    // The genome axes of the first locus (x) and the second (y); cells and
    // marks are in their genome cM.
    genome_axis x_axis, y_axis;
    std::string title, subtitle, x_label, y_label, mark_legend;
    std::string square_legend;     // legend of the square marks, when there are any
    std::string empty_legend;      // legend of the grey background ("not scanned")
    std::string note;              // a line under the picture, or empty
    std::vector<heat_cell> cells;  // cells with F > 0; neighbours in y of the same column run merge
    double critical = 0;
    std::vector<heat_mark> marks;
};

namespace HeatmapPlot {

// The drawing of `chart`. The cells are one embedded image over the plot
// area (untested cells show the grey background). Each mark is a
// <g class="pair"> with the mark's data- attributes, whose circle (or
// square) has class "pair-position" and whose box has class "pair-box"; its
// label (class "label") covers no mark or box. The diagonal is drawn when
// both axes show the same chromosomes.
picture draw(const heat_spec& chart, const plot_style& style = {});
std::string render(const heat_spec& chart, const plot_style& style = {});

// The colour of the scale at t in [0, 1] (dark blue through teal and green to
// yellow), as "#rrggbb".
std::string colour_at(double t);

}  // namespace HeatmapPlot

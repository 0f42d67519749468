// Pieces shared by the plots: the title lines, a value axis with grid lines,
// and the genome axis (chromosomes laid end to end, with alternating bands,
// boundaries, marker ticks, cM ticks within each chromosome and the
// chromosome names), horizontal or vertical.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/plot/genome_axis.h"
#include "tools/plot/label_layout.h"
#include "tools/plot/linear_scale.h"
#include "tools/plot/result_file.h"
#include "tools/plot/svg_writer.h"

// A rectangle of the drawing: the plot area.
struct plot_box {
    double left, top, width, height;
    double right() const { return left + width; }
    double bottom() const { return top + height; }
};

// One entry of a legend: a sample (a line, a dashed line or a box) in
// `colour`, and its text. pair_mark and qtl_pair_mark are the marks of the
// heat maps (a dashed box with a circle, resp. a square, in `colour`);
// swatch a box with a grey outline; dot and diamond the marks of the dot
// chart of effects.
struct legend_item {
    enum kind_t {
        line,
        dashed,
        box,
        solid,
        pair_mark,
        qtl_pair_mark,
        swatch,
        dot,
        diamond
    } kind;  // box: translucent fill
    std::string colour;
    std::string text;
};

// How a picture is laid out: with or without the title lines.
struct plot_style {
    bool titles = true;
    // The names the labels use: the map's chromosome names (a QTL is then
    // labelled chr@cM, else by its interval code) and the data file's
    // environment labels (else environments are numbered from 1).
    std::vector<std::string> chromosome_names;
    std::vector<std::string> environment_labels;
    // The profile's statistic is the LOD score (its values and critical value
    // given as LOD), and further critical values drawn as lines (label,
    // value), such as the 10 % and 1 % levels.
    bool lod = false;
    std::vector<std::pair<std::string, double>> levels;
};

namespace AxisFunc {

// Font sizes (pixels), chosen to be readable at 100 % on a laptop screen.
constexpr double title_size = 18;
constexpr double label_size = 14;
constexpr double tick_size = 12;
// The height the title lines take; a picture without them is this much shorter.
constexpr double title_room = 56;
inline double top_shift(const plot_style& style) { return style.titles ? 0 : title_room; }

// The label of a locus in the pictures: chr@cM ("Ch3@47.0") when the style
// knows the chromosome's name, else its interval code ("3-5").
std::string locus_name(const plot_style& style, const locus_head& h);
// The label of environment k (from 0): the data file's label, else k + 1.
std::string environment_name(const plot_style& style, std::size_t k);

// The title (bold) and a subtitle line, left-aligned at x.
void draw_title(svg_writer& svg, double x, const std::string& title, const std::string& subtitle);

// Horizontal grid lines and a value axis on the left edge of `box` for values
// 0 .. `top` on `scale` (y), with the rotated axis label `label`.
void draw_value_axis(svg_writer& svg, const plot_box& box, const linear_scale& scale, double top,
                     const std::string& label);

// The genome along the bottom edge of `box` (x = scale(genome cM)), its shown
// chromosomes only: bands of every second chromosome and boundary lines
// across the box, marker ticks on
// the edge, cM ticks with labels under it, the chromosome names under those,
// and the axis label `label` at the bottom.
void draw_genome_x(svg_writer& svg, const plot_box& box, const genome_axis& axis, const linear_scale& scale,
                   const std::string& label, bool bands = true);

// The cM positions of chromosome c (length `length` cM, `px` drawing units
// per cM) that get a labelled tick, and the step between them: multiples of
// a nice step at least 36 units apart, or, when that leaves no place but 0
// on a short chromosome, at least 26 units apart.
std::vector<double> chr_ticks(double length, double px, double& step);

// The same along the left edge of `box` (y = scale(genome cM), growing
// upwards), without the bands (draw_genome_x draws them for both).
void draw_genome_y(svg_writer& svg, const plot_box& box, const genome_axis& axis, const linear_scale& scale,
                   const std::string& label);

// The samples of the heat-map marks, centred at (x, y): a dashed box of
// half-size `half` with a circle (or a square) of radius 5 in `colour`.
void draw_pair_sample(svg_writer& svg, double x, double y, double half, const std::string& colour, bool square);

// A legend in one row, ending at `right` on the baseline `y`.
void draw_legend(svg_writer& svg, double right, double y, const std::vector<legend_item>& items);

// A dashed threshold line across `box` at page height y for `value`, in
// `colour`, in a <g class="critical"> with data-value; the label `text` goes
// where `labels` finds it a clear place near the line's right end (and is
// left out when there is none: the legend names the value).
void draw_threshold(svg_writer& svg, const plot_box& box, double value, const std::string& text, double y,
                    const char* colour, label_layout& labels);

// The scales of a plot of values over the genome.
struct genome_scales {
    linear_scale xs, ys;
    double top;  // the value at the top of the axis
};

// The axes of a plot of values 0 .. about `highest` over the genome in
// `box`: a tidy top a little above `highest`, the recorded plot area, the
// genome along x and the value axis with `value_label`.
genome_scales draw_genome_frame(svg_writer& svg, const plot_box& box, const genome_axis& axis, double highest,
                                const std::string& value_label);

// A frame line around `box`.
void draw_frame(svg_writer& svg, const plot_box& box);

// The <rect> that records the plot area and the data range of its x axis
// (data-x-min, data-x-max, in cM), and with `y_axis` that of a genome axis
// along y (data-y-min, data-y-max), so that readers of the file can map
// drawn positions back to the genome. Invisible.
void record_area(svg_writer& svg, const plot_box& box, double x_min, double x_max, const genome_axis* y_axis = nullptr);

}  // namespace AxisFunc

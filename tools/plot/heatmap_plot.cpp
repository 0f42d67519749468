/*
 * Draws a heat_spec as an SVG picture. The draw function fixes the page layout, finds the top of
 * the F scale and builds the two linear scales that turn genome cM into page units; the helpers
 * share these, so cells, marks and axes line up. Cells are painted into one raster, while marks
 * and labels are separate SVG elements laid over it. Colours go through one chain, from F to a
 * level, to a colour and to a pixel, which the colour bar uses too, so bar and cells agree.
 */
#include "tools/plot/heatmap_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tools/plot/effect_text.h"
#include "tools/plot/linear_scale.h"
#include "tools/plot/plot_axes.h"

namespace {

constexpr double width = 900, height = 820;
// Number of colour steps of the scale.
constexpr int levels = 48;
// Image pixels per drawing unit of the plot area.
constexpr int image_scale = 2;
const char* const mark_colour = "#c0392b";
const char* const empty_colour = "#ececec";

// Cuts [0, top] into equal steps. With top 24, an F of 6 gives 6 / 24 * 48 = 12. F equal to top
// would give 48, one past the last level, so the clamp puts it into level 47. The caller must pass
// a top above 0.
int level_of(double F, double top) {
    const int k = static_cast<int>(std::floor(F / top * levels));
    return std::clamp(k, 0, levels - 1);
}

// Takes the colour at the middle of the step, so the first and last levels lie half a step inside
// the ends of the scale.
std::string level_colour(int k) { return HeatmapPlot::colour_at((k + 0.5) / levels); }

// Skips the "#" and reads the six digits as one hexadecimal number, which already has the order
// red, green, blue; the top byte makes the pixel opaque. It relies on colour_at returning exactly
// that form.
std::uint32_t level_pixel(int k) {
    const std::string c = level_colour(k);
    return 0xff000000u | static_cast<std::uint32_t>(std::strtoul(c.c_str() + 1, nullptr, 16));
}

// The cells as one image over the plot area; untested cells stay clear.
void draw_cells(svg_writer& svg, const plot_box& box, const heat_spec& chart, double top, const linear_scale& xs,
                const linear_scale& ys) {
    raster r;
    // The casts lose nothing for the 620 by 620 area that draw passes, which gives 1240 by 1240
    // pixels. An area with fractional sides would be cut to whole units here but still stretched
    // over its full size by svg.image.
    r.width = static_cast<int>(box.width) * image_scale;
    r.height = static_cast<int>(box.height) * image_scale;
    r.argb.assign(static_cast<std::size_t>(r.width) * r.height, 0);
    // Converts an offset within the plot area to a pixel edge. Cells that share a border round it
    // to the same edge, so no gap opens between them. The result may equal limit, because it
    // serves as the exclusive end of a run.
    auto pixel = [](double v, int limit) {
        return std::clamp(static_cast<int>(std::lround(v * image_scale)), 0, limit);
    };
    for (const heat_cell& c : chart.cells) {
        if (!std::isfinite(c.F) || c.F <= 0) continue;
        int i0 = pixel(xs(c.x0) - box.left, r.width), i1 = pixel(xs(c.x1) - box.left, r.width);
        // Page y grows downwards and the second locus upwards, so the cell's upper end y1 gives
        // the first pixel row.
        int j0 = pixel(ys(c.y1) - box.top, r.height), j1 = pixel(ys(c.y0) - box.top, r.height);
        // A cell narrower than a pixel would vanish after rounding, so it is widened to one pixel
        // unless it starts at the right edge. The same holds for its height below.
        if (i1 == i0) i1 = std::min(i0 + 1, r.width);
        if (j1 == j0) j1 = std::min(j0 + 1, r.height);
        const std::uint32_t v = level_pixel(level_of(c.F, top));
        // Where cells overlap, the later one in chart.cells replaces the earlier one.
        for (int j = j0; j < j1; ++j)
            std::fill(r.argb.begin() + static_cast<std::ptrdiff_t>(j) * r.width + i0,
                      r.argb.begin() + static_cast<std::ptrdiff_t>(j) * r.width + i1, v);
    }
    svg.image(box.left, box.top, box.width, box.height, std::move(r), {{"class", "cells"}});
}

void draw_scale(svg_writer& svg, const plot_box& bar, double top, double critical) {
    // The range is given bottom first, so F = 0 lies at the foot of the bar and top at its head.
    const linear_scale s(0, top, bar.bottom(), bar.top);
    svg.open_group({{"class", "colour-scale"}});
    // One image of a pixel per step, the highest step at the top.
    raster steps;
    steps.width = 1;
    steps.height = levels;
    // Raster rows run from the top down, so the levels are pushed from the highest to the lowest.
    for (int k = levels - 1; k >= 0; --k) steps.argb.push_back(level_pixel(k));
    svg.image(bar.left, bar.top, bar.width, bar.height, std::move(steps));
    svg.rect(bar.left, bar.top, bar.width, bar.height, {{"fill", "none"}, {"stroke", "#333333"}});
    const double step = linear_scale::nice_step(top / 8);
    for (double v : linear_scale::ticks(0, top, step)) {
        svg.line(bar.right(), s(v), bar.right() + 5, s(v), {{"stroke", "#444444"}});
        svg.text(bar.right() + 8, s(v) + 4, linear_scale::label(v, step), AxisFunc::tick_size, "start",
                 {{"fill", "#222222"}});
    }
    svg.text(bar.left + bar.width / 2, bar.top - 10, "F", AxisFunc::label_size, "middle",
             {{"fill", "#222222"}, {"font-weight", "bold"}});
    // A critical value that is not positive, or lies above the scale, gets no line or pointer on
    // the bar.
    if (critical > 0 && critical <= top) {
        const double y = s(critical);
        svg.open_group({{"class", "critical"}, {"data-value", EffectText::fixed(critical, 2)}});
        svg.line(bar.left - 6, y, bar.right(), y, {{"stroke", mark_colour}, {"stroke-width", "2.5"}});
        svg.polygon({bar.left - 12, bar.left - 12, bar.left - 3}, {y - 5, y + 5, y}, {{"fill", mark_colour}});
        svg.close_group();
    }
    svg.close_group();
}

struct mark_place {
    double x, y;            // the point
    double x0, y0, x1, y1;  // page box of the mark and its box
};

std::vector<mark_place> mark_places(const heat_spec& chart, const linear_scale& xs, const linear_scale& ys) {
    std::vector<mark_place> out;
    for (const heat_mark& m : chart.marks) {
        mark_place p;
        p.x = xs(m.x);
        p.y = ys(m.y);
        // Reserves 8 units around the point: the symbols reach 6 units from it, and the wide white
        // stroke under them adds 2 more.
        p.x0 = p.x - 8;
        p.x1 = p.x + 8;
        p.y0 = p.y - 8;
        p.y1 = p.y + 8;
        if (m.has_box) {
            p.x0 = std::min(p.x0, xs(m.x_lo) - 2);
            // Uses the same minimum width of 1 as the box drawn in draw_marks, plus 2 units of
            // margin. The two must change together, or labels could touch a very narrow box.
            p.x1 = std::max(p.x1, xs(m.x_lo) + std::max(xs(m.x_hi) - xs(m.x_lo), 1.0) + 2);
            p.y0 = std::min(p.y0, ys(m.y_hi) - 2);
            p.y1 = std::max(p.y1, ys(m.y_hi) + std::max(ys(m.y_lo) - ys(m.y_hi), 1.0) + 2);
        }
        out.push_back(p);
    }
    return out;
}

// Places around the mark, nearest first: beside its box at the top and
// bottom, above and below it, then farther out.
std::vector<label_spot> spots_around(const mark_place& p) {
    std::vector<label_spot> s;
    // The order is the preference, since label_layout takes the first clear spot. The 10 added to
    // some y values moves the baseline down by about a line of text, so that the text hangs below
    // that edge.
    for (double d : {3.0, 12.0, 24.0, 40.0, 60.0}) {
        s.push_back({p.x1 + d, p.y0 + 10, "start"});
        s.push_back({p.x1 + d, p.y1, "start"});
        s.push_back({p.x0 - d, p.y0 + 10, "end"});
        s.push_back({p.x0 - d, p.y1, "end"});
        s.push_back({p.x, p.y0 - d, "middle"});
        s.push_back({p.x, p.y1 + 10 + d, "middle"});
    }
    return s;
}

void draw_marks(svg_writer& svg, const plot_box& box, const heat_spec& chart, const linear_scale& xs,
                const linear_scale& ys) {
    const std::vector<mark_place> places = mark_places(chart, xs, ys);
    label_layout labels({box.left + 2, box.top + 2, box.right() - 2, box.bottom() - 2});
    // The places of all marks are registered before any label is placed; otherwise an early label
    // could cover a mark drawn later.
    for (const mark_place& p : places) labels.add_box({p.x0, p.y0, p.x1, p.y1});
    svg.open_group({{"class", "pairs"}});
    for (std::size_t i = 0; i < chart.marks.size(); ++i) {
        const heat_mark& m = chart.marks[i];
        svg_attrs g = {{"class", "pair"}};
        g.insert(g.end(), m.data.begin(), m.data.end());
        if (m.square) g.push_back({"data-outside-scan", "1"});
        svg.open_group(g);
        svg.title(m.tooltip);
        if (m.has_box) {
            const double x0 = xs(m.x_lo), x1 = xs(m.x_hi), y0 = ys(m.y_hi), y1 = ys(m.y_lo);
            // Each shape is drawn twice, first in wide white and then in its own colour, so it
            // stands out on dark and light cells alike.
            svg.rect(x0, y0, std::max(x1 - x0, 1.0), std::max(y1 - y0, 1.0),
                     {{"class", "pair-box"}, {"fill", "none"}, {"stroke", "#ffffff"}, {"stroke-width", "3"}});
            svg.rect(x0, y0, std::max(x1 - x0, 1.0), std::max(y1 - y0, 1.0),
                     {{"class", "pair-box"},
                      {"fill", "none"},
                      {"stroke", "#111111"},
                      {"stroke-width", "1.3"},
                      {"stroke-dasharray", "4 3"}});
        }
        const double x = places[i].x, y = places[i].y;
        // Only the first of the two strokes carries the class "pair-position", so a search for
        // that class finds one element per mark.
        if (m.square) {
            svg.rect(x - 6, y - 6, 12, 12,
                     {{"class", "pair-position"}, {"fill", "none"}, {"stroke", "#ffffff"}, {"stroke-width", "4"}});
            svg.rect(x - 6, y - 6, 12, 12, {{"fill", "none"}, {"stroke", mark_colour}, {"stroke-width", "2"}});
        } else {
            svg.element("circle", {{"class", "pair-position"},
                                   {"cx", svg_writer::num(x)},
                                   {"cy", svg_writer::num(y)},
                                   {"r", "6"},
                                   {"fill", "none"},
                                   {"stroke", "#ffffff"},
                                   {"stroke-width", "4"}});
            svg.element("circle", {{"cx", svg_writer::num(x)},
                                   {"cy", svg_writer::num(y)},
                                   {"r", "6"},
                                   {"fill", "none"},
                                   {"stroke", mark_colour},
                                   {"stroke-width", "2"}});
        }
        std::vector<label_spot> spots = spots_around(places[i]);
        // The place call leaves spot unchanged when no candidate is clear, so this start value
        // decides where the label goes in that case.
        label_spot spot = spots[0];
        labels.place(m.label, AxisFunc::tick_size, true, spots, spot);
        svg.text(spot.x, spot.y, m.label, AxisFunc::tick_size, spot.anchor,
                 {{"class", "label"},
                  {"fill", "#111111"},
                  {"font-weight", "bold"},
                  {"stroke", "#ffffff"},
                  {"stroke-width", "3"},
                  {"paint-order", "stroke"}});
        svg.close_group();
    }
    svg.close_group();
}

}  // namespace

namespace HeatmapPlot {

// Interpolates linearly between five evenly spaced anchor colours. For t = 0.125 the scaled value
// is 0.5, halfway between the first two anchors, which gives 41, 80, 143 or "#29508f". Values
// outside [0, 1] are clamped, and NaN or infinity counts as 0.
std::string colour_at(double t) {
    static const double anchors[][3] = {{35, 48, 110}, {47, 111, 176}, {37, 161, 142}, {155, 209, 90}, {253, 231, 37}};
    constexpr int n = 5;
    t = std::clamp(std::isfinite(t) ? t : 0.0, 0.0, 1.0) * (n - 1);
    // At t = 1 the scaled value is 4 and i would have no right-hand neighbour; the limit of 3
    // gives f = 1 and so exactly the last anchor.
    const int i = std::min(static_cast<int>(t), n - 2);
    const double f = t - i;
    // Holds "#", six digits and the closing null; interpolation keeps each component within 0 to
    // 255, so two digits are enough.
    char buf[8];
    int rgb[3];
    for (int k = 0; k < 3; ++k)
        rgb[k] = static_cast<int>(std::lround(anchors[i][k] + (anchors[i + 1][k] - anchors[i][k]) * f));
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
    return buf;
}

picture draw(const heat_spec& chart, const plot_style& style) {
    // The shift moves the plot, the bar and the legend up and shortens the page by the same
    // amount, so the space below the plot stays the same.
    const double shift = AxisFunc::top_shift(style);
    const plot_box box = {120, 92 - shift, 620, 620};
    const plot_box bar = {box.right() + 36, box.top, 18, box.height};
    svg_writer svg(width, height - shift, chart.title);
    if (style.titles) AxisFunc::draw_title(svg, box.left, chart.title, chart.subtitle);
    // Starting from the critical value keeps it in range even when all F values are smaller.
    // Infinite or NaN values are ignored, as they would ruin the scale.
    double top = chart.critical;
    for (const heat_cell& c : chart.cells)
        if (std::isfinite(c.F)) top = std::max(top, c.F);
    top = linear_scale::nice_top(top, 8);
    // An axis without length would give a scale over an empty range, so 1 stands in for it.
    const double lx = chart.x_axis.total_length() > 0 ? chart.x_axis.total_length() : 1;
    const double ly = chart.y_axis.total_length() > 0 ? chart.y_axis.total_length() : 1;
    const linear_scale xs(0, lx, box.left, box.right());
    const linear_scale ys(0, ly, box.bottom(), box.top);

    // Later elements cover earlier ones: the background must come before the cells, whose clear
    // pixels let it show, and the marks after the cells and the diagonal.
    svg.rect(box.left, box.top, box.width, box.height, {{"fill", empty_colour}});
    AxisFunc::record_area(svg, box, 0, chart.x_axis.total_length(), &chart.y_axis);
    draw_cells(svg, box, chart, top, xs, ys);
    AxisFunc::draw_genome_x(svg, box, chart.x_axis, xs, chart.x_label, false);
    AxisFunc::draw_genome_y(svg, box, chart.y_axis, ys, chart.y_label);
    // The plot area is square, so with equal axes its corner-to-corner line joins the points where
    // both loci have the same position.
    if (chart.x_axis.same_as(chart.y_axis))
        svg.line(box.left, box.bottom(), box.right(), box.top,
                 {{"stroke", "#9aa0a6"}, {"stroke-width", "1"}, {"stroke-dasharray", "2 4"}});
    draw_marks(svg, box, chart, xs, ys);
    AxisFunc::draw_frame(svg, box);
    draw_scale(svg, bar, top, chart.critical);
    std::vector<legend_item> legend = {{legend_item::pair_mark, mark_colour, chart.mark_legend}};
    // The square entry appears in the legend only when at least one mark uses it.
    bool squares = false;
    for (const heat_mark& m : chart.marks) squares = squares || m.square;
    if (squares) legend.push_back({legend_item::qtl_pair_mark, mark_colour, chart.square_legend});
    legend.push_back({legend_item::swatch, empty_colour, chart.empty_legend});
    legend.push_back({legend_item::line, mark_colour, "critical F"});
    AxisFunc::draw_legend(svg, box.right(), 74 - shift, legend);
    if (!chart.note.empty())
        svg.text(box.left, box.bottom() + 88, chart.note, AxisFunc::tick_size, "start", {{"fill", "#444444"}});
    return svg.finish_picture();
}

std::string render(const heat_spec& chart, const plot_style& style) { return draw(chart, style).svg; }

}  // namespace HeatmapPlot

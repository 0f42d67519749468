#include "tools/plot/heatmap_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/plot/effect_text.h"
#include "tools/plot/linear_scale.h"
#include "tools/plot/plot_axes.h"

namespace {

constexpr double width = 900, height = 800;
const plot_box box = {120, 92, 620, 620};
const plot_box bar = {box.right() + 36, box.top, 18, box.height};
// Number of colour steps of the scale (cells of one step merge).
constexpr int levels = 48;

int level_of(double F, double top)
{
    const int k = static_cast<int>(std::floor(F / top * levels));
    return std::clamp(k, 0, levels - 1);
}

std::string level_colour(int k) { return HeatmapPlot::colour_at((k + 0.5) / levels); }

void draw_cells(svg_writer& svg, const heat_spec& chart, double top, const linear_scale& xs, const linear_scale& ys)
{
    svg.open_group({{"class", "cells"}, {"shape-rendering", "crispEdges"}});
    const std::vector<heat_cell>& c = chart.cells;
    for (std::size_t i = 0; i < c.size();) {
        if (!std::isfinite(c[i].F) || c[i].F <= 0) {
            ++i;
            continue;
        }
        const int k = level_of(c[i].F, top);
        double y1 = c[i].y1;
        std::size_t j = i + 1;
        while (j < c.size() && c[j].x0 == c[i].x0 && c[j].x1 == c[i].x1 && std::fabs(c[j].y0 - y1) < 1e-9 &&
               std::isfinite(c[j].F) && c[j].F > 0 && level_of(c[j].F, top) == k) {
            y1 = c[j].y1;
            ++j;
        }
        const double x0 = xs(c[i].x0), x1 = xs(c[i].x1);
        const double ya = ys(y1), yb = ys(c[i].y0);
        svg.rect(x0, ya, x1 - x0, yb - ya, {{"fill", level_colour(k)}});
        i = j;
    }
    svg.close_group();
}

void draw_scale(svg_writer& svg, double top, double critical)
{
    const linear_scale s(0, top, bar.bottom(), bar.top);
    svg.open_group({{"class", "colour-scale"}});
    for (int k = 0; k < levels; ++k) {
        const double y0 = s(top * (k + 1) / levels), y1 = s(top * k / levels);
        svg.rect(bar.left, y0, bar.width, y1 - y0, {{"fill", level_colour(k)}, {"shape-rendering", "crispEdges"}});
    }
    svg.rect(bar.left, bar.top, bar.width, bar.height, {{"fill", "none"}, {"stroke", "#333333"}});
    const double step = linear_scale::nice_step(top / 8);
    for (double v : linear_scale::ticks(0, top, step)) {
        svg.line(bar.right(), s(v), bar.right() + 5, s(v), {{"stroke", "#444444"}});
        svg.text(bar.right() + 8, s(v) + 4, linear_scale::label(v, step), AxisFunc::tick_size, "start",
                 {{"fill", "#222222"}});
    }
    svg.text(bar.left + bar.width / 2, bar.top - 10, "F", AxisFunc::label_size, "middle",
             {{"fill", "#222222"}, {"font-weight", "bold"}});
    if (critical > 0 && critical <= top) {
        const double y = s(critical);
        svg.open_group({{"class", "critical"}, {"data-value", EffectText::fixed(critical, 2)}});
        svg.line(bar.left - 6, y, bar.right(), y, {{"stroke", "#c0392b"}, {"stroke-width", "2.5"}});
        svg.polygon({bar.left - 12, bar.left - 12, bar.left - 3}, {y - 5, y + 5, y}, {{"fill", "#c0392b"}});
        svg.close_group();
    }
    svg.close_group();
}

void draw_marks(svg_writer& svg, const heat_spec& chart, const linear_scale& xs, const linear_scale& ys)
{
    svg.open_group({{"class", "pairs"}});
    for (const heat_mark& m : chart.marks) {
        svg_attrs g = {{"class", "pair"}};
        g.insert(g.end(), m.data.begin(), m.data.end());
        svg.open_group(g);
        svg.title(m.tooltip);
        if (m.has_box) {
            const double x0 = xs(m.x_lo), x1 = xs(m.x_hi), y0 = ys(m.y_hi), y1 = ys(m.y_lo);
            svg.rect(x0, y0, std::max(x1 - x0, 1.0), std::max(y1 - y0, 1.0),
                     {{"fill", "none"}, {"stroke", "#ffffff"}, {"stroke-width", "3"}});
            svg.rect(x0, y0, std::max(x1 - x0, 1.0), std::max(y1 - y0, 1.0),
                     {{"fill", "none"}, {"stroke", "#111111"}, {"stroke-width", "1.3"}, {"stroke-dasharray", "4 3"}});
        }
        const double x = xs(m.x), y = ys(m.y);
        svg.element("circle", {{"class", "pair-position"}, {"cx", svg_writer::num(x)}, {"cy", svg_writer::num(y)},
                               {"r", "6"}, {"fill", "none"}, {"stroke", "#ffffff"}, {"stroke-width", "4"}});
        svg.element("circle", {{"cx", svg_writer::num(x)}, {"cy", svg_writer::num(y)}, {"r", "6"},
                               {"fill", "none"}, {"stroke", "#c0392b"}, {"stroke-width", "2"}});
        // A label in the upper left of the plane would leave the area; it goes
        // to the left of the point then.
        const bool right_side = x + 140 < box.right();
        svg.text(x + (right_side ? 10 : -10), y - 9, m.label, AxisFunc::tick_size, right_side ? "start" : "end",
                 {{"fill", "#111111"}, {"font-weight", "bold"}, {"stroke", "#ffffff"}, {"stroke-width", "3"},
                  {"paint-order", "stroke"}});
        svg.close_group();
    }
    svg.close_group();
}

}  // namespace

namespace HeatmapPlot {

std::string colour_at(double t)
{
    static const double anchors[][3] = {
        {35, 48, 110}, {47, 111, 176}, {37, 161, 142}, {155, 209, 90}, {253, 231, 37}};
    constexpr int n = 5;
    t = std::clamp(std::isfinite(t) ? t : 0.0, 0.0, 1.0) * (n - 1);
    const int i = std::min(static_cast<int>(t), n - 2);
    const double f = t - i;
    char buf[8];
    int rgb[3];
    for (int k = 0; k < 3; ++k)
        rgb[k] = static_cast<int>(std::lround(anchors[i][k] + (anchors[i + 1][k] - anchors[i][k]) * f));
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
    return buf;
}

std::string render(const heat_spec& chart)
{
    svg_writer svg(width, height, chart.title);
    AxisFunc::draw_title(svg, box.left, chart.title, chart.subtitle);
    double top = chart.critical;
    for (const heat_cell& c : chart.cells)
        if (std::isfinite(c.F)) top = std::max(top, c.F);
    top = linear_scale::nice_top(top, 8);
    const double lx = chart.x_axis.total_length() > 0 ? chart.x_axis.total_length() : 1;
    const double ly = chart.y_axis.total_length() > 0 ? chart.y_axis.total_length() : 1;
    const linear_scale xs(0, lx, box.left, box.right());
    const linear_scale ys(0, ly, box.bottom(), box.top);

    svg.rect(box.left, box.top, box.width, box.height, {{"fill", "#f7f7f7"}});
    AxisFunc::record_area(svg, box, 0, chart.x_axis.total_length(), &chart.y_axis);
    AxisFunc::draw_genome_x(svg, box, chart.x_axis, xs, chart.x_label);
    AxisFunc::draw_genome_y(svg, box, chart.y_axis, ys, chart.y_label);
    if (chart.x_axis.same_as(chart.y_axis))
        svg.line(box.left, box.bottom(), box.right(), box.top,
                 {{"stroke", "#c8c8c8"}, {"stroke-width", "1"}, {"stroke-dasharray", "2 4"}});
    draw_cells(svg, chart, top, xs, ys);
    draw_marks(svg, chart, xs, ys);
    AxisFunc::draw_frame(svg, box);
    draw_scale(svg, top, chart.critical);
    AxisFunc::draw_legend(svg, box.right(), 74,
                          {{legend_item::box, "#111111", chart.mark_legend},
                           {legend_item::line, "#c0392b", "critical F (on the colour scale)"}});
    return svg.finish();
}

}  // namespace HeatmapPlot

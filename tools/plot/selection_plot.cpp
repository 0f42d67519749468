/*
 * Draws one trait's cofactor selection as a bar chart over the genome. draw settles the vertical
 * range, gets the x and y scales from the genome frame, then paints bars, critical line, frame and
 * legend in that order, so that later parts lie over earlier ones. The bars' boxes are gathered in
 * a label_layout on the way, which the threshold step receives with its label text.
 */
#include "tools/plot/selection_plot.h"

#include <algorithm>
#include <cmath>

#include "tools/plot/effect_text.h"
#include "tools/plot/linear_scale.h"
#include "tools/plot/plot_axes.h"
#include "tools/plot/svg_writer.h"

namespace {

constexpr double width = 1100, height = 500;
const char* const selected_colour = "#1f5fa8";
const char* const other_colour = "#a9bcd3";
const char* const critical_colour = "#c0392b";

}  // namespace

namespace SelectionPlot {

picture draw(const trait_result& trait, const genome_axis& axis, const plot_style& style) {
    const selection_block& sel = trait.selection;
    // Without titles the box and the legend move up and the page loses the same height, so the
    // plot area keeps its size: a shift of 30 gives a box top of 62 on a page 470 high.
    const double shift = AxisFunc::top_shift(style);
    const plot_box box = {80, 92 - shift, 990, 330};
    const std::string name = "Trait " + std::to_string(trait.number) + " (" + trait.name + ")";
    svg_writer svg(width, height - shift, name + ": F values of the marker intervals");
    const std::size_t ns = sel.selected.size();
    if (style.titles)
        AxisFunc::draw_title(svg, box.left, name + ": F values of the marker intervals",
                             "Cofactor selection: " + std::to_string(ns) + " of " +
                                 std::to_string(sel.intervals.size()) + " intervals selected; critical F " +
                                 EffectText::fixed(sel.critical, 2));
    // Starting at the critical value keeps its line in range when every F is lower. Intervals on
    // hidden chromosomes count too.
    double top = sel.critical;
    for (double F : sel.F)
        if (std::isfinite(F)) top = std::max(top, F);
    const AxisFunc::genome_scales scales = AxisFunc::draw_genome_frame(svg, box, axis, top, "F");
    const linear_scale& xs = scales.xs;
    const linear_scale& ys = scales.ys;
    label_layout labels({box.left, box.top, box.right(), box.bottom()});
    svg.open_group({{"class", "intervals"}});
    for (std::size_t k = 0; k < sel.intervals.size(); ++k) {
        const int g = sel.intervals[k];
        if (!axis.shown(axis.chr_of(g))) continue;
        // A negative, infinite or NaN F gives a bar of zero height; data-F and the tooltip still
        // use the value from the block.
        const double F = std::isfinite(sel.F[k]) ? std::max(sel.F[k], 0.0) : 0.0;
        // selected holds interval numbers, not indexes into intervals, hence the search for g.
        const bool chosen = std::find(sel.selected.begin(), sel.selected.end(), g) != sel.selected.end();
        const double x0 = xs(axis.at_interval(g, 0)), x1 = xs(axis.at_interval(g, axis.interval_length(g)));
        const int c = axis.chr_of(g);
        svg_attrs a = {{"x", svg_writer::num(x0)},
                       {"y", svg_writer::num(ys(F))},
                       {"width", svg_writer::num(std::max(x1 - x0, 0.5))},
                       {"height", svg_writer::num(ys(0) - ys(F))},
                       {"class", "interval"},
                       {"data-interval", std::to_string(g)},
                       {"data-F", EffectText::fixed(sel.F[k], 2)},
                       {"fill", chosen ? selected_colour : other_colour},
                       {"stroke", "#ffffff"},
                       {"stroke-width", "0.6"}};
        if (chosen) a.push_back({"data-selected", "1"});
        // Takes the same 0.5 minimum width as the bar, so the reserved box matches what is drawn.
        labels.add_box({x0, ys(F), x0 + std::max(x1 - x0, 0.5), ys(0)});
        // interval_on_chr counts from 0, so it indexes the left marker directly, while the name
        // adds 1: with six markers per chromosome 10 cM apart, interval 9 reads "2-3", 20.0-30.0
        // cM.
        const double lo = axis.marker_positions(c)[axis.interval_on_chr(g)];
        svg.element_with_title("rect", a,
                               "interval " + std::to_string(g) + " (" + std::to_string(c + 1) + "-" +
                                   std::to_string(axis.interval_on_chr(g) + 1) + ", chromosome " + axis.chr_name(c) +
                                   ", " + EffectText::fixed(lo, 1) + "-" +
                                   EffectText::fixed(lo + axis.interval_length(g), 1) + " cM): F " +
                                   EffectText::fixed(sel.F[k], 2) + (chosen ? ", selected as cofactor" : ""));
    }
    svg.close_group();
    const std::string critical = "critical F " + EffectText::fixed(sel.critical, 2);
    AxisFunc::draw_threshold(svg, box, sel.critical, critical, ys(sel.critical), critical_colour, labels);
    AxisFunc::draw_frame(svg, box);
    AxisFunc::draw_legend(svg, box.right(), 76 - shift,
                          {{legend_item::solid, selected_colour, "selected as cofactor"},
                           {legend_item::solid, other_colour, "not selected"},
                           {legend_item::dashed, critical_colour, critical}});
    return svg.finish_picture();
}

std::string render(const trait_result& trait, const genome_axis& axis, const plot_style& style) {
    return draw(trait, axis, style).svg;
}

}  // namespace SelectionPlot

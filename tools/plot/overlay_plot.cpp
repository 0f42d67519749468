/*
 * Draws the F profiles of several traits in one genome plot, each divided by its own critical
 * value so that a single threshold at 1 serves them all. A first pass over the scans finds the
 * axis top, a second turns the points into polylines, broken at chromosome changes and non-finite
 * values. The curves are also collected as obstacles, which is why the threshold with its label
 * comes after them. Scan intervals must be valid on the axis, as they are looked up unchecked.
 */
#include "tools/plot/overlay_plot.h"

#include <algorithm>
#include <cmath>

#include "tools/plot/effect_plot.h"
#include "tools/plot/effect_text.h"
#include "tools/plot/label_layout.h"
#include "tools/plot/linear_scale.h"

namespace OverlayPlot {

picture draw(const std::vector<const trait_result*>& traits, const genome_axis& axis, const plot_style& style) {
    constexpr double width = 1100, height = 520;
    // Taken off the page height, the box top and the legend alike, so that these move together.
    const double shift = AxisFunc::top_shift(style);
    const plot_box box = {80, 112 - shift, 990, 330};
    const std::string title =
        traits.size() == 1 ? "F profile of " + traits[0]->name + " over its critical F"
                           : "F profiles of " + std::to_string(traits.size()) + " traits, each over its critical F";
    svg_writer svg(width, height - shift, title);
    if (style.titles)
        AxisFunc::draw_title(svg, box.left, title, "1 is the critical value of every trait; above it a QTL was found");
    // The axis reaches the highest point drawn: chromosomes the axis does not
    // show do not stretch it.
    double top = 1;
    for (const trait_result* t : traits)
        for (std::size_t i = 0; i < t->scan.F.size(); ++i)
            if (std::isfinite(t->scan.F[i]) && axis.shown(axis.chr_of(t->scan.interval[i])))
                top = std::max(top, t->scan.F[i] / t->scan.critical);
    const AxisFunc::genome_scales scales = AxisFunc::draw_genome_frame(svg, box, axis, top, "F / critical F");
    const linear_scale& xs = scales.xs;
    const linear_scale& ys = scales.ys;
    label_layout labels({box.left, box.top, box.right(), box.bottom()});
    svg.open_group({{"class", "overlay"}, {"data-top", svg_writer::num(scales.top)}});
    std::vector<legend_item> legend;
    for (std::size_t k = 0; k < traits.size(); ++k) {
        const trait_result& t = *traits[k];
        // The colour follows the place in the list, not the trait's number.
        const char* colour = EffectPlot::line_colour(k);
        legend.push_back({legend_item::line, colour, t.name});
        std::vector<double> px, py;
        int chr = -1;
        // Ends the current run of points; a run of one point gives no line, and an empty one, as
        // at the very first point, is harmless.
        auto flush = [&]() {
            if (px.size() > 1)
                svg.polyline(px, py,
                             {{"class", "overlay-line"},
                              {"data-trait", std::to_string(t.number)},
                              {"stroke", colour},
                              {"stroke-width", "1.6"},
                              {"stroke-linejoin", "round"}});
            labels.add_polyline(px, py, 1.5);
            px.clear();
            py.clear();
        };
        for (std::size_t i = 0; i < t.scan.F.size(); ++i) {
            const int g = t.scan.interval[i];
            // Flushing before the new point is added keeps lines from bridging two chromosomes or
            // a gap in the scan.
            if (axis.chr_of(g) != chr || !std::isfinite(t.scan.F[i])) flush();
            chr = axis.chr_of(g);
            if (!std::isfinite(t.scan.F[i]) || !axis.shown(chr)) continue;
            px.push_back(xs(axis.at_interval(g, t.scan.pos[i])));
            py.push_back(ys(t.scan.F[i] / t.scan.critical));
        }
        // The last run has no later point to end it.
        flush();
    }
    svg.close_group();
    AxisFunc::draw_threshold(svg, box, 1, "critical F", ys(1), "#c0392b", labels);
    AxisFunc::draw_frame(svg, box);
    legend.push_back({legend_item::dashed, "#c0392b", "critical F"});
    AxisFunc::draw_legend(svg, box.right(), 76 - shift, legend);
    return svg.finish_picture();
}

}  // namespace OverlayPlot

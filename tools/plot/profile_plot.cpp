/*
 * Draws one trait's genome scan as a picture of F or LOD values along the chromosomes. draw first
 * finds the highest value to show, because the frame built from it yields the two scales that turn
 * cM and F into drawing coordinates for the later steps. QTL bands are painted first, then the
 * curve, the peaks and the threshold lines, so that later shapes lie over earlier ones. These
 * steps share one label_layout: bands, markers, curve pieces and peaks enter the space they take,
 * and the threshold lines come last, when that space is known.
 */
#include "tools/plot/profile_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tools/plot/effect_text.h"
#include "tools/plot/label_layout.h"
#include "tools/plot/linear_scale.h"
#include "tools/plot/plot_axes.h"
#include "tools/plot/svg_writer.h"

namespace {

// The height before top_shift is taken off. box_for moves the box up by the same amount, so the
// space under the plot does not change: with no shift the box runs from 112 to 442 in a picture
// 520 high.
constexpr double width = 1100, height = 520;
const char* const curve_colour = "#1f5fa8";
const char* const critical_colour = "#c0392b";
const char* const qtl_colour = "#e67e22";
const char* const level_colour = "#7f8c8d";

plot_box box_for(const plot_style& style) { return {80, 112 - AxisFunc::top_shift(style), 990, 330}; }

// The largest finite F drawn: positions on chromosomes the axis does not
// show do not count.
double finite_max(const scan_block& scan, const genome_axis& axis) {
    // Starting from 0 means that a scan with no finite value in view gives 0. Infinite values must
    // be left out, since one of them would become the top of the axis.
    double m = 0;
    for (std::size_t i = 0; i < scan.F.size(); ++i)
        if (std::isfinite(scan.F[i]) && axis.shown(axis.chr_of(scan.interval[i]))) m = std::max(m, scan.F[i]);
    return m;
}

// The profile, one polyline per chromosome (and a new one after a value that
// is not a number); positions on chromosomes the axis does not show are left
// out. Every piece becomes an obstacle for the labels.
void draw_curve(svg_writer& svg, const scan_block& scan, const genome_axis& axis, const linear_scale& xs,
                const linear_scale& ys, label_layout& labels) {
    svg.open_group({{"class", "profile"}});
    // The points of the piece being collected, already in drawing coordinates.
    std::vector<double> px, py;
    int chr = -1;
    // Ends the current piece. A single point has no length to stroke, so it becomes a small
    // circle; an empty piece draws nothing, which makes extra calls harmless.
    auto flush = [&]() {
        if (px.size() == 1) {
            svg.element("circle", {{"class", "profile-line"},
                                   {"cx", svg_writer::num(px[0])},
                                   {"cy", svg_writer::num(py[0])},
                                   {"r", "1.5"},
                                   {"fill", curve_colour}});
        } else if (px.size() > 1) {
            svg.polyline(px, py,
                         {{"class", "profile-line"},
                          {"stroke", curve_colour},
                          {"stroke-width", "1.6"},
                          {"stroke-linejoin", "round"}});
        }
        labels.add_polyline(px, py, 1.5);
        px.clear();
        py.clear();
    };
    for (std::size_t i = 0; i < scan.F.size(); ++i) {
        const int g = scan.interval[i];
        // The comparison needs the chromosome of the position before, so it comes ahead of the
        // update of chr. F values 3, 4, nan, 5 on one chromosome give a line of two points and
        // then a circle for the 5.
        if (axis.chr_of(g) != chr || !std::isfinite(scan.F[i])) flush();
        chr = axis.chr_of(g);
        if (!std::isfinite(scan.F[i]) || !axis.shown(chr)) continue;
        // at_interval takes the global interval number and cM from its left marker, the form used
        // by the scan block; table rows go through at_chr instead, with cM from the chromosome
        // start.
        px.push_back(xs(axis.at_interval(g, scan.pos[i])));
        py.push_back(ys(scan.F[i]));
    }
    // No change of chromosome follows the last piece, so without this call it would be missing.
    flush();
    svg.close_group();
}

// The QTL names are placed in a layout of their own above the box. `labels` only records the bands
// and markers here, for the threshold labels placed later.
void draw_qtls(svg_writer& svg, const plot_box& box, const effect_table& table, const genome_axis& axis,
               const linear_scale& xs, label_layout& labels, const plot_style& style) {
    // QTL labels go in rows above the plot area, each in the lowest row where
    // it keeps clear of the labels before it.
    label_layout rows({box.left - 40, box.top - 34, box.right() + 40, box.top - 2});
    svg.open_group({{"class", "qtls"}});
    for (const effect_row& row : table.rows) {
        const locus_head& h = row.loci[0];
        // Loci count chromosomes from 1, the axis from 0.
        const int c = h.chr - 1;
        if (!axis.shown(c)) continue;
        const double x = xs(axis.at_chr(c, h.position));
        const std::string name = AxisFunc::locus_name(style, h);
        // data-label keeps the label of the result file, while data-qtl-label holds the name that
        // is drawn, which depends on the style.
        svg.open_group({{"class", "qtl"},
                        {"data-label", h.label},
                        {"data-qtl-label", name},
                        {"data-chr", std::to_string(h.chr)},
                        {"data-position", EffectText::fixed(h.position, 1)},
                        {"data-lower", EffectText::fixed(h.lower, 1)},
                        {"data-upper", EffectText::fixed(h.upper, 1)}});
        svg.title("QTL " + EffectText::locus(h) + "\n" + EffectText::cells(table, row));
        const double x0 = xs(axis.at_chr(c, h.lower)), x1 = xs(axis.at_chr(c, h.upper));
        // A support interval such as 30.0-30.0 has no width, so the band is made at least one unit
        // wide to stay visible.
        const double w = std::max(x1 - x0, 1.0);
        svg.rect(x0, box.top, w, box.height,
                 {{"class", "qtl-support"}, {"fill", qtl_colour}, {"fill-opacity", "0.22"}});
        labels.add_box({x0, box.top, x0 + w, box.bottom()});
        svg.line(
            x, box.top, x, box.bottom(),
            {{"class", "qtl-position"}, {"stroke", qtl_colour}, {"stroke-width", "1.5"}, {"stroke-dasharray", "3 3"}});
        svg.polygon({x - 6, x + 6, x}, {box.top, box.top, box.top + 10},
                    {{"class", "qtl-marker"}, {"fill", qtl_colour}});
        labels.add_box({x - 6, box.top, x + 6, box.top + 10});
        label_spot spot{x, box.top - 6, "middle"};
        std::vector<label_spot> spots;
        // With box.top at 112 the baselines tried are 106 and then 91.
        for (int level = 0; level < 2; ++level) spots.push_back({x, box.top - 6 - 15 * level, "middle"});
        // When neither row has room, the name goes in the lower one all the same, so that the QTL
        // is not left without a label.
        if (!rows.place(name, AxisFunc::tick_size, true, spots, spot)) spot = spots[0];
        svg.text(spot.x, spot.y, name, AxisFunc::tick_size, "middle",
                 {{"class", "label"}, {"fill", "#8a4b0f"}, {"font-weight", "bold"}});
        svg.close_group();
    }
    svg.close_group();
}

void draw_peaks(svg_writer& svg, const peak_list& peaks, const genome_axis& axis, const linear_scale& xs,
                const linear_scale& ys, label_layout& labels) {
    svg.open_group({{"class", "all-peaks"}});
    for (const effect_row& row : peaks.rows) {
        const locus_head& h = row.loci[0];
        if (!axis.shown(h.chr - 1)) continue;
        // The cell is text that the reader has already checked as a number; the same text goes
        // unchanged into the tooltip.
        const double F = std::strtod(row.cells[0].c_str(), nullptr);
        const double x = xs(axis.at_chr(h.chr - 1, h.position)), y = ys(F);
        svg.element_with_title("circle",
                               {{"class", "peak"},
                                {"cx", svg_writer::num(x)},
                                {"cy", svg_writer::num(y)},
                                {"r", "3.5"},
                                {"fill", "#ffffff"},
                                {"stroke", "#555555"},
                                {"stroke-width", "1.2"}},
                               "peak " + EffectText::locus(h) + ", F " + row.cells[0]);
        // The radius of 3.5 plus half the stroke width makes 4.1, so the box covers the whole
        // circle.
        labels.add_box({x - 4.5, y - 4.5, x + 4.5, y + 4.5});
    }
    svg.close_group();
}

}  // namespace

namespace ProfilePlot {

picture draw(const trait_result& trait, const genome_axis& axis, const plot_style& style) {
    const scan_block& scan = trait.scan;
    const plot_box box = box_for(style);
    const double shift = AxisFunc::top_shift(style);
    const std::string name = "Trait " + std::to_string(trait.number) + " (" + trait.name + ")";
    // The flag changes the wording here, not the values: the scan, the critical value, the peaks
    // and the levels must already be in LOD when style.lod is set.
    const std::string stat = style.lod ? "LOD" : "F";
    svg_writer svg(width, height - shift, name + ": " + stat + " profile of the genome scan");
    const std::size_t nq = trait.qtl_effects.rows.size();
    if (style.titles)
        AxisFunc::draw_title(svg, box.left, name + ": " + stat + " profile of the genome scan",
                             "Critical " + stat + " " + EffectText::fixed(scan.critical, 2) + "; " +
                                 std::to_string(nq) + (nq == 1 ? " QTL" : " QTLs") + " with support intervals");

    // The axis must reach everything that is drawn against it. With a curve up to 8.2, a critical
    // value of 10.5 and a level at 13, top becomes 13.
    double top = std::max(finite_max(scan, axis), scan.critical);
    for (const effect_row& r : trait.peaks_1d.rows)
        if (axis.shown(r.loci[0].chr - 1)) top = std::max(top, std::strtod(r.cells[0].c_str(), nullptr));
    for (const auto& level : style.levels) top = std::max(top, level.second);
    const AxisFunc::genome_scales scales = AxisFunc::draw_genome_frame(svg, box, axis, top, stat);
    const linear_scale& xs = scales.xs;
    const linear_scale& ys = scales.ys;
    label_layout labels({box.left, box.top, box.right(), box.bottom()});
    draw_qtls(svg, box, trait.qtl_effects, axis, xs, labels, style);
    draw_curve(svg, scan, axis, xs, ys, labels);
    // draw_qtls needs no such test, because an absent effect table has no rows.
    if (trait.peaks_1d.present) draw_peaks(svg, trait.peaks_1d, axis, xs, ys, labels);
    // After the curve, so that the line shows where they cross.
    const std::string critical = "critical " + stat + " " + EffectText::fixed(scan.critical, 2);
    AxisFunc::draw_threshold(svg, box, scan.critical, critical, ys(scan.critical), critical_colour, labels);
    // Each level is a pair of label text and value.
    for (const auto& level : style.levels)
        AxisFunc::draw_threshold(svg, box, level.second, level.first + " " + EffectText::fixed(level.second, 2),
                                 ys(level.second), level_colour, labels);
    AxisFunc::draw_frame(svg, box);
    std::vector<legend_item> legend = {{legend_item::line, curve_colour, stat + " profile"},
                                       {legend_item::dashed, critical_colour, critical},
                                       {legend_item::box, qtl_colour, "QTL and support interval"}};
    // One entry stands for all the levels, as they share a colour.
    if (!style.levels.empty()) legend.push_back({legend_item::dashed, level_colour, "other levels"});
    // The legend moves up with the box, so it stays 36 units above its top edge.
    AxisFunc::draw_legend(svg, box.right(), 76 - shift, legend);
    return svg.finish_picture();
}

std::string render(const trait_result& trait, const genome_axis& axis, const plot_style& style) {
    return draw(trait, axis, style).svg;
}

}  // namespace ProfilePlot

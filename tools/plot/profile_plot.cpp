#include "tools/plot/profile_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tools/plot/effect_text.h"
#include "tools/plot/linear_scale.h"
#include "tools/plot/plot_axes.h"
#include "tools/plot/svg_writer.h"

namespace {

constexpr double width = 1100, height = 520;
const plot_box box = {80, 112, 990, 330};
const char* const curve_colour = "#1f5fa8";
const char* const critical_colour = "#c0392b";
const char* const qtl_colour = "#e67e22";

double finite_max(const std::vector<double>& v)
{
    double m = 0;
    for (double x : v)
        if (std::isfinite(x)) m = std::max(m, x);
    return m;
}

// The profile, one polyline per chromosome (and a new one after a value that
// is not a number).
void draw_curve(svg_writer& svg, const scan_block& scan, const genome_axis& axis, const linear_scale& xs,
                const linear_scale& ys)
{
    svg.open_group({{"class", "profile"}});
    std::vector<double> px, py;
    int chr = -1;
    auto flush = [&]() {
        if (px.size() == 1) {
            svg.element("circle", {{"cx", svg_writer::num(px[0])}, {"cy", svg_writer::num(py[0])}, {"r", "1.5"},
                                   {"fill", curve_colour}});
        } else if (px.size() > 1) {
            svg.polyline(px, py, {{"stroke", curve_colour}, {"stroke-width", "1.6"}, {"stroke-linejoin", "round"}});
        }
        px.clear();
        py.clear();
    };
    for (std::size_t i = 0; i < scan.F.size(); ++i) {
        const int g = scan.interval[i];
        if (axis.chr_of(g) != chr || !std::isfinite(scan.F[i])) flush();
        chr = axis.chr_of(g);
        if (!std::isfinite(scan.F[i])) continue;
        px.push_back(xs(axis.at_interval(g, scan.pos[i])));
        py.push_back(ys(scan.F[i]));
    }
    flush();
    svg.close_group();
}

void draw_critical(svg_writer& svg, double critical, const linear_scale& ys)
{
    const double y = ys(critical);
    svg.open_group({{"class", "critical"}, {"data-value", EffectText::fixed(critical, 2)}});
    svg.line(box.left, y, box.right(), y,
             {{"stroke", critical_colour}, {"stroke-width", "1.5"}, {"stroke-dasharray", "7 4"}});
    svg.text(box.right() - 6, y - 6, "critical F " + EffectText::fixed(critical, 2), AxisFunc::tick_size, "end",
             {{"fill", critical_colour}, {"stroke", "#ffffff"}, {"stroke-width", "3"}, {"paint-order", "stroke"}});
    svg.close_group();
}

void draw_qtls(svg_writer& svg, const effect_table& table, const genome_axis& axis, const linear_scale& xs)
{
    // Labels of QTLs closer than this (pixels) go on a second row.
    constexpr double label_gap = 36;
    double last_x[2] = {-1e9, -1e9};
    svg.open_group({{"class", "qtls"}});
    for (const effect_row& row : table.rows) {
        const locus_head& h = row.loci[0];
        const int c = h.chr - 1;
        const double x = xs(axis.at_chr(c, h.position));
        svg.open_group({{"class", "qtl"},
                        {"data-label", h.label},
                        {"data-chr", std::to_string(h.chr)},
                        {"data-position", EffectText::fixed(h.position, 1)},
                        {"data-lower", EffectText::fixed(h.lower, 1)},
                        {"data-upper", EffectText::fixed(h.upper, 1)}});
        svg.title("QTL " + EffectText::locus(h) + "\n" + EffectText::cells(table, row));
        const double x0 = xs(axis.at_chr(c, h.lower)), x1 = xs(axis.at_chr(c, h.upper));
        svg.rect(x0, box.top, std::max(x1 - x0, 1.0), box.height,
                 {{"class", "qtl-support"}, {"fill", qtl_colour}, {"fill-opacity", "0.22"}});
        svg.line(x, box.top, x, box.bottom(),
                 {{"class", "qtl-position"}, {"stroke", qtl_colour}, {"stroke-width", "1.5"},
                  {"stroke-dasharray", "3 3"}});
        svg.polygon({x - 6, x + 6, x}, {box.top, box.top, box.top + 10}, {{"fill", qtl_colour}});
        const int level = std::fabs(x - last_x[0]) >= label_gap ? 0 : (std::fabs(x - last_x[1]) >= label_gap ? 1 : 0);
        last_x[level] = x;
        svg.text(x, box.top - 6 - 15 * level, h.label, AxisFunc::tick_size, "middle",
                 {{"fill", "#8a4b0f"}, {"font-weight", "bold"}});
        svg.close_group();
    }
    svg.close_group();
}

void draw_peaks(svg_writer& svg, const peak_list& peaks, const genome_axis& axis, const linear_scale& xs,
                const linear_scale& ys)
{
    svg.open_group({{"class", "all-peaks"}});
    for (const effect_row& row : peaks.rows) {
        const locus_head& h = row.loci[0];
        const double F = std::strtod(row.cells[0].c_str(), nullptr);
        svg.element_with_title("circle",
                               {{"cx", svg_writer::num(xs(axis.at_chr(h.chr - 1, h.position)))},
                                {"cy", svg_writer::num(ys(F))}, {"r", "3.5"}, {"fill", "#ffffff"},
                                {"stroke", "#555555"}, {"stroke-width", "1.2"}},
                               "peak " + EffectText::locus(h) + ", F " + row.cells[0]);
    }
    svg.close_group();
}

}  // namespace

namespace ProfilePlot {

std::string render(const trait_result& trait, const genome_axis& axis)
{
    const scan_block& scan = trait.scan;
    const std::string name = "Trait " + std::to_string(trait.number) + " (" + trait.name + ")";
    svg_writer svg(width, height, name + ": F profile of the genome scan");
    const std::size_t nq = trait.qtl_effects.rows.size();
    AxisFunc::draw_title(svg, box.left, name + ": F profile of the genome scan",
                         "Critical F " + EffectText::fixed(scan.critical, 2) + "; " + std::to_string(nq) +
                             (nq == 1 ? " QTL" : " QTLs") + " with support intervals");

    double top = std::max(finite_max(scan.F), scan.critical);
    for (const effect_row& r : trait.peaks_1d.rows) top = std::max(top, std::strtod(r.cells[0].c_str(), nullptr));
    top = linear_scale::nice_top(top * 1.04, 6);
    const linear_scale xs(0, axis.total_length() > 0 ? axis.total_length() : 1, box.left, box.right());
    const linear_scale ys(0, top, box.bottom(), box.top);

    AxisFunc::record_area(svg, box, 0, axis.total_length());
    AxisFunc::draw_genome_x(svg, box, axis, xs, "Chromosome and position (cM)");
    AxisFunc::draw_value_axis(svg, box, ys, top, "F");
    draw_qtls(svg, trait.qtl_effects, axis, xs);
    draw_curve(svg, scan, axis, xs, ys);
    // After the curve, so that its label stays readable where they cross.
    draw_critical(svg, scan.critical, ys);
    if (trait.peaks_1d.present) draw_peaks(svg, trait.peaks_1d, axis, xs, ys);
    AxisFunc::draw_frame(svg, box);
    std::vector<legend_item> legend = {{legend_item::line, curve_colour, "F profile"},
                                       {legend_item::dashed, critical_colour, "critical value"},
                                       {legend_item::box, qtl_colour, "QTL and support interval"}};
    AxisFunc::draw_legend(svg, box.right(), 76, legend);
    return svg.finish();
}

}  // namespace ProfilePlot

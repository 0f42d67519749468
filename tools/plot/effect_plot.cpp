/*
 * Draws two figures about QTL effects as SVG shapes. One shows genotype class means with standard
 * errors, maternal and offspring panels side by side on one value scale; the other shows, row by
 * row, each effect with its value in every environment, read from the text cells of an effect
 * table. Both first scan the data for its range, build a linear scale from it, and then draw grid,
 * marks, frame and legend in that order, since later shapes cover earlier ones. Colours go by
 * environment index throughout, so marks and legend agree.
 */
#include "tools/plot/effect_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tools/plot/effect_text.h"
#include "tools/plot/label_layout.h"
#include "tools/plot/linear_scale.h"

namespace {

const char* const text_colour = "#222222";

std::string trait_name(const trait_result& t) { return "Trait " + std::to_string(t.number) + " (" + t.name + ")"; }

// Grid lines and labelled ticks for values lo .. hi on `scale` (y) along
// the left edge of `box`.
void value_ticks(svg_writer& svg, const plot_box& box, const linear_scale& scale, double lo, double hi, bool labels) {
    // Aims at about six steps over the range; `hi` must be above `lo`, which draw makes sure of.
    const double step = linear_scale::nice_step((hi - lo) / 6);
    // Starts at the first multiple of the step inside the range: lo = 2.3 with a step of 0.5 gives
    // ceil(4.6) * 0.5 = 2.5. The 1e-9 keeps a `lo` that lies on a multiple from being pushed a
    // whole step up by rounding, as when the division gives 3.0000000000000004.
    for (double v : linear_scale::ticks(std::ceil(lo / step - 1e-9) * step, hi, step)) {
        const double y = scale(v);
        svg.line(box.left, y, box.right(), y, {{"stroke", "#e3e5e8"}, {"stroke-width", "1"}});
        svg.line(box.left - 5, y, box.left, y, {{"stroke", "#444444"}});
        if (labels)
            svg.text(box.left - 8, y + 4, linear_scale::label(v, step), AxisFunc::tick_size, "end",
                     {{"fill", text_colour}});
    }
}

// `sides` is indexed by environment, then by class. The class count and the labels come from the
// first environment, so the others must list the same classes in the same order, and
// `environments` needs a name for each entry of `sides`.
void panel(svg_writer& svg, const plot_box& box, const linear_scale& ys,
           const std::vector<std::vector<class_mean>>& sides, const std::vector<std::string>& environments,
           const char* side, const std::string& heading) {
    const std::size_t nc = sides.empty() ? 0 : sides[0].size();
    // The width is shared out equally among the classes, with each class in the middle of its
    // cell; the 1 avoids a division by zero when there are none.
    const double cell = box.width / static_cast<double>(std::max<std::size_t>(nc, 1));
    const std::size_t ne = sides.size();
    svg.open_group({{"class", std::string("effect-panel-") + side}});
    svg.text(box.left + box.width / 2, box.top - 10, heading, AxisFunc::label_size, "middle",
             {{"fill", text_colour}, {"font-weight", "bold"}});
    for (std::size_t k = 0; k < nc; ++k) {
        const double x = box.left + (k + 0.5) * cell;
        svg.text(x, box.bottom() + 20, sides[0][k].label, AxisFunc::label_size, "middle", {{"fill", text_colour}});
        int n = 0;
        // The number under a class is its total over all environments; the count of a single one
        // is in the tooltip of its dot.
        for (const auto& env : sides) n += env[k].n;
        svg.text(x, box.bottom() + 38, "n = " + std::to_string(n), AxisFunc::tick_size, "middle",
                 {{"fill", "#666666"}});
    }
    for (std::size_t e = 0; e < ne; ++e) {
        const char* colour = EffectPlot::line_colour(e);
        // Environments are set side by side around the middle of the cell so that their bars do
        // not overlap. Three of them in a wide cell stand at -10, 0 and 10; one alone stands at 0.
        // With many, the gap shrinks to cell / (ne + 2), so the whole group stays narrower than
        // its cell.
        const double dx = (static_cast<double>(e) - (ne - 1) / 2.0) * std::min(10.0, cell / (ne + 2));
        std::vector<double> xs, yv;
        for (std::size_t k = 0; k < nc; ++k) {
            const class_mean& m = sides[e][k];
            // A class without seeds has no mean. It is left out here, so the line runs straight
            // from its left neighbour to its right one.
            if (m.n == 0) continue;
            xs.push_back(box.left + (k + 0.5) * cell + dx);
            yv.push_back(ys(m.mean));
        }
        // The line is drawn before the bars and dots so that they lie on top of it; a single point
        // needs none.
        if (xs.size() > 1)
            svg.polyline(
                xs, yv,
                {{"class", "effect-line"}, {"stroke", colour}, {"stroke-width", "1.5"}, {"stroke-opacity", "0.7"}});
        for (std::size_t k = 0; k < nc; ++k) {
            const class_mean& m = sides[e][k];
            if (m.n == 0) continue;
            const double x = box.left + (k + 0.5) * cell + dx;
            // Without a positive standard error there is no bar, just the dot.
            if (m.se > 0) {
                svg.line(x, ys(m.mean - m.se), x, ys(m.mean + m.se),
                         {{"class", "effect-bar"}, {"stroke", colour}, {"stroke-width", "1.5"}});
                // Short caps across both ends of the bar, 8 units wide.
                for (double v : {m.mean - m.se, m.mean + m.se})
                    svg.line(x - 4, ys(v), x + 4, ys(v), {{"stroke", colour}, {"stroke-width", "1.5"}});
            }
            // The data attributes and the tooltip carry the numbers to four decimals, as the
            // position of the dot alone does not give them back exactly.
            svg.element_with_title("circle",
                                   {{"class", "effect-mean"},
                                    {"data-side", side},
                                    {"data-class", m.label},
                                    {"data-environment", environments[e]},
                                    {"data-n", std::to_string(m.n)},
                                    {"data-mean", EffectText::fixed(m.mean, 4)},
                                    {"data-se", EffectText::fixed(m.se, 4)},
                                    {"cx", svg_writer::num(x)},
                                    {"cy", svg_writer::num(ys(m.mean))},
                                    {"r", "4"},
                                    {"fill", colour}},
                                   (environments[e].empty() ? "" : "environment " + environments[e] + ", ") + m.label +
                                       ": mean " + EffectText::fixed(m.mean, 4) + ", SE " + EffectText::fixed(m.se, 4) +
                                       ", n " + std::to_string(m.n));
        }
    }
    // Comes after the data so that the frame covers the ends of the grid lines.
    AxisFunc::draw_frame(svg, box);
    svg.close_group();
}

void environment_legend(svg_writer& svg, double right, double y, const std::vector<std::string>& environments) {
    // With fewer than two environments there is nothing to tell apart.
    if (environments.size() < 2) return;
    std::vector<legend_item> items;
    for (std::size_t e = 0; e < environments.size(); ++e)
        items.push_back({legend_item::line, EffectPlot::line_colour(e), "environment " + environments[e]});
    AxisFunc::draw_legend(svg, right, y, items);
}

}  // namespace

namespace EffectPlot {

// The colours repeat after eight: index 8 gives the same one as index 0. The pointer is to static
// text, so callers may keep it.
const char* line_colour(std::size_t k) {
    static const char* const colours[] = {"#1f5fa8", "#d35400", "#1e8449", "#8e44ad",
                                          "#b7950b", "#c0392b", "#17a2b8", "#555555"};
    return colours[k % 8];
}

picture draw(const trait_result& trait, const locus_head& qtl, double marker_pos, const genotype_means& means,
             const plot_style& style) {
    constexpr double width = 900, height = 500;
    // The shift moves the panels and the legend up and shortens the picture by the same amount.
    // The space under the panels therefore stays at 100 units: they end at 400 - shift in a
    // picture of height 500 - shift.
    const double shift = AxisFunc::top_shift(style);
    const plot_box left = {100, 130 - shift, 340, 270};
    const plot_box right = {500, 130 - shift, 340, 270};
    const std::string title = trait_name(trait) + ": QTL " + AxisFunc::locus_name(style, qtl) +
                              ", means by genotype at marker " + means.marker_name;
    svg_writer svg(width, height - shift, title);
    if (style.titles) {
        std::string sub = "QTL at " + EffectText::fixed(qtl.position, 1) + " cM";
        if (qtl.has_range)
            sub += " (support interval " + EffectText::fixed(qtl.lower, 1) + "-" + EffectText::fixed(qtl.upper, 1) +
                   " cM)";
        sub += ", marker at " + EffectText::fixed(marker_pos, 1) + " cM; mean and standard error of the seeds";
        AxisFunc::draw_title(svg, left.left, title, sub);
    }
    // Starts inside out, so that the first class with seeds sets both ends. The range covers the
    // error bars as well as the means, and both panels together, which makes heights comparable
    // between them.
    double lo = 1e300, hi = -1e300;
    for (const auto* side : {&means.maternal, &means.offspring})
        for (const auto& env : *side)
            for (const class_mean& m : env)
                if (m.n > 0) {
                    lo = std::min(lo, m.mean - m.se);
                    hi = std::max(hi, m.mean + m.se);
                }
    // Still inside out means that no class had any seeds; an arbitrary range of 0 to 1 lets the
    // empty axes be drawn.
    if (lo > hi) lo = 0, hi = 1;
    // A flat range would give a step of zero. A single mean of 5 without an error gets 4.5 to 5.5,
    // and 4.42 to 5.58 after the padding.
    if (hi - lo < 1e-9) lo -= 0.5, hi += 0.5;
    const double pad = (hi - lo) * 0.08;
    lo -= pad;
    hi += pad;
    // `lo` goes to the bottom of the box because y grows downwards in SVG.
    const linear_scale ys(lo, hi, left.bottom(), left.top);
    value_ticks(svg, left, ys, lo, hi, true);
    // The right panel gets the grid without numbers, as it shares the scale of the left one.
    value_ticks(svg, right, ys, lo, hi, false);
    svg.text(left.left - 62, left.top + left.height / 2, "Mean of " + trait.name, AxisFunc::label_size, "middle",
             {{"fill", text_colour}}, -90);
    panel(svg, left, ys, means.maternal, means.environments, "maternal", "Maternal genotype");
    panel(svg, right, ys, means.offspring, means.environments, "offspring",
          std::string("Offspring genotype (") + (means.endosperm ? "endosperm" : "embryo") + ")");
    environment_legend(svg, right.right(), 84 - shift, means.environments);
    // Says how many seeds the means do not include, so that the totals under the panels can be
    // reconciled. The second part gets a comma only if the first is there, and with nothing left
    // out no line is drawn.
    std::string note;
    if (means.no_maternal_class > 0)
        note += std::to_string(means.no_maternal_class) + " seeds without a maternal class";
    if (means.no_offspring_class > 0)
        note += (note.empty() ? "" : ", ") + std::to_string(means.no_offspring_class) +
                " without an offspring class (a parent line heterozygous or not genotyped)";
    if (!note.empty())
        svg.text(left.left, left.bottom() + 64, "Left out: " + note + ".", AxisFunc::tick_size, "start",
                 {{"fill", "#444444"}});
    return svg.finish_picture();
}

// Picks the main effects out of one table row by column title, and adds to each its interaction
// with environment 1, 2 and so on. With the titles Am, SE, AmE1, P-Value, AmE2, P-Value and the
// cells 1.2, 0.3, 0.5, 0.01, -0.5, 0.2 the result is main 1.2, se 0.3, levels 1.7 and 0.7, of
// which the first is significant.
std::vector<environment_effect> environment_effects(const effect_table& table, const effect_row& row) {
    std::vector<environment_effect> out;
    // Cells are looked up by the index of their title, so both lists must have the same length;
    // otherwise the row counts as having no effects.
    if (table.titles.size() != row.cells.size()) return out;
    const auto& t = table.titles;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] != "Am" && t[i] != "Ae" && t[i] != "Dm" && t[i] != "De") continue;
        environment_effect e;
        e.name = t[i];
        e.main = std::strtod(row.cells[i].c_str(), nullptr);
        // A standard error belongs to the effect only if its column comes directly after it.
        if (i + 1 < t.size() && t[i + 1] == "SE") {
            e.has_se = true;
            e.se = std::strtod(row.cells[i + 1].c_str(), nullptr);
        }
        // The interaction columns may stand anywhere in the row, but their numbers must run from 1
        // without a gap: the first one not found ends the search.
        for (int level = 1;; ++level) {
            const std::string want = e.name + "E" + std::to_string(level);
            const auto it = std::find(t.begin(), t.end(), want);
            if (it == t.end()) break;
            const std::size_t at = static_cast<std::size_t>(it - t.begin());
            e.levels.push_back(e.main + std::strtod(row.cells[at].c_str(), nullptr));
            // Pushed together with the level, so the two lists stay equally long. Without a
            // P-Value column right after it, the interaction counts as not significant.
            e.significant.push_back(at + 1 < t.size() && t[at + 1] == "P-Value" &&
                                    std::strtod(row.cells[at + 1].c_str(), nullptr) < 0.05);
        }
        // One effect without interaction columns empties the whole result, including effects
        // already collected, so a row is shown in full or not at all.
        if (e.levels.empty()) return {};
        out.push_back(e);
    }
    return out;
}

// Tells whether draw_environments would have at least one row to show; without one, that figure is
// an empty box with axes.
bool has_environment_effects(const trait_result& trait) {
    const effect_table& q = trait.qtl_effects;
    return q.present && std::any_of(q.rows.begin(), q.rows.end(),
                                    [&](const effect_row& r) { return !environment_effects(q, r).empty(); });
}

picture draw_environments(const trait_result& trait, const plot_style& style) {
    const effect_table& table = trait.qtl_effects;
    std::vector<std::vector<environment_effect>> rows;
    std::size_t levels = 0;
    for (const effect_row& r : table.rows) {
        // Rows without usable effects are kept as empty entries, so that `rows[q]` and
        // `table.rows[q]` go on meaning the same QTL.
        rows.push_back(environment_effects(table, r));
        for (const environment_effect& e : rows.back()) levels = std::max(levels, e.levels.size());
    }
    constexpr double row_height = 24, group_gap = 14, width = 900;
    // Each QTL takes 24 units per effect and a gap of 14: one with four effects and one with two
    // need 110 + 62 = 172. The box is made to fit this.
    double rows_height = 0;
    for (const auto& r : rows)
        if (!r.empty()) rows_height += r.size() * row_height + group_gap;
    const double shift = AxisFunc::top_shift(style);
    const plot_box box = {170, 112 - shift, 680, std::max(rows_height, row_height)};
    const std::string title = trait_name(trait) + ": QTL effects in each environment";
    svg_writer svg(width, box.bottom() + 92, title);
    if (style.titles)
        AxisFunc::draw_title(
            svg, 80, title,
            "Dots: main effect plus the environment's interaction; diamond: main effect" +
                std::string(rows.empty() || rows[0].empty() || !rows[0][0].has_se ? "" : " with its SE"));
    // Starting from 0 rather than inside out keeps zero on the axis, so the zero line drawn below
    // always falls inside the box.
    double lo = 0, hi = 0;
    for (const auto& r : rows)
        for (const environment_effect& e : r) {
            lo = std::min({lo, e.main - e.se});
            hi = std::max({hi, e.main + e.se});
            for (double v : e.levels) lo = std::min(lo, v), hi = std::max(hi, v);
        }
    if (hi - lo < 1e-9) lo -= 0.5, hi += 0.5;
    const double pad = (hi - lo) * 0.06;
    const linear_scale xs(lo - pad, hi + pad, box.left, box.right());
    // The padding is part of the axis, so it counts in the span that is divided into about eight
    // steps.
    const double step = linear_scale::nice_step((hi - lo + 2 * pad) / 8);
    for (double v : linear_scale::ticks(std::ceil((lo - pad) / step - 1e-9) * step, hi + pad, step)) {
        svg.line(xs(v), box.top, xs(v), box.bottom(), {{"stroke", "#e3e5e8"}});
        svg.line(xs(v), box.bottom(), xs(v), box.bottom() + 5, {{"stroke", "#444444"}});
        svg.text(xs(v), box.bottom() + 18, linear_scale::label(v, step), AxisFunc::tick_size, "middle",
                 {{"fill", text_colour}});
    }
    svg.line(xs(0), box.top, xs(0), box.bottom(), {{"stroke", "#888888"}, {"stroke-width", "1"}});
    svg.text(box.left + box.width / 2, box.bottom() + 42, "Effect", AxisFunc::label_size, "middle",
             {{"fill", text_colour}});
    // Half a gap above the first group leaves the other half under the last one, as each group
    // adds a full gap after itself.
    double y = box.top + group_gap / 2;
    svg.open_group({{"class", "environment-effects"}});
    for (std::size_t q = 0; q < rows.size(); ++q) {
        if (rows[q].empty()) continue;  // cells that do not line up with the titles
        // The first locus names the row, so a row with effects must have at least one.
        const std::string& label = table.rows[q].loci[0].label;
        const std::string name = AxisFunc::locus_name(style, table.rows[q].loci[0]);
        // Only the first drawn group starts above this limit, at half a gap, so it gets no
        // separator. Testing `y` instead of the index holds even when the rows before it were
        // skipped.
        if (y > box.top + group_gap)
            svg.line(box.left - 150, y - group_gap / 2, box.right(), y - group_gap / 2, {{"stroke", "#cccccc"}});
        svg.text(box.left - 150, y + row_height * 0.5 + 5, "QTL " + name, AxisFunc::label_size, "start",
                 {{"fill", text_colour}, {"font-weight", "bold"}});
        for (const environment_effect& e : rows[q]) {
            const double cy = y + row_height / 2;
            svg.text(box.left - 10, cy + 4, e.name, AxisFunc::label_size, "end", {{"fill", text_colour}});
            // Drawn before the dots, which therefore cover the whisker where they meet.
            if (e.has_se && e.se > 0)
                svg.line(xs(e.main - e.se), cy, xs(e.main + e.se), cy,
                         {{"class", "effect-bar"}, {"stroke", "#111111"}, {"stroke-width", "1.5"}});
            for (std::size_t k = 0; k < e.levels.size(); ++k) {
                // Significance shows in the fill alone; the outline keeps the colour of the
                // environment, so a hollow dot can still be matched with the legend.
                const bool marked = k < e.significant.size() && e.significant[k];
                svg.element("circle", {{"class", "effect-dot"},
                                       {"data-qtl", label},
                                       {"data-qtl-label", name},
                                       {"data-effect", e.name},
                                       {"data-environment", AxisFunc::environment_name(style, k)},
                                       {"data-value", EffectText::fixed(e.levels[k], 4)},
                                       {"cx", svg_writer::num(xs(e.levels[k]))},
                                       {"cy", svg_writer::num(cy)},
                                       {"data-significant", marked ? "true" : "false"},
                                       {"r", "4.5"},
                                       {"fill", marked ? line_colour(k) : "#ffffff"},
                                       {"stroke", line_colour(k)},
                                       {"stroke-width", "1.5"},
                                       {"fill-opacity", "0.85"}});
            }
            // Over the dots, hollow, so that a dot at the main effect shows through.
            const double x = xs(e.main);
            svg.polygon({x, x + 6, x, x - 6}, {cy - 6, cy, cy + 6, cy},
                        {{"class", "effect-main"},
                         {"data-qtl", label},
                         {"data-effect", e.name},
                         {"data-value", EffectText::fixed(e.main, 4)},
                         {"fill", "none"},
                         {"stroke", "#111111"},
                         {"stroke-width", "1.5"}});
            y += row_height;
        }
        y += group_gap;
    }
    svg.close_group();
    AxisFunc::draw_frame(svg, box);
    std::vector<legend_item> items;
    // `levels` is the largest number of environments in any effect, so each dot colour in use has
    // its legend entry.
    for (std::size_t k = 0; k < levels; ++k)
        items.push_back({legend_item::dot, line_colour(k), "environment " + AxisFunc::environment_name(style, k)});
    items.push_back({legend_item::diamond, "#111111", "main effect"});
    AxisFunc::draw_legend(svg, box.right(), 84 - shift, items);
    // What the marks are, also without the title lines.
    const bool with_se = !rows.empty() && !rows[0].empty() && rows[0][0].has_se;
    svg.text(box.left, box.bottom() + 70,
             std::string("Filled dot: interaction significant (p < 0.05); hollow: not.") +
                 (with_se ? " Whiskers: main effect \u00b1 its standard error." : ""),
             AxisFunc::tick_size, "start", {{"class", "note"}, {"fill", "#444444"}});
    return svg.finish_picture();
}

}  // namespace EffectPlot

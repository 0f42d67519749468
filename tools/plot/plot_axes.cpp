/*
 * Draws the parts the plots share as SVG elements: titles, axes, legend, threshold line and frame.
 * For a plot of values over the genome, draw_genome_frame fixes both scales, records the plot
 * area, draws the two axes and returns the scales, so that its caller can place curves in the same
 * coordinates. A position on the genome is the chromosome's offset plus the cM within it, and a
 * linear_scale turns that into pixels. SVG paints in document order, so the order of calls decides
 * what covers what. The functions keep no state of their own between calls.
 */
#include "tools/plot/plot_axes.h"

#include <cmath>

#include "mapping/result_record.h"
#include "tools/plot/effect_text.h"

namespace {

const svg_attrs tick_style = {{"stroke", "#444444"}, {"stroke-width", "1"}};
const svg_attrs text_dark = {{"fill", "#222222"}};

// Smallest distance (pixels) between cM tick labels of one chromosome, and
// between a label and the chromosome's end.
constexpr double min_label_gap = 36;
// A tick label nearer than this to the end would run into the next chromosome's first label.
constexpr double end_gap = 24;

// The room of one entry: 22 for the sample and 6 of gap, the text, then 18 before the next entry.
// A text of 3 characters takes 28 + 0.6 * 12 * 3 + 18 = 67.6. size() counts bytes, so a letter
// outside ASCII counts more than once.
double legend_width(const legend_item& it) {
    return 28 + 0.6 * AxisFunc::tick_size * static_cast<double>(it.text.size()) + 18;
}

// The last chromosome with a place on the axis (its end gets a label).
int last_shown(const genome_axis& axis) {
    // Stays -1 when no chromosome is shown; the drawing loops then skip them all and do not
    // compare with it.
    int last = -1;
    for (int c = 0; c < axis.chr_num(); ++c)
        if (axis.shown(c)) last = c;
    return last;
}

}  // namespace

namespace AxisFunc {

std::string locus_name(const plot_style& style, const locus_head& h) {
    // chr counts from 1 and the names from 0, so chromosome 3 reads entry 2. For chr 0 the cast
    // wraps to a huge number, which is why the name is read after both tests below.
    const std::size_t c = static_cast<std::size_t>(h.chr - 1);
    if (h.chr < 1 || c >= style.chromosome_names.size()) return h.label;
    return qtl_label(style.chromosome_names[c], h.position);
}

// A list that is too short falls back per environment: with two labels, k = 2 gives "3".
std::string environment_name(const plot_style& style, std::size_t k) {
    return k < style.environment_labels.size() ? style.environment_labels[k] : std::to_string(k + 1);
}

std::vector<double> chr_ticks(double length, double px, double& step) {
    // Keeps the divisions below finite when the scale has no extent.
    px = px > 0 ? px : 1;
    step = linear_scale::nice_step(min_label_gap / px);
    // Asks whether the first tick after 0 is far enough from the end to keep its label. At 1.5
    // pixels per cM the steps asked for are 24 and 17.3 cM; if they become 50 and 20, a 40 cM
    // chromosome has (40 - 50) * 1.5 = -15 pixels left with the first and 30 with the second, so
    // it gets 20. When the smaller step gains no label either, the wider one stays.
    if ((length - step) * px < end_gap) {
        const double smaller = linear_scale::nice_step(26 / px);
        if ((length - smaller) * px >= end_gap) step = smaller;
    }
    return linear_scale::ticks(0, length, step);
}

// Both baselines, 28 and 50, lie within title_room (56), the height top_shift takes away when
// there are no titles.
void draw_title(svg_writer& svg, double x, const std::string& title, const std::string& subtitle) {
    svg.text(x, 28, title, title_size, "start", {{"font-weight", "bold"}, {"fill", "#111111"}});
    if (!subtitle.empty()) svg.text(x, 50, subtitle, label_size, "start", {{"fill", "#444444"}});
}

void draw_value_axis(svg_writer& svg, const plot_box& box, const linear_scale& scale, double top,
                     const std::string& label) {
    const double step = linear_scale::nice_step(top / 6);
    svg.open_group({{"class", "value-axis"}});
    for (double v : linear_scale::ticks(0, top, step)) {
        const double y = scale(v);
        // The line at 0 is left out, since it would fall on the bottom edge of the box.
        if (v > 0) svg.line(box.left, y, box.right(), y, {{"stroke", "#e3e5e8"}, {"stroke-width", "1"}});
        svg.line(box.left - 5, y, box.left, y, tick_style);
        svg.text(box.left - 8, y + 4, linear_scale::label(v, step), tick_size, "end", text_dark);
    }
    svg.text(box.left - 52, box.top + box.height / 2, label, label_size, "middle", text_dark, -90);
    svg.close_group();
}

// Works in two passes, all bands and boundaries first and then ticks and labels, so that the band
// of one chromosome does not paint over a tick at the end of the one before.
void draw_genome_x(svg_writer& svg, const plot_box& box, const genome_axis& axis, const linear_scale& scale,
                   const std::string& label, bool bands) {
    const double px = std::fabs(scale.factor());
    const int last = last_shown(axis);
    svg.open_group({{"class", "genome-axis-x"}});
    int nth = 0;
    for (int c = 0; c < axis.chr_num(); ++c) {
        if (!axis.shown(c)) continue;
        const double x0 = scale(axis.chr_offset(c)), x1 = scale(axis.chr_offset(c) + axis.chr_length(c));
        // Counts shown chromosomes, not c: with 1, 3 and 5 shown, 3 gets the band, whereas the
        // parity of c would give none.
        if (bands && nth % 2 == 1) svg.rect(x0, box.top, x1 - x0, box.height, {{"fill", "#f1f3f5"}});
        if (nth > 0) svg.line(x0, box.top, x0, box.bottom(), {{"stroke", "#9aa0a6"}, {"stroke-width", "1"}});
        ++nth;
    }
    for (int c = 0; c < axis.chr_num(); ++c) {
        if (!axis.shown(c)) continue;
        const double off = axis.chr_offset(c), len = axis.chr_length(c);
        for (double m : axis.marker_positions(c))
            svg.line(scale(off + m), box.bottom(), scale(off + m), box.bottom() - 6,
                     {{"stroke", "#777777"}, {"stroke-width", "1"}});
        // chr_ticks overwrites this before the loop body runs; the labels need the step to format
        // their numbers.
        double step = 1;
        for (double v : chr_ticks(len, px, step)) {
            const double x = scale(off + v);
            svg.line(x, box.bottom(), x, box.bottom() + 5, tick_style);
            // On 90 cM at 2 pixels per cM, the tick at 80 is 20 pixels from the end and loses its
            // label, but not its mark. The last chromosome has no neighbour to collide with.
            if (c == last || (len - v) * px >= end_gap)
                svg.text(x, box.bottom() + 18, linear_scale::label(v, step), tick_size, "middle", text_dark);
        }
        svg.text(scale(off + len / 2), box.bottom() + 37, axis.chr_name(c), label_size, "middle",
                 {{"font-weight", "bold"}, {"fill", "#222222"}});
    }
    svg.text(box.left + box.width / 2, box.bottom() + 60, label, label_size, "middle", text_dark);
    svg.close_group();
}

void draw_genome_y(svg_writer& svg, const plot_box& box, const genome_axis& axis, const linear_scale& scale,
                   const std::string& label) {
    // This scale falls as the genome grows, because page y runs downwards. Without fabs, chr_ticks
    // would get a negative px and replace it by 1.
    const double px = std::fabs(scale.factor());
    const int last = last_shown(axis);
    svg.open_group({{"class", "genome-axis-y"}});
    int nth = 0;
    for (int c = 0; c < axis.chr_num(); ++c) {
        if (!axis.shown(c)) continue;
        const double y = scale(axis.chr_offset(c));
        if (nth++ > 0) svg.line(box.left, y, box.right(), y, {{"stroke", "#9aa0a6"}, {"stroke-width", "1"}});
    }
    for (int c = 0; c < axis.chr_num(); ++c) {
        if (!axis.shown(c)) continue;
        const double off = axis.chr_offset(c), len = axis.chr_length(c);
        for (double m : axis.marker_positions(c))
            svg.line(box.left, scale(off + m), box.left + 6, scale(off + m),
                     {{"stroke", "#777777"}, {"stroke-width", "1"}});
        double step = 1;
        for (double v : chr_ticks(len, px, step)) {
            const double y = scale(off + v);
            svg.line(box.left - 5, y, box.left, y, tick_style);
            // Labels stacked vertically need less room than labels side by side, so 24 * 0.75 = 18
            // pixels are enough here.
            if (c == last || (len - v) * px >= end_gap * 0.75)
                svg.text(box.left - 8, y + 4, linear_scale::label(v, step), tick_size, "end", text_dark);
        }
        svg.text(box.left - 44, scale(off + len / 2), axis.chr_name(c), label_size, "middle",
                 {{"font-weight", "bold"}, {"fill", "#222222"}}, -90);
    }
    svg.text(box.left - 68, box.top + box.height / 2, label, label_size, "middle", text_dark, -90);
    svg.close_group();
}

void draw_legend(svg_writer& svg, double right, double y, const std::vector<legend_item>& items) {
    // Text widths are estimated (0.6 em per character), which is enough to
    // keep the entries apart in the usual sans-serif fonts.
    double width = 0;
    // The row ends at `right`, so its full width must be known before the first entry is placed.
    // It does not wrap.
    for (const legend_item& it : items) width += legend_width(it);
    double x = right - width;
    svg.open_group({{"class", "legend"}});
    for (const legend_item& it : items) {
        // Samples are 22 wide and centred 4 above the baseline, hence x + 11 and y - 4. The last
        // branch draws the plain line.
        if (it.kind == legend_item::pair_mark || it.kind == legend_item::qtl_pair_mark)
            draw_pair_sample(svg, x + 11, y - 4, 10, it.colour, it.kind == legend_item::qtl_pair_mark);
        else if (it.kind == legend_item::dot)
            svg.element("circle", {{"cx", svg_writer::num(x + 11)},
                                   {"cy", svg_writer::num(y - 4)},
                                   {"r", "4.5"},
                                   {"fill", it.colour},
                                   {"fill-opacity", "0.85"}});
        else if (it.kind == legend_item::diamond)
            svg.polygon({x + 11, x + 17, x + 11, x + 5}, {y - 10, y - 4, y + 2, y - 4},
                        {{"fill", "none"}, {"stroke", it.colour}, {"stroke-width", "1.5"}});
        else if (it.kind == legend_item::swatch)
            svg.rect(x, y - 10, 22, 12, {{"fill", it.colour}, {"stroke", "#9aa0a6"}});
        else if (it.kind == legend_item::solid)
            svg.rect(x, y - 10, 22, 12, {{"fill", it.colour}});
        else if (it.kind == legend_item::box)
            svg.rect(x, y - 10, 22, 12, {{"fill", it.colour}, {"fill-opacity", "0.35"}, {"stroke", it.colour}});
        else if (it.kind == legend_item::dashed)
            svg.line(x, y - 4, x + 22, y - 4,
                     {{"stroke", it.colour}, {"stroke-width", "2"}, {"stroke-dasharray", "6 4"}});
        else
            svg.line(x, y - 4, x + 22, y - 4, {{"stroke", it.colour}, {"stroke-width", "2"}});
        svg.text(x + 28, y, it.text, tick_size, "start", text_dark);
        // Must be the same width as in the sum above, or the row would not end at `right`.
        x += legend_width(it);
    }
    svg.close_group();
}

// The inner mark reaches 7 pixels from the centre, stroke included, whatever `half` is, so `half`
// must be larger for the box to enclose it.
void draw_pair_sample(svg_writer& svg, double x, double y, double half, const std::string& colour, bool square) {
    svg.rect(x - half, y - half, 2 * half, 2 * half,
             {{"fill", "none"}, {"stroke", "#111111"}, {"stroke-width", "1.3"}, {"stroke-dasharray", "4 3"}});
    if (square)
        svg.rect(x - 6, y - 6, 12, 12, {{"fill", "none"}, {"stroke", colour}, {"stroke-width", "2"}});
    else
        svg.element("circle", {{"cx", svg_writer::num(x)},
                               {"cy", svg_writer::num(y)},
                               {"r", "6"},
                               {"fill", "none"},
                               {"stroke", colour},
                               {"stroke-width", "2"}});
}

void draw_threshold(svg_writer& svg, const plot_box& box, double value, const std::string& text, double y,
                    const char* colour, label_layout& labels) {
    // `value` is just recorded here, with two decimals; the line's place comes from `y`, which the
    // caller must have scaled from the same value.
    svg.open_group({{"class", "critical"}, {"data-value", EffectText::fixed(value, 2)}});
    svg.line(box.left, y, box.right(), y,
             {{"class", "critical-line"}, {"stroke", colour}, {"stroke-width", "1.5"}, {"stroke-dasharray", "7 4"}});
    // Just above or below the line, from the right end leftwards, where the
    // label covers no curve, band, bar or mark; without such a place the
    // legend alone names the value.
    std::vector<label_spot> spots;
    // With a box from 100 to 900, x runs from 894 down to 210 in steps of 12, each with a spot
    // above the line and then one below: 116 spots.
    for (double x = box.right() - 6; x > box.left + 100; x -= 12) {
        spots.push_back({x, y - 6, "end"});
        spots.push_back({x, y + 16, "end"});
    }
    label_spot spot;
    // The white stroke is painted under the letters and keeps them readable across grid lines.
    // `spot` is read only after place has succeeded.
    if (labels.place(text, AxisFunc::tick_size, false, spots, spot))
        svg.text(spot.x, spot.y, text, AxisFunc::tick_size, "end",
                 {{"class", "label"},
                  {"fill", colour},
                  {"stroke", "#ffffff"},
                  {"stroke-width", "3"},
                  {"paint-order", "stroke"}});
    svg.close_group();
}

genome_scales draw_genome_frame(svg_writer& svg, const plot_box& box, const genome_axis& axis, double highest,
                                const std::string& value_label) {
    // Leaves at least 4 % above the highest value: 10 asks for a top from 10.4. A threshold to be
    // drawn inside the box must be counted in `highest`.
    const double top = linear_scale::nice_top(highest * 1.04, 6);
    // An axis without length still needs a scale with some extent.
    const linear_scale xs(0, axis.total_length() > 0 ? axis.total_length() : 1, box.left, box.right());
    const linear_scale ys(0, top, box.bottom(), box.top);
    record_area(svg, box, 0, axis.total_length());
    // The bands go first, so that the grid lines of the value axis lie on top of them.
    draw_genome_x(svg, box, axis, xs, "Chromosome and position (cM)");
    draw_value_axis(svg, box, ys, top, value_label);
    return {xs, ys, top};
}

void draw_frame(svg_writer& svg, const plot_box& box) {
    svg.rect(box.left, box.top, box.width, box.height,
             {{"fill", "none"}, {"stroke", "#333333"}, {"stroke-width", "1"}});
}

void record_area(svg_writer& svg, const plot_box& box, double x_min, double x_max, const genome_axis* y_axis) {
    svg_attrs a = {{"class", "plot-area"},
                   {"fill", "none"},
                   {"stroke", "none"},
                   {"data-x-min", svg_writer::num(x_min)},
                   {"data-x-max", svg_writer::num(x_max)}};
    // A genome axis along y starts at 0 by definition, so only its length has to be passed in.
    if (y_axis) {
        a.push_back({"data-y-min", "0"});
        a.push_back({"data-y-max", svg_writer::num(y_axis->total_length())});
    }
    svg.rect(box.left, box.top, box.width, box.height, a);
}

}  // namespace AxisFunc

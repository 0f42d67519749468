/*
 * Turns one trait's result blocks into heat_spec values, so that the drawing code needs no
 * knowledge of the result format. Both builders work in the same order: texts and critical value,
 * then cells in genome cM, then marks for the pairs. Chromosomes that the axis does not show are
 * left out of cells and marks alike. Scan grid lines are bare positions, so extents first gives
 * them a width, while interval pairs take their cell sizes from the intervals themselves. Nothing
 * is kept between calls.
 */
#include "tools/plot/heat_specs.h"

#include <algorithm>
#include <cmath>

#include "tools/plot/effect_text.h"

namespace {

std::string trait_name(const trait_result& t) { return "Trait " + std::to_string(t.number) + " (" + t.name + ")"; }

// Genome positions of grid lines and the extent each covers: up to the next
// position on the same chromosome when that is close (at most three typical
// steps), else one typical step. The typical step is the median positive gap
// between neighbours on one chromosome (1 cM when there is none).
void extents(const genome_axis& axis, const std::vector<int>& interval, const std::vector<double>& pos,
             std::vector<double>& start, std::vector<double>& end) {
    const std::size_t n = interval.size();
    start.resize(n);
    end.resize(n);
    for (std::size_t i = 0; i < n; ++i) start[i] = axis.at_interval(interval[i], pos[i]);
    std::vector<double> gaps;
    // Only neighbours on one chromosome count, since a jump to the next chromosome or a repeated
    // position would distort the typical step.
    for (std::size_t i = 0; i + 1 < n; ++i)
        if (axis.chr_of(interval[i]) == axis.chr_of(interval[i + 1]) && start[i + 1] - start[i] > 1e-9)
            gaps.push_back(start[i + 1] - start[i]);
    double step = 1;
    if (!gaps.empty()) {
        std::sort(gaps.begin(), gaps.end());
        // With an even number of gaps this is the upper of the middle two. Positions 0, 2, 4 and
        // 20 on one chromosome give gaps 2, 2 and 16, so step is 2; the line at 4 then ends at 6
        // and not at 20, because 16 is more than 3 * 2.
        step = gaps[gaps.size() / 2];
    }
    for (std::size_t i = 0; i < n; ++i) {
        double e = start[i] + step;
        if (i + 1 < n && axis.chr_of(interval[i]) == axis.chr_of(interval[i + 1])) {
            const double d = start[i + 1] - start[i];
            if (d > 1e-9 && d <= 3 * step) e = start[i + 1];
        }
        // A cell never reaches past the end of its chromosome.
        const int c = axis.chr_of(interval[i]);
        end[i] = std::min(e, axis.chr_offset(c) + axis.chr_length(c));
        // A position on the chromosome's end has no width left after the cut, so it gets one step
        // to keep its cell from being empty.
        if (end[i] <= start[i]) end[i] = start[i] + step;
    }
}

}  // namespace

namespace HeatSpec {

heat_spec epistasis(const trait_result& trait, const genome_axis& axis) {
    const grid_block& g = trait.grid;
    heat_spec s;
    s.x_axis = axis;
    s.y_axis = axis;
    s.title = trait_name(trait) + ": F of the two-dimensional scan";
    const std::size_t np = trait.epistasis_effects.rows.size();
    s.subtitle = "Critical F " + EffectText::fixed(g.critical, 2) + "; " + std::to_string(np) +
                 (np == 1 ? " epistatic pair" : " epistatic pairs") +
                 " marked (circle: positions, dashed box: support intervals)";
    s.x_label = "First locus: chromosome and position (cM)";
    s.y_label = "Second locus: chromosome and position (cM)";
    s.mark_legend = "epistatic pair";
    s.square_legend = "pair found among the QTL pairs";
    s.empty_legend = "not scanned";
    s.critical = g.critical;
    std::vector<double> r0, r1, c0, c1;
    // Extents are computed for all grid lines, hidden chromosomes included, so that r0, r1, c0 and
    // c1 keep the same indices as g.F.
    extents(s.x_axis, g.row_interval, g.row_pos, r0, r1);
    extents(s.y_axis, g.col_interval, g.col_pos, c0, c1);
    for (std::size_t r = 0; r < g.F.size(); ++r) {
        if (!axis.shown(axis.chr_of(g.row_interval[r]))) continue;
        // An F of 0 or less fails the comparison, as does NaN, and gives no cell; the background
        // then stays visible there.
        for (std::size_t c = 0; c < g.F[r].size(); ++c)
            if (g.F[r][c] > 0 && axis.shown(axis.chr_of(g.col_interval[c])))
                s.cells.push_back({r0[r], r1[r], c0[c], c1[c], g.F[r][c]});
    }
    std::vector<std::string> outside;
    for (const effect_row& row : trait.epistasis_effects.rows) {
        // Each effect row must hold at least two loci here, as the indices are not checked.
        const locus_head& a = row.loci[0];
        const locus_head& b = row.loci[1];
        // Effect rows count chromosomes from 1 and the axis counts from 0, hence the - 1 here and
        // below. The pair is dropped when either of its loci is hidden.
        if (!axis.shown(a.chr - 1) || !axis.shown(b.chr - 1)) continue;
        heat_mark m;
        m.x = s.x_axis.at_chr(a.chr - 1, a.position);
        m.y = s.y_axis.at_chr(b.chr - 1, b.position);
        m.has_box = true;
        m.x_lo = s.x_axis.at_chr(a.chr - 1, a.lower);
        m.x_hi = s.x_axis.at_chr(a.chr - 1, a.upper);
        m.y_lo = s.y_axis.at_chr(b.chr - 1, b.lower);
        m.y_hi = s.y_axis.at_chr(b.chr - 1, b.upper);
        m.label = a.label + " x " + b.label;
        m.tooltip = "epistatic pair " + EffectText::locus(a) + " and " + EffectText::locus(b) + "\n" +
                    EffectText::cells(trait.epistasis_effects, row);
        m.data = {{"data-label-i", a.label},
                  {"data-position-i", EffectText::fixed(a.position, 1)},
                  {"data-label-j", b.label},
                  {"data-position-j", EffectText::fixed(b.position, 1)}};
        // A pair whose point lies in no scanned cell came from the search
        // among the pairs of QTLs.
        m.square = std::none_of(s.cells.begin(), s.cells.end(), [&](const heat_cell& c) {
            // The tolerance lets a point on a cell's edge count as inside despite rounding. The
            // point is compared with the cells pushed above, so the marks must be built after
            // them.
            return m.x >= c.x0 - 1e-9 && m.x <= c.x1 + 1e-9 && m.y >= c.y0 - 1e-9 && m.y <= c.y1 + 1e-9;
        });
        if (m.square) outside.push_back(m.label);
        s.marks.push_back(m);
    }
    if (!outside.empty()) {
        std::string list;
        // Joins the labels as "A", "A and B" or "A, B and C".
        for (std::size_t k = 0; k < outside.size(); ++k)
            list += (k == 0 ? "" : k + 1 == outside.size() ? " and " : ", ") + outside[k];
        s.note = "Square: " + list + (outside.size() == 1 ? " lies" : " lie") +
                 " outside the scanned area; found by the search among the pairs of QTLs.";
    }
    return s;
}

heat_spec interval_pairs(const trait_result& trait, const genome_axis& axis) {
    const interaction_block& p = trait.interaction;
    const std::vector<int>& iv = trait.selection.intervals;
    heat_spec s;
    s.x_axis = axis;
    s.y_axis = axis;
    s.title = trait_name(trait) + ": F of the marker interval pairs";
    const std::size_t np = p.pair_i.size();
    s.subtitle = "Interaction selection: critical F " + EffectText::fixed(p.critical, 2) + "; " + std::to_string(np) +
                 (np == 1 ? " pair" : " pairs") + " selected (boxed)";
    s.empty_legend = "not tested";
    s.x_label = "First interval: chromosome and position (cM)";
    s.y_label = "Second interval: chromosome and position (cM)";
    s.mark_legend = "selected pair";
    s.critical = p.critical;
    // These helpers take interval numbers as the axis counts them, not places in the candidate
    // list.
    auto lo = [&](int g) { return axis.at_interval(g, 0); };
    auto hi = [&](int g) { return axis.at_interval(g, axis.interval_length(g)); };
    auto shown = [&](int g) { return axis.shown(axis.chr_of(g)); };
    // F is indexed by places in the candidate list, and iv turns a place into an interval number.
    // With iv = {3, 8}, F[0][1] fills the cell of interval 3 by interval 8, so iv must be at least
    // as long as the rows and columns of F.
    for (std::size_t j = 0; j < p.F.size(); ++j)
        for (std::size_t k = 0; k < p.F[j].size(); ++k)
            if (p.F[j][k] > 0 && shown(iv[j]) && shown(iv[k]))
                s.cells.push_back({lo(iv[j]), hi(iv[j]), lo(iv[k]), hi(iv[k]), p.F[j][k]});
    for (std::size_t q = 0; q < np; ++q) {
        // Unlike j and k above, these are interval numbers already and must not be looked up in
        // iv.
        const int a = p.pair_i[q], b = p.pair_j[q];
        if (!shown(a) || !shown(b)) continue;
        heat_mark m;
        m.x = (lo(a) + hi(a)) / 2;
        m.y = (lo(b) + hi(b)) / 2;
        m.has_box = true;
        m.x_lo = lo(a);
        m.x_hi = hi(a);
        m.y_lo = lo(b);
        m.y_hi = hi(b);
        auto name = [&](int g) {
            // Both parts are shown from 1: the interval with index 4 on chromosome 0 reads "1-5".
            // The tooltip and the data attributes carry the unshifted interval number as well.
            return std::to_string(axis.chr_of(g) + 1) + "-" + std::to_string(axis.interval_on_chr(g) + 1);
        };
        m.label = name(a) + " x " + name(b);
        m.tooltip = "selected pair of intervals " + std::to_string(a) + " (" + name(a) + ") and " + std::to_string(b) +
                    " (" + name(b) + ")";
        m.data = {{"data-interval-i", std::to_string(a)}, {"data-interval-j", std::to_string(b)}};
        s.marks.push_back(m);
    }
    return s;
}

}  // namespace HeatSpec

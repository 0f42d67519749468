/*
 * Compares the intervals, positions and effect-table loci of each trait with the map's axis and
 * throws a std::string at the first one that does not fit. The checker notes the current trait and
 * block before each group of checks, so that the message can say where the value stood. Scan
 * blocks give global interval numbers with offsets from the left marker, effect tables a
 * chromosome, an interval on it and a position from the chromosome's start; hence the two separate
 * paths.
 */
#include "tools/plot/map_check.h"

#include <cstdio>

#include "mapping/result_blocks.h"

namespace {

// Positions in the result file are rounded to 1 or 2 decimals.
constexpr double rounding = 0.051;

// Keeps references to the caller's result, axis and map name, so it must not outlive them.
class checker {
public:
    checker(const result_file& r, const genome_axis& a, const std::string& map_name)
        : result_(r), axis_(a), map_name_(map_name) {}

    void trait(const trait_result& t) {
        trait_ = t.number;
        block_ = ResultBlocks::selected_interval;
        for (int g : t.selection.intervals) interval(g);
        for (int g : t.selection.selected) interval(g);
        block_ = ResultBlocks::plot_interval_interaction;
        for (int g : t.interaction.pair_i) interval(g);
        for (int g : t.interaction.pair_j) interval(g);
        block_ = ResultBlocks::plot_qtl;
        // The loop runs over the interval list, so the position list must be at least as long.
        for (std::size_t i = 0; i < t.scan.interval.size(); ++i) position(t.scan.interval[i], t.scan.pos[i]);
        block_ = ResultBlocks::plot_epistasis;
        for (std::size_t i = 0; i < t.grid.row_interval.size(); ++i)
            position(t.grid.row_interval[i], t.grid.row_pos[i]);
        for (std::size_t i = 0; i < t.grid.col_interval.size(); ++i)
            position(t.grid.col_interval[i], t.grid.col_pos[i]);
        rows(ResultBlocks::all_peaks_1d, t.peaks_1d.rows);
        rows(ResultBlocks::all_peaks_2d, t.peaks_2d.rows);
        rows(ResultBlocks::qtl_effect, t.qtl_effects.rows);
        rows(ResultBlocks::epistasis_effect, t.epistasis_effects.rows);
    }

private:
    [[noreturn]] void fail(const std::string& reason) const {
        throw "The result file \"" + result_.file_name + "\" does not fit the map file \"" + map_name_ + "\": trait " +
            std::to_string(trait_) + ", " + block_ + ": " + reason + ".";
    }

    static std::string cm(double v) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.2f", v);
        return buf;
    }

    void interval(int g) const {
        if (!axis_.has_interval(g))
            fail("interval " + std::to_string(g) + " is not a marker interval of the map (" +
                 std::to_string(axis_.total_markers()) + " markers on " + std::to_string(axis_.chr_num()) +
                 " chromosomes)");
    }

    void position(int g, double x) const {
        interval(g);
        // The slack is just over half a unit of the first decimal: in an interval of 12.35 cM a
        // position written as 12.4 passes, because the limit is 12.401.
        if (x < -rounding || x > axis_.interval_length(g) + rounding)
            fail("position " + cm(x) + " cM lies outside interval " + std::to_string(g) + " (" +
                 cm(axis_.interval_length(g)) + " cM long)");
    }

    void rows(const char* block, const std::vector<effect_row>& list) {
        block_ = block;
        for (const effect_row& row : list)
            for (const locus_head& h : row.loci) locus(h, row.line);
    }

    void locus(const locus_head& h, int line) const {
        const std::string where = " (line " + std::to_string(line) + ")";
        // Must come first: the marker lookups below rely on a valid chromosome and interval.
        if (!axis_.has_locus(h.chr, h.interval_on_chr)) fail("the map has no interval " + h.label + where);
        const int c = h.chr - 1;
        const std::vector<double>& m = axis_.marker_positions(c);
        // Interval numbers count from 1 and markers from 0, so interval 4 lies between m[3] and
        // m[4].
        const double lo = m[h.interval_on_chr - 1], hi = m[h.interval_on_chr];
        if (h.position < lo - rounding || h.position > hi + rounding)
            fail("position " + cm(h.position) + " cM of " + h.label + " lies outside that interval (" + cm(lo) +
                 " to " + cm(hi) + " cM)" + where);
        // A support interval may reach beyond the marker interval of its locus, so its ends are
        // held against the whole chromosome.
        if (h.has_range &&
            (h.lower < -rounding || h.upper > axis_.chr_length(c) + rounding || h.lower > h.upper + rounding))
            fail("support interval " + cm(h.lower) + "-" + cm(h.upper) + " cM of " + h.label +
                 " does not fit its chromosome (" + cm(axis_.chr_length(c)) + " cM long)" + where);
    }

    const result_file& result_;
    const genome_axis& axis_;
    const std::string& map_name_;
    int trait_ = 0;
    std::string block_;
};

}  // namespace

namespace MapCheck {

void check_against_map(const result_file& result, const genome_axis& axis, const std::string& map_name) {
    checker c(result, axis, map_name);
    for (const trait_result& t : result.traits) c.trait(t);
}

}  // namespace MapCheck

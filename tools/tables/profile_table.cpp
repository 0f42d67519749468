/*
 * Writes the F profile of each trait's scan, one row per scan position, ordered by interval and
 * then by position within it. Traits without a scan block add no rows.
 */
#include <algorithm>
#include <numeric>

#include "tools/tables/tables.h"

namespace Tables {

// The scan block writes positions as cM from the interval's left marker and
// F values with 2 decimals.
tsv_table profile(const table_input& in) {
    tsv_table out({"trait", "trait_name", "chromosome", "interval", "left_marker", "right_marker", "interval_position",
                   "position", "genome_position", "F", "critical_F"});
    for (const trait_result& t : in.result.traits) {
        const scan_block& s = t.scan;
        if (!s.present) continue;
        std::vector<std::size_t> order(s.interval.size());
        std::iota(order.begin(), order.end(), 0);
        // Indices are sorted instead of values because interval, pos and F are parallel arrays
        // that must stay matched.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return s.interval[a] != s.interval[b] ? s.interval[a] < s.interval[b] : s.pos[a] < s.pos[b];
        });
        for (std::size_t i : order) {
            const int g = s.interval[i];
            const int c = in.axis.chr_of(g);
            // The position on the chromosome is the left marker's plus the offset in the interval:
            // a marker at 20 and an offset of 5 give 25.
            const double left = in.axis.marker_positions(c)[in.axis.interval_on_chr(g)];
            const auto flanks = TableInput::flanks_of(in, g);
            out.add({std::to_string(t.number), t.name, in.axis.chr_name(c), std::to_string(g), flanks.first,
                     flanks.second, Tsv::fixed(s.pos[i], 2), Tsv::derived(left + s.pos[i]),
                     Tsv::derived(in.axis.at_interval(g, s.pos[i])), Tsv::fixed(s.F[i], 2), Tsv::fixed(s.critical, 2)});
        }
    }
    return out;
}

}  // namespace Tables

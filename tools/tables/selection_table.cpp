/*
 * Writes the selection step of each trait as two tables, one row per candidate interval and one
 * per pair of candidates. Traits whose block is absent are skipped. Both tables name intervals
 * through interval_cells, which relies on the map and the marker names, so interval numbers must
 * be valid there. The pair table takes its candidates from the trait's selection block, whose
 * order also indexes the interaction matrix.
 */
#include <algorithm>

#include "tools/tables/tables.h"

namespace Tables {

namespace {

// The chromosome, interval number and markers of the valid interval g.
std::vector<std::string> interval_cells(const table_input& in, int g) {
    const auto flanks = TableInput::flanks_of(in, g);
    return {in.axis.chr_name(in.axis.chr_of(g)), std::to_string(g), flanks.first, flanks.second};
}

bool contains(const std::vector<int>& v, int g) { return std::find(v.begin(), v.end(), g) != v.end(); }

}  // namespace

// The selection block lists its candidates in map order, F with 2 decimals.
tsv_table selection(const table_input& in) {
    tsv_table out(
        {"trait", "trait_name", "chromosome", "interval", "left_marker", "right_marker", "F", "critical_F", "chosen"});
    for (const trait_result& t : in.result.traits) {
        const selection_block& s = t.selection;
        if (!s.present) continue;
        // Indices are sorted instead of the intervals, so each F stays with its candidate:
        // intervals 12, 3, 7 give the order 1, 2, 0.
        std::vector<std::size_t> order(s.intervals.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return s.intervals[a] < s.intervals[b]; });
        for (std::size_t i : order) {
            std::vector<std::string> row = {std::to_string(t.number), t.name};
            const std::vector<std::string> iv = interval_cells(in, s.intervals[i]);
            row.insert(row.end(), iv.begin(), iv.end());
            row.push_back(Tsv::fixed(s.F[i], 2));
            row.push_back(Tsv::fixed(s.critical, 2));
            // The selected list holds interval numbers, not positions in the candidate list.
            row.push_back(contains(s.selected, s.intervals[i]) ? "TRUE" : "FALSE");
            out.add(std::move(row));
        }
    }
    return out;
}

// One row per pair of distinct candidates (the upper triangle of the block's
// matrix; the block writes 0 below and on the diagonal).
tsv_table pair_selection(const table_input& in) {
    std::vector<std::string> header = {"trait", "trait_name"};
    // All columns of the first locus precede those of the second, matching the order in which the
    // rows are filled.
    for (const char* s : {"_i", "_j"})
        for (const char* n : {"chromosome", "interval", "left_marker", "right_marker"})
            header.push_back(std::string(n) + s);
    for (const char* n : {"F", "critical_F", "chosen"}) header.push_back(n);
    tsv_table out(header);
    for (const trait_result& t : in.result.traits) {
        const interaction_block& b = t.interaction;
        if (!b.present) continue;
        const std::vector<int>& g = t.selection.intervals;
        for (std::size_t r = 0; r < g.size(); ++r) {
            // Starting past r gives each pair once, so 4 candidates make 6 rows. The block's order
            // is kept, because turning a pair round would read the zeros below the diagonal.
            for (std::size_t c = r + 1; c < g.size(); ++c) {
                bool chosen = false;
                // A chosen pair may be listed with its loci in either order, so both are tried.
                for (std::size_t k = 0; k < b.pair_i.size(); ++k)
                    chosen = chosen || (b.pair_i[k] == g[r] && b.pair_j[k] == g[c]) ||
                             (b.pair_i[k] == g[c] && b.pair_j[k] == g[r]);
                std::vector<std::string> row = {std::to_string(t.number), t.name};
                for (int x : {g[r], g[c]}) {
                    const std::vector<std::string> iv = interval_cells(in, x);
                    row.insert(row.end(), iv.begin(), iv.end());
                }
                // F is indexed by positions in the candidate list, not by interval numbers.
                row.push_back(Tsv::fixed(b.F[r][c], 2));
                row.push_back(Tsv::fixed(b.critical, 2));
                row.push_back(chosen ? "TRUE" : "FALSE");
                out.add(std::move(row));
            }
        }
    }
    return out;
}

}  // namespace Tables

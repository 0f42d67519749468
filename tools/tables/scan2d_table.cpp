#include <algorithm>
#include <numeric>

#include "tools/tables/tables.h"

namespace Tables {

namespace {

// Indices of the grid's rows (or columns) in genome order.
std::vector<std::size_t> genome_order(const std::vector<int>& g, const std::vector<double>& x) {
    std::vector<std::size_t> order(g.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return g[a] != g[b] ? g[a] < g[b] : x[a] < x[b]; });
    return order;
}

}  // namespace

// The 2D block writes every number with 4 decimals; its grid rows and columns
// are scan positions in map order, and a cell that was not tested holds 0.
tsv_table scan2d(const table_input& in) {
    std::vector<std::string> header = {"trait", "trait_name"};
    for (const char* s : {"_i", "_j"})
        for (const char* n : {"chromosome", "interval", "interval_position", "position", "genome_position"})
            header.push_back(std::string(n) + s);
    for (const char* n : {"F", "critical_F"}) header.push_back(n);
    tsv_table out(header);
    const auto locus = [&](std::vector<std::string>& row, int g, double x) {
        const int c = in.axis.chr_of(g);
        const double left = in.axis.marker_positions(c)[in.axis.interval_on_chr(g)];
        row.insert(row.end(), {in.axis.chr_name(c), std::to_string(g), Tsv::fixed(x, 4), Tsv::derived(left + x),
                               Tsv::derived(in.axis.at_interval(g, x))});
    };
    for (const trait_result& t : in.result.traits) {
        const grid_block& b = t.grid;
        if (!b.present) continue;
        for (std::size_t r : genome_order(b.row_interval, b.row_pos)) {
            for (std::size_t c : genome_order(b.col_interval, b.col_pos)) {
                std::vector<std::string> row = {std::to_string(t.number), t.name};
                locus(row, b.row_interval[r], b.row_pos[r]);
                locus(row, b.col_interval[c], b.col_pos[c]);
                row.push_back(Tsv::fixed(b.F[r][c], 4));
                row.push_back(Tsv::fixed(b.critical, 4));
                out.add(std::move(row));
            }
        }
    }
    return out;
}

}  // namespace Tables

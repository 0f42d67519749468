// The permutation pair scan with shared marker-pair products.
//
// The interaction columns of the interval pair (g1, g2) are the products of
// the marker pairs (g1 - 1, g2 - 1) and (g1, g2), and the second is also the
// left marker pair of (g1 + 1, g2 + 1). Their products with the thousand and
// one responses are nearly all of the arithmetic of a pair test, so they are
// formed once per marker pair, a block of pairs at a time: a block is a strip
// of consecutive rows on one chromosome by a run of columns. Its marker
// pairs are taken one row of them (one first marker) at a time: the row's
// columns go through one cache-blocked product with the responses, and then
// every interval pair of the row of the block between this marker-pair row
// and the one before takes its two marker pairs' products and finishes its F
// values (cross products of its own columns, generalized inverse,
// reductions). So a worker holds the products of two marker-pair rows only,
// whatever the length of the strip. Every number is the same running sum as
// the pair-by-pair test forms, so the F values are the same bits, whatever
// the blocks and the thread count.
#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "models/candidate_scan.h"
#include "models/dot_blocks.h"
#include "numeric/progress.h"
#include "selection/mk_slct_i.h"

namespace {

// Rows per strip and columns per block: about (strip + 1) x (block + 1)
// marker pairs serve 2 x strip x block interval-pair halves (0.52 of the
// products on long chromosomes, 0.55 on chromosomes of 20 intervals, where
// the strips are whole chromosomes), and a map of 200 intervals still gives
// about thirty blocks to share among the threads.
constexpr int strip_rows = 64;
constexpr int block_columns = 48;

// Rows j0 .. j1-1 (consecutive intervals of one chromosome) by columns
// k0 .. k1-1; only the cells with k > j are pairs.
struct pair_block {
    int j0, j1, k0, k1;
};

// The marker pairs of one first marker that the block's pairs use.
struct marker_row {
    std::vector<int> pair_of;  // second marker (index in b_markers) -> marker pair number in the row, or -1
    Vec columns;               // marker-pair columns, one after another, n values each
    std::vector<double*> column_ptr;
    Vec products;  // marker-pair column c (as in `columns`), response t at c * ny + t
};

// Scratch of one worker, grown by its first blocks and then reused.
struct block_buffers : scan_worker {
    std::vector<int> b_markers;          // the block's second markers, ascending
    std::vector<int> left_of, right_of;  // per column: index of its left / right marker in b_markers
    std::array<marker_row, 2> rows;      // marker-pair row ai in rows[ai % 2]
    std::vector<std::ptrdiff_t> offsets;
    Vec scratch;                               // of block_dots
    Mat a_columns;                             // maternal, offspring column of the row's first marker
    Mat b_columns;                             // the same of every second marker, b_markers order
    std::vector<const double*> pair_cols;      // the interval pair's columns
    std::vector<const double*> pair_products;  // and their products with the responses
};

}  // namespace

scan_family mk_slct_I::scan_pairs_shared(int t, const Hend3_MT& h, pair_f_table& F) {
    const int N = interval_num;
    const int P = opts.thresholds.permutations();
    const int ny = h.trait_num();
    const int n = h.n();
    const int levels = pair_levels(t);
    const int width = 4 * levels;  // columns of one marker pair
    const int pair_width = 2 * width;
    const column_crossing cross = crossing(t);

    CrossFunc::packed_responses responses;
    CrossFunc::pack_responses(h.responses().data(), ny, n, responses);

    std::vector<pair_block> blocks;
    for (int j0 = 0; j0 + 1 < N;) {
        int j1 = j0 + 1;
        while (j1 < N - 1 && j1 - j0 < strip_rows && intervals[j1] == intervals[j1 - 1] + 1) ++j1;
        for (int k0 = j0 + 1; k0 < N; k0 += block_columns)
            blocks.push_back({j0, j1, k0, std::min(N, k0 + block_columns)});
        j0 = j1;
    }

    // Every block is a candidate of its own: its cells of F are its own.
    candidate_scan<block_buffers, scan_slot> scan;
    const auto test = [&](int index, block_buffers& b, scan_slot& slot) {
        const pair_block& blk = blocks[static_cast<std::size_t>(index)];
        // First markers: the left marker of row j0 to the right marker of row j1 - 1.
        const int a0 = intervals[blk.j0] - 1;
        const int na = blk.j1 - blk.j0 + 1;
        // Second markers: the left and right markers of every column.
        b.b_markers.clear();
        b.left_of.resize(static_cast<std::size_t>(blk.k1 - blk.k0));
        b.right_of.resize(b.left_of.size());
        for (int k = blk.k0; k < blk.k1; ++k) {
            const int left = intervals[k] - 1, right = intervals[k];
            if (b.b_markers.empty() || b.b_markers.back() != left) b.b_markers.push_back(left);
            b.left_of[static_cast<std::size_t>(k - blk.k0)] = static_cast<int>(b.b_markers.size()) - 1;
            b.b_markers.push_back(right);
            b.right_of[static_cast<std::size_t>(k - blk.k0)] = static_cast<int>(b.b_markers.size()) - 1;
        }
        const int nb = static_cast<int>(b.b_markers.size());
        // Every marker's columns once per block: a marker pair takes its
        // factors from them.
        b.b_columns.resize(static_cast<std::size_t>(2 * nb));
        for (int bi = 0; bi < nb; ++bi)
            marker_columns(t, b.b_markers[static_cast<std::size_t>(bi)], true,
                           b.b_columns[2 * static_cast<std::size_t>(bi)],
                           b.b_columns[2 * static_cast<std::size_t>(bi) + 1]);
        b.a_columns.resize(2);
        b.pair_cols.resize(static_cast<std::size_t>(pair_width));
        b.pair_products.resize(static_cast<std::size_t>(pair_width));
        // Marker-pair row ai (first marker a0 + ai) serves interval-pair row
        // j0 + ai on the left (side 0) and row j0 + ai - 1 on the right.
        for (int ai = 0; ai < na; ++ai) {
            marker_row& row = b.rows[static_cast<std::size_t>(ai % 2)];
            row.pair_of.assign(static_cast<std::size_t>(nb), -1);
            int pairs = 0;
            const auto mark = [&](int bi) {
                int& q = row.pair_of[static_cast<std::size_t>(bi)];
                if (q < 0) q = pairs++;
            };
            const int j_left = blk.j0 + ai, j_right = blk.j0 + ai - 1;
            if (j_left < blk.j1)
                for (int k = std::max(blk.k0, j_left + 1); k < blk.k1; ++k)
                    mark(b.left_of[static_cast<std::size_t>(k - blk.k0)]);
            if (ai > 0)
                for (int k = std::max(blk.k0, j_right + 1); k < blk.k1; ++k)
                    mark(b.right_of[static_cast<std::size_t>(k - blk.k0)]);
            if (pairs > 0) {
                // The row's marker-pair columns, then their products with every response.
                const std::size_t ncols = static_cast<std::size_t>(pairs) * width;
                if (row.columns.size() < ncols * n) row.columns.resize(ncols * n);
                row.column_ptr.resize(ncols);
                if (b.offsets.size() < ncols) b.offsets.resize(ncols);
                for (std::size_t c = 0; c < ncols; ++c) {
                    row.column_ptr[c] = row.columns.data() + c * n;
                    b.offsets[c] = static_cast<std::ptrdiff_t>(c) * ny;
                }
                marker_columns(t, a0 + ai, true, b.a_columns[0], b.a_columns[1]);
                for (int bi = 0; bi < nb; ++bi) {
                    const int q = row.pair_of[static_cast<std::size_t>(bi)];
                    if (q < 0) continue;
                    marker_pair_columns(cross, b.a_columns.data(),
                                        b.b_columns.data() + 2 * static_cast<std::size_t>(bi),
                                        row.column_ptr.data() + static_cast<std::size_t>(q) * width);
                }
                if (row.products.size() < ncols * ny) row.products.resize(ncols * ny);
                CrossFunc::block_dots(responses, row.column_ptr.data(), static_cast<int>(ncols), row.products.data(), 1,
                                      b.offsets.data(), b.scratch);
            }
            if (ai == 0) continue;
            // Interval-pair row j from its two marker pairs: column
            // (2 kind + side) * levels + level of the pair is column
            // kind * levels + level of its left (side 0, row ai - 1) or
            // right (side 1, row ai) marker pair.
            const int j = j_right;
            const marker_row* side_row[2] = {&b.rows[static_cast<std::size_t>((ai - 1) % 2)], &row};
            for (int k = std::max(blk.k0, j + 1); k < blk.k1; ++k) {
                const std::size_t kc = static_cast<std::size_t>(k - blk.k0);
                const int q[2] = {side_row[0]->pair_of[static_cast<std::size_t>(b.left_of[kc])],
                                  side_row[1]->pair_of[static_cast<std::size_t>(b.right_of[kc])]};
                for (int c = 0; c < pair_width; ++c) {
                    const int kind = c / (2 * levels), side = (c / levels) % 2, level = c % levels;
                    const std::size_t from = static_cast<std::size_t>(q[side]) * width + kind * levels + level;
                    b.pair_cols[static_cast<std::size_t>(c)] = side_row[side]->column_ptr[from];
                    b.pair_products[static_cast<std::size_t>(c)] = side_row[side]->products.data() + from * ny;
                }
                Hend3_result res;
                h.FValues_given(b.pair_cols.data(), pair_width, b.pair_products.data(), 1, b.F, b.ws, &res);
                F.at(j, k) = b.F[0];
                count_test(res, b, slot);
            }
        }
        if (progress) {
            long tested = 0;
            for (int j = blk.j0; j < blk.j1; ++j) tested += std::max(0, blk.k1 - std::max(blk.k0, j + 1));
            progress->advance(tested);
        }
    };
    // The last block ends with the pair (N - 2, N - 1), whose degrees of
    // freedom the family takes.
    return scan.run(static_cast<int>(blocks.size()), P, test, [](int, const scan_slot&) {});
}

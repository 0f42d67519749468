#include "models/dot_blocks.h"

#include <algorithm>

#include "models/vector_lanes.h"

// Every product is rounded before it is added: the AVX-512 target has fused
// multiply-add, which would round the two at once.
#if defined(__clang__)
#pragma clang fp contract(off)
#else
#pragma GCC optimize("fp-contract=off")
#endif

namespace CrossFunc {

namespace {

using namespace lanes_detail;

// Register block: R responses by a panel of 2 vectors of columns; 2 R
// accumulators plus the two column vectors, the broadcast response value
// and one product fill the 16 vector registers.
constexpr int R = 6;
// Observations per block: a column panel of that many observations stays in
// the first-level cache while it meets every response group of a block.
constexpr int max_block_obs = 384;
// Response groups per block: R x max_block_obs x groups doubles stay in the
// second-level cache while every column panel passes over them.
constexpr int block_groups = 16;

// acc[r][h] lane j is the running sum of response r with column W h + j of
// the panel over observations 0 .. kn-1 of the block, continued from the
// sums in `tile` (R x 2W, row-major) when Continue is set and started at 0
// otherwise; the sums are left in `tile`.
template <class V, bool Continue>
__attribute__((always_inline)) inline void micro(const double* yg, const double* xp, int kn, double* tile) {
    constexpr int W = lanes<V>::W;
    V acc[R][2];
#pragma GCC unroll 8
    for (int r = 0; r < R; ++r) {
        if (Continue) {
            load(acc[r][0], tile + r * 2 * W);
            load(acc[r][1], tile + r * 2 * W + W);
        } else {
            acc[r][0] = V{};
            acc[r][1] = V{};
        }
    }
    for (int i = 0; i < kn; ++i, xp += 2 * W, yg += R) {
        V x0, x1;
        load(x0, xp);
        load(x1, xp + W);
#pragma GCC unroll 8
        for (int r = 0; r < R; ++r) {
            const V b = yg[r] - V{};  // every lane y_r[i] (y - 0 is y exactly)
            acc[r][0] += b * x0;
            acc[r][1] += b * x1;
        }
    }
#pragma GCC unroll 8
    for (int r = 0; r < R; ++r) {
        store(tile + r * 2 * W, acc[r][0]);
        store(tile + r * 2 * W + W, acc[r][1]);
    }
}

// One column panel against response groups g0 .. g1-1 of one observation
// block.
struct panel_job {
    const packed_responses* Y;
    const double* xp;  // the panel: entry i*PW + j is column j at observation k0 + i
    int k0, kn;        // the observation block
    bool first;        // the block starts the sums
    int g0, g1;        // response groups
    int ncols;         // real columns of the panel
    const std::ptrdiff_t* off;
    double* out;
    std::ptrdiff_t row_stride;
};

template <class V>
__attribute__((always_inline)) inline void panel_pass(const panel_job& job) {
    constexpr int PW = 2 * lanes<V>::W;
    const int n = job.Y->n;
    for (int g = job.g0; g < job.g1; ++g) {
        const double* yg = job.Y->data.data() + (static_cast<std::size_t>(g) * n + job.k0) * R;
        const int nrows = std::min(R, job.Y->rows - g * R);
        double* base = job.out + static_cast<std::ptrdiff_t>(g) * R * job.row_stride;
        alignas(64) double tile[R * PW];
        if (job.first) {
            micro<V, false>(yg, job.xp, job.kn, tile);
        } else {
            // Continue the stored sums (padding rows and columns from 0).
            for (int r = 0; r < R; ++r)
                for (int j = 0; j < PW; ++j)
                    tile[r * PW + j] = (r < nrows && j < job.ncols) ? base[r * job.row_stride + job.off[j]] : 0.0;
            micro<V, true>(yg, job.xp, job.kn, tile);
        }
        for (int r = 0; r < nrows; ++r)
            for (int j = 0; j < job.ncols; ++j) base[r * job.row_stride + job.off[j]] = tile[r * PW + j];
    }
}

__attribute__((target("avx512f"))) void pass_avx512(const panel_job& job) { panel_pass<v8d>(job); }
__attribute__((target("avx2"))) void pass_avx2(const panel_job& job) { panel_pass<v4d>(job); }
void pass_base(const panel_job& job) { panel_pass<v2d>(job); }

// The loop nest of block_dots for panels of PW columns, each panel against
// a block of responses computed by `pass`.
void run_blocks(const packed_responses& Y, const double* const* x, int c, double* out, std::ptrdiff_t row_stride,
                const std::ptrdiff_t* col_offset, Vec& scratch, int PW, void (*pass)(const panel_job&)) {
    const int n = Y.n;
    const int rows = Y.rows;
    if (rows <= 0 || c <= 0) return;
    const int groups = (rows + R - 1) / R;
    const int panels = (c + PW - 1) / PW;
    // Observation blocks of equal size, none above max_block_obs.
    const int nblocks = n > 0 ? (n + max_block_obs - 1) / max_block_obs : 1;
    const int block_obs = n > 0 ? (n + nblocks - 1) / nblocks : 0;
    const std::size_t panel_size = static_cast<std::size_t>(block_obs) * PW;
    if (scratch.size() < panel_size * panels) scratch.resize(panel_size * panels);
    for (int k0 = 0, b = 0; b < nblocks; k0 += block_obs, ++b) {
        const int kn = std::min(block_obs, n - k0);
        // Column panels of this block: entry i*PW + j of panel p is x[p*PW + j][k0 + i].
        for (int p = 0; p < panels; ++p) {
            double* dst = scratch.data() + panel_size * p;
            for (int j = 0; j < PW; ++j) {
                const int col = p * PW + j;
                const double* src = col < c ? x[col] + k0 : nullptr;
                for (int i = 0; i < kn; ++i) dst[i * PW + j] = src != nullptr ? src[i] : 0.0;
            }
        }
        for (int g0 = 0; g0 < groups; g0 += block_groups) {
            panel_job job{&Y, nullptr, k0,  kn,        b == 0, g0, std::min(groups, g0 + block_groups),
                          0,  nullptr, out, row_stride};
            for (int p = 0; p < panels; ++p) {
                job.xp = scratch.data() + panel_size * p;
                job.ncols = std::min(PW, c - p * PW);
                job.off = col_offset + p * PW;
                pass(job);
            }
        }
    }
}

}  // namespace

int block_rows() { return R; }

void pack_responses(const double* const* y, int rows, int n, packed_responses& out) {
    const int groups = rows > 0 ? (rows + R - 1) / R : 0;
    out.rows = rows > 0 ? rows : 0;
    out.n = n > 0 ? n : 0;
    out.data.assign(static_cast<std::size_t>(groups) * R * out.n, 0.0);
    for (int r = 0; r < out.rows; ++r) {
        double* dst = out.data.data() + static_cast<std::size_t>(r / R) * R * out.n + r % R;
        for (int i = 0; i < out.n; ++i) dst[static_cast<std::size_t>(i) * R] = y[r][i];
    }
}

void block_dots_base(const packed_responses& Y, const double* const* x, int c, double* out, std::ptrdiff_t row_stride,
                     const std::ptrdiff_t* col_offset, Vec& scratch) {
    run_blocks(Y, x, c, out, row_stride, col_offset, scratch, 4, pass_base);
}

void block_dots_avx2(const packed_responses& Y, const double* const* x, int c, double* out, std::ptrdiff_t row_stride,
                     const std::ptrdiff_t* col_offset, Vec& scratch) {
    run_blocks(Y, x, c, out, row_stride, col_offset, scratch, 8, pass_avx2);
}

bool block_dots_avx512_usable() { return __builtin_cpu_supports("avx512f"); }

void block_dots_avx512(const packed_responses& Y, const double* const* x, int c, double* out, std::ptrdiff_t row_stride,
                       const std::ptrdiff_t* col_offset, Vec& scratch) {
    run_blocks(Y, x, c, out, row_stride, col_offset, scratch, 16, pass_avx512);
}

void block_dots(const packed_responses& Y, const double* const* x, int c, double* out, std::ptrdiff_t row_stride,
                const std::ptrdiff_t* col_offset, Vec& scratch) {
    if (__builtin_cpu_supports("avx512f"))
        block_dots_avx512(Y, x, c, out, row_stride, col_offset, scratch);
    else if (__builtin_cpu_supports("avx2"))
        block_dots_avx2(Y, x, c, out, row_stride, col_offset, scratch);
    else
        block_dots_base(Y, x, c, out, row_stride, col_offset, scratch);
}

}  // namespace CrossFunc

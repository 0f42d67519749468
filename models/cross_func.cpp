#include "models/cross_func.h"

#include <cstddef>

namespace CrossFunc {

namespace {

// Four doubles processed as one unit. On a plain x86-64 target the compiler
// splits it into two SSE2 registers; the AVX2 clone below uses one register.
// Multiplication and addition stay separate operations (no fused
// multiply-add is enabled), so every lane rounds as the scalar loop does.
typedef double v4d __attribute__((vector_size(32)));
// The same type for loads and stores at any double-aligned address.
typedef double v4du __attribute__((vector_size(32), aligned(8), may_alias));

// R vectors against CH groups of four columns: acc[r][h] lane j accumulates
// y[r][i]*x[4h + j][i] over i in increasing order.
template <int R, int CH>
__attribute__((always_inline)) inline void block(const double* const* y, const double* xt, int n, int ldx,
                                                 double* out, int ldo, int col0, int ncols) {
    // The fixed-size loops are unrolled so that the accumulators stay in
    // registers.
    v4d acc[R][CH];
#pragma GCC unroll 8
    for (int r = 0; r < R; ++r)
#pragma GCC unroll 4
        for (int h = 0; h < CH; ++h) acc[r][h] = v4d{0.0, 0.0, 0.0, 0.0};
    const double* yr[R];
#pragma GCC unroll 8
    for (int r = 0; r < R; ++r) yr[r] = y[r];
    const double* x = xt + col0;
    for (int i = 0; i < n; ++i, x += ldx) {
        v4d xv[CH];
#pragma GCC unroll 4
        for (int h = 0; h < CH; ++h) xv[h] = *reinterpret_cast<const v4du*>(x + 4 * h);
#pragma GCC unroll 8
        for (int r = 0; r < R; ++r) {
            const double s = yr[r][i];
            const v4d b = {s, s, s, s};
#pragma GCC unroll 4
            for (int h = 0; h < CH; ++h) acc[r][h] += b * xv[h];
        }
    }
    for (int r = 0; r < R; ++r) {
        double tmp[4 * CH];
#pragma GCC unroll 4
        for (int h = 0; h < CH; ++h) *reinterpret_cast<v4du*>(tmp + 4 * h) = acc[r][h];
        double* o = out + static_cast<std::ptrdiff_t>(r) * ldo + col0;
        for (int j = 0; j < ncols; ++j) o[j] = tmp[j];
    }
}

template <int CH>
__attribute__((always_inline)) inline void rows_loop(const double* const* y, int rows, const double* xt, int n,
                                                     int ldx, double* out, int ldo, int col0, int ncols) {
    int r = 0;
    for (; r + 4 <= rows; r += 4)
        block<4, CH>(y + r, xt, n, ldx, out + static_cast<std::ptrdiff_t>(r) * ldo, ldo, col0, ncols);
    for (; r < rows; ++r)
        block<1, CH>(y + r, xt, n, ldx, out + static_cast<std::ptrdiff_t>(r) * ldo, ldo, col0, ncols);
}

}  // namespace

int padded_width(int c) { return c <= 0 ? 0 : (c + 3) / 4 * 4; }

int transpose_columns(const double* const* cols, int c, int n, Vec& xt) {
    const int ld = padded_width(c);
    xt.resize(static_cast<std::size_t>(n) * ld);
    for (int i = 0; i < n; ++i) {
        double* row = xt.data() + static_cast<std::size_t>(i) * ld;
        for (int j = 0; j < c; ++j) row[j] = cols[j][i];
        for (int j = c; j < ld; ++j) row[j] = 0.0;
    }
    return ld;
}

// Columns are taken eight at a time, then four; the padding of the last group
// is computed and discarded.
__attribute__((target_clones("avx2", "default"))) void multi_dot(const double* const* y, int rows,
                                                                 const double* xt, int n, int c, int ldx,
                                                                 double* out, int ldo) {
    int col0 = 0;
    for (; c - col0 > 4; col0 += 8) {
        const int nc = c - col0 < 8 ? c - col0 : 8;
        rows_loop<2>(y, rows, xt, n, ldx, out, ldo, col0, nc);
    }
    for (; col0 < c; col0 += 4) {
        const int nc = c - col0 < 4 ? c - col0 : 4;
        rows_loop<1>(y, rows, xt, n, ldx, out, ldo, col0, nc);
    }
}

namespace {

// G groups of four lanes (4 G vectors j) at a time.
template <int G>
__attribute__((always_inline)) inline void bilinear_block(const double* P, int p, const double* A, int lda,
                                                          double* out) {
    v4d acc[G];
#pragma GCC unroll 8
    for (int g = 0; g < G; ++g) acc[g] = v4d{0.0, 0.0, 0.0, 0.0};
    for (int l = 0; l < p; ++l) {
        const double* pl = P + static_cast<std::ptrdiff_t>(l) * p;
        const double* a = A;
        for (int m = 0; m < p; ++m, a += lda) {
            const double s = pl[m];
            const v4d b = {s, s, s, s};
#pragma GCC unroll 8
            for (int g = 0; g < G; ++g) acc[g] += b * *reinterpret_cast<const v4du*>(a + 4 * g);
        }
    }
#pragma GCC unroll 8
    for (int g = 0; g < G; ++g) *reinterpret_cast<v4du*>(out + 4 * g) = acc[g];
}

}  // namespace

__attribute__((target_clones("avx2", "default"))) void bilinear_sums(const double* P, int p, const double* A,
                                                                     int lda, int nj, double* out) {
    int j = 0;
    for (; j + 32 <= nj; j += 32) bilinear_block<8>(P, p, A + j, lda, out + j);
    for (; j + 16 <= nj; j += 16) bilinear_block<4>(P, p, A + j, lda, out + j);
    for (; j + 4 <= nj; j += 4) bilinear_block<1>(P, p, A + j, lda, out + j);
    for (; j < nj; ++j) {
        double s = 0.0;
        for (int l = 0; l < p; ++l)
            for (int m = 0; m < p; ++m) s += P[l * p + m] * A[static_cast<std::ptrdiff_t>(m) * lda + j];
        out[j] = s;
    }
}

#define HV_ELEMENTWISE __attribute__((target_clones("avx2", "default")))

HV_ELEMENTWISE void sub_scaled(double* y, const double* x, double a, int n) {
    const v4d av = {a, a, a, a};
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        v4du* yv = reinterpret_cast<v4du*>(y + i);
        *yv = *yv - *reinterpret_cast<const v4du*>(x + i) * av;
    }
    for (; i < n; ++i) y[i] -= x[i] * a;
}

HV_ELEMENTWISE void add_scaled(double* y, const double* x, double a, int n) {
    const v4d av = {a, a, a, a};
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        v4du* yv = reinterpret_cast<v4du*>(y + i);
        *yv = *yv + *reinterpret_cast<const v4du*>(x + i) * av;
    }
    for (; i < n; ++i) y[i] += x[i] * a;
}

HV_ELEMENTWISE void add_to(double* y, const double* x, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        v4du* yv = reinterpret_cast<v4du*>(y + i);
        *yv = *yv + *reinterpret_cast<const v4du*>(x + i);
    }
    for (; i < n; ++i) y[i] += x[i];
}

HV_ELEMENTWISE void sub_ratio(double* out, const double* v, const double* x, double s, double a, int n) {
    const v4d sv = {s, s, s, s};
    const v4d dv = {a, a, a, a};
    int i = 0;
    for (; i + 4 <= n; i += 4)
        *reinterpret_cast<v4du*>(out + i) =
            *reinterpret_cast<const v4du*>(v + i) - sv * *reinterpret_cast<const v4du*>(x + i) / dv;
    for (; i < n; ++i) out[i] = v[i] - s * x[i] / a;
}

#undef HV_ELEMENTWISE

double quad_form(const double* a, const double* B, int p, double* scratch) {
    // scratch[i] = sum_l a[l]*B[l][i], l increasing, row by row so that B is
    // read contiguously; then sum_i a[i]*scratch[i].
    for (int i = 0; i < p; ++i) scratch[i] = 0.0;
    for (int l = 0; l < p; ++l) {
        const double al = a[l];
        const double* bl = B + static_cast<std::ptrdiff_t>(l) * p;
        for (int i = 0; i < p; ++i) scratch[i] += al * bl[i];
    }
    double total = 0.0;
    for (int i = 0; i < p; ++i) total += a[i] * scratch[i];
    return total;
}

}  // namespace CrossFunc

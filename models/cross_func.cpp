#include "models/cross_func.h"

#include <cmath>
#include <cstddef>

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

// R vectors against CH groups of W columns starting at col0: acc[r][h] lane
// j accumulates y[r][i]*x[col0 + W h + j][i] over i in increasing order. The
// fixed-size loops are unrolled so that the accumulators stay in registers.
template <class V, int R, int CH>
__attribute__((always_inline)) inline void block(const double* const* y, const double* xt, int n, int ldx, double* out,
                                                 int ldo, int col0, int ncols) {
    constexpr int W = lanes<V>::W;
    V acc[R][CH];
#pragma GCC unroll 8
    for (int r = 0; r < R; ++r)
#pragma GCC unroll 4
        for (int h = 0; h < CH; ++h) acc[r][h] = V{};
    const double* yr[R];
#pragma GCC unroll 8
    for (int r = 0; r < R; ++r) yr[r] = y[r];
    const double* x = xt + col0;
    for (int i = 0; i < n; ++i, x += ldx) {
        V xv[CH];
#pragma GCC unroll 4
        for (int h = 0; h < CH; ++h) load(xv[h], x + W * h);
#pragma GCC unroll 8
        for (int r = 0; r < R; ++r) {
            const V b = yr[r][i] - V{};  // every lane y[r][i] (x - 0 is x exactly)
#pragma GCC unroll 4
            for (int h = 0; h < CH; ++h) acc[r][h] += b * xv[h];
        }
    }
    for (int r = 0; r < R; ++r) {
        double tmp[W * CH];
#pragma GCC unroll 4
        for (int h = 0; h < CH; ++h) store(tmp + W * h, acc[r][h]);
        double* o = out + static_cast<std::ptrdiff_t>(r) * ldo + col0;
        for (int j = 0; j < ncols; ++j) o[j] = tmp[j];
    }
}

// Rows RB at a time (then four, then one). Each accumulator is one running
// sum, so RB rows give RB x CH independent sums per observation: enough of
// them hide the latency of the additions.
template <class V, int CH, int RB = 4>
__attribute__((always_inline)) inline void rows_loop(const double* const* y, int rows, const double* xt, int n, int ldx,
                                                     double* out, int ldo, int col0, int ncols) {
    int r = 0;
    for (; r + RB <= rows; r += RB)
        block<V, RB, CH>(y + r, xt, n, ldx, out + static_cast<std::ptrdiff_t>(r) * ldo, ldo, col0, ncols);
    for (; r + 4 <= rows; r += 4)
        block<V, 4, CH>(y + r, xt, n, ldx, out + static_cast<std::ptrdiff_t>(r) * ldo, ldo, col0, ncols);
    for (; r < rows; ++r)
        block<V, 1, CH>(y + r, xt, n, ldx, out + static_cast<std::ptrdiff_t>(r) * ldo, ldo, col0, ncols);
}

// G vectors of W lanes (W G sums j) at a time.
template <class V, int G>
__attribute__((always_inline)) inline void bilinear_block(const double* P, int p, const double* A, int lda,
                                                          double* out) {
    constexpr int W = lanes<V>::W;
    V acc[G];
#pragma GCC unroll 8
    for (int g = 0; g < G; ++g) acc[g] = V{};
    for (int l = 0; l < p; ++l) {
        const double* pl = P + static_cast<std::ptrdiff_t>(l) * p;
        const double* a = A;
        for (int m = 0; m < p; ++m, a += lda) {
            const V b = pl[m] - V{};
#pragma GCC unroll 8
            for (int g = 0; g < G; ++g) {
                V av;
                load(av, a + W * g);
                acc[g] += b * av;
            }
        }
    }
#pragma GCC unroll 8
    for (int g = 0; g < G; ++g) store(out + W * g, acc[g]);
}

// The remaining sums of bilinear_sums, one at a time.
inline void bilinear_tail(const double* P, int p, const double* A, int lda, int j0, int nj, double* out) {
    for (int j = j0; j < nj; ++j) {
        double s = 0.0;
        for (int l = 0; l < p; ++l)
            for (int m = 0; m < p; ++m) s += P[l * p + m] * A[static_cast<std::ptrdiff_t>(m) * lda + j];
        out[j] = s;
    }
}

// With 16 AVX registers the eight-column and 32-lane blocks stay in
// registers. A block of four columns takes eight rows at a time (eight
// independent sums, as many as an eight-column block of four rows). The
// baseline variants use SSE2 vectors of two lanes.
__attribute__((target("avx2"))) void multi_dot_avx2(const double* const* y, int rows, const double* xt, int n, int c,
                                                    int ldx, double* out, int ldo) {
    int col0 = 0;
    for (; c - col0 > 4; col0 += 8) rows_loop<v4d, 2>(y, rows, xt, n, ldx, out, ldo, col0, c - col0 < 8 ? c - col0 : 8);
    for (; col0 < c; col0 += 4) rows_loop<v4d, 1, 8>(y, rows, xt, n, ldx, out, ldo, col0, c - col0 < 4 ? c - col0 : 4);
}

__attribute__((target("avx2"))) void bilinear_avx2(const double* P, int p, const double* A, int lda, int nj,
                                                   double* out) {
    int j = 0;
    for (; j + 32 <= nj; j += 32) bilinear_block<v4d, 8>(P, p, A + j, lda, out + j);
    for (; j + 16 <= nj; j += 16) bilinear_block<v4d, 4>(P, p, A + j, lda, out + j);
    for (; j + 4 <= nj; j += 4) bilinear_block<v4d, 1>(P, p, A + j, lda, out + j);
    bilinear_tail(P, p, A, lda, j, nj, out);
}

// The vectors of a batch of quadratic forms: entry l of vector t, and entry
// l of W vectors t0 .. t0+W-1 into dst.
struct rows_source {  // a_t = A + t*lda
    const double* A;
    int lda;
    double operator()(int t, int l) const { return A[static_cast<std::ptrdiff_t>(t) * lda + l]; }
    static constexpr bool contiguous() { return false; }
    static constexpr const double* const* cols = nullptr;
    template <int W>
    void fill(double* dst, int t0, int l) const {
        for (int j = 0; j < W; ++j) dst[j] = (*this)(t0 + j, l);
    }
};
struct columns_source {  // a_t[l] = cols[l][t*stride]
    const double* const* cols;
    std::ptrdiff_t stride;
    double operator()(int t, int l) const { return cols[l][t * stride]; }
    bool contiguous() const { return stride == 1; }
    template <int W>
    void fill(double* dst, int t0, int l) const {
        const double* c = cols[l] + t0 * stride;
        if (stride == 1)
            for (int j = 0; j < W; ++j) dst[j] = c[j];
        else
            for (int j = 0; j < W; ++j) dst[j] = c[j * stride];
    }
};

// Quadratic forms of W lanes (W vectors a_t at once): at holds the vectors
// transposed (at[l*W + j] = a_{t0+j}[l]), sc holds p vectors of W lanes.
// Lane j does exactly the operations of quad_form on a_{t0+j}.
template <class V, class Src>
__attribute__((always_inline)) inline void quad_lanes(const Src& a_of, int t0, const double* B, int p, double* at,
                                                      double* sc, double* out) {
    constexpr int W = lanes<V>::W;
    for (int l = 0; l < p; ++l)
        for (int j = 0; j < W; ++j) at[l * W + j] = a_of(t0 + j, l);
    const V zero = V{};
    for (int i = 0; i < p; ++i) store(sc + i * W, zero);
    for (int l = 0; l < p; ++l) {
        V a;
        load(a, at + l * W);
        const double* bl = B + static_cast<std::ptrdiff_t>(l) * p;
        for (int i = 0; i < p; ++i) {
            V s;
            load(s, sc + i * W);
            const V b = bl[i] - V{};
            s += a * b;  // scratch[i] += a_l * B[l][i]
            store(sc + i * W, s);
        }
    }
    V total = zero;
    for (int i = 0; i < p; ++i) {
        V a, s;
        load(a, at + i * W);
        load(s, sc + i * W);
        total += a * s;
    }
    store(out + t0, total);
}

// The same for a fixed, small p: the p partial sums stay in registers.
template <class V, int P, class Src>
__attribute__((always_inline)) inline void quad_lanes_fixed(const Src& a_of, int t0, const double* B, double* at,
                                                            double* out) {
    constexpr int W = lanes<V>::W;
#pragma GCC unroll 16
    for (int l = 0; l < P; ++l) a_of.template fill<W>(at + l * W, t0, l);
    V sc[P];
#pragma GCC unroll 16
    for (int i = 0; i < P; ++i) sc[i] = V{};
#pragma GCC unroll 16
    for (int l = 0; l < P; ++l) {
        V a;
        load(a, at + l * W);
#pragma GCC unroll 16
        for (int i = 0; i < P; ++i) {
            const V b = B[l * P + i] - V{};
            sc[i] += a * b;  // scratch[i] += a_l * B[l][i]
        }
    }
    V total = V{};
#pragma GCC unroll 16
    for (int i = 0; i < P; ++i) {
        V a;
        load(a, at + i * W);
        total += a * sc[i];
    }
    store(out + t0, total);
}

// The same for vectors whose entries lie in columns side by side (a_t[l] =
// cols[l][t]): each lane vector is loaded straight from its column and the
// P vectors stay in registers.
template <class V, int P>
__attribute__((always_inline)) inline void quad_columns_fixed(const double* const* cols, int t0, const double* B,
                                                              double* out) {
    V a[P];
#pragma GCC unroll 16
    for (int l = 0; l < P; ++l) load(a[l], cols[l] + t0);
    V sc[P];
#pragma GCC unroll 16
    for (int i = 0; i < P; ++i) sc[i] = V{};
#pragma GCC unroll 16
    for (int l = 0; l < P; ++l)
#pragma GCC unroll 16
        for (int i = 0; i < P; ++i) sc[i] += a[l] * (B[l * P + i] - V{});  // scratch[i] += a_l * B[l][i]
    V total = V{};
#pragma GCC unroll 16
    for (int i = 0; i < P; ++i) total += a[i] * sc[i];
    store(out + t0, total);
}

template <class V, class Src>
__attribute__((always_inline)) inline void quad_forms_impl(const Src& a_of, int ny, const double* B, int p, double* out,
                                                           Vec& scratch) {
    constexpr int W = lanes<V>::W;
    const std::size_t need = 2 * static_cast<std::size_t>(W) * static_cast<std::size_t>(p > 0 ? p : 0);
    if (scratch.size() < 2 * need + static_cast<std::size_t>(p)) scratch.resize(2 * need + static_cast<std::size_t>(p));
    double* at = scratch.data();
    double* sc = at + static_cast<std::size_t>(W) * p;
    double* one = scratch.data() + need;  // a single vector, then quad_form's scratch
    int t = 0;
    if (p == 8 && a_of.contiguous())
        for (; t + W <= ny; t += W) quad_columns_fixed<V, 8>(a_of.cols, t, B, out);
    else if (p == 8)
        for (; t + W <= ny; t += W) quad_lanes_fixed<V, 8>(a_of, t, B, at, out);
    else if (p == 16 && a_of.contiguous())
        for (; t + W <= ny; t += W) quad_columns_fixed<V, 16>(a_of.cols, t, B, out);
    else if (p == 4)
        for (; t + W <= ny; t += W) quad_lanes_fixed<V, 4>(a_of, t, B, at, out);
    else
        for (; t + W <= ny; t += W) quad_lanes<V>(a_of, t, B, p, at, sc, out);
    for (; t < ny; ++t) {
        for (int l = 0; l < p; ++l) one[l] = a_of(t, l);
        out[t] = quad_form(one, B, p, one + p);
    }
}

__attribute__((target("avx2"))) void quad_forms_avx2(const double* A, int lda, int ny, const double* B, int p,
                                                     double* out, Vec& scratch) {
    quad_forms_impl<v4d>(rows_source{A, lda}, ny, B, p, out, scratch);
}

__attribute__((target("avx2"))) void quad_forms_columns_avx2(const double* const* cols, std::ptrdiff_t stride, int ny,
                                                             const double* B, int p, double* out, Vec& scratch) {
    quad_forms_impl<v4d>(columns_source{cols, stride}, ny, B, p, out, scratch);
}

__attribute__((target("avx512f"))) void quad_forms_avx512_impl(const double* A, int lda, int ny, const double* B, int p,
                                                               double* out, Vec& scratch) {
    quad_forms_impl<v8d>(rows_source{A, lda}, ny, B, p, out, scratch);
}

__attribute__((target("avx512f"))) void quad_forms_columns_avx512_impl(const double* const* cols, std::ptrdiff_t stride,
                                                                       int ny, const double* B, int p, double* out,
                                                                       Vec& scratch) {
    quad_forms_impl<v8d>(columns_source{cols, stride}, ny, B, p, out, scratch);
}

inline bool has_avx2() { return __builtin_cpu_supports("avx2"); }
inline bool has_avx512() { return __builtin_cpu_supports("avx512f"); }

}  // namespace

int padded_width(int c) { return c <= 0 ? 0 : (c + 3) / 4 * 4; }

namespace {

typedef long long v4di __attribute__((vector_size(32)));  // lane indices of a shuffle

// xt rows i0 .. n-1 from the columns, one value at a time (padding 0).
void transpose_rows(const double* const* cols, int c, int ld, int i0, int n, double* xt) {
    for (int i = i0; i < n; ++i) {
        double* row = xt + static_cast<std::size_t>(i) * ld;
        for (int j = 0; j < c; ++j) row[j] = cols[j][i];
        for (int j = c; j < ld; ++j) row[j] = 0.0;
    }
}

// Four columns by four observations at a time: four loads, the 4 x 4 block
// turned by shuffles, four stores (a copy: every value as it is). Returns
// the first observation left to transpose_rows.
__attribute__((target("avx2"))) int transpose_blocks_avx2(const double* const* cols, int c, int ld, int n, double* xt) {
    if (c % 4 != 0) return 0;
    const int n4 = n / 4 * 4;
    for (int j0 = 0; j0 < c; j0 += 4) {
        const double *c0 = cols[j0], *c1 = cols[j0 + 1], *c2 = cols[j0 + 2], *c3 = cols[j0 + 3];
        for (int i = 0; i < n4; i += 4) {
            v4d a, b, e, f;
            load(a, c0 + i);
            load(b, c1 + i);
            load(e, c2 + i);
            load(f, c3 + i);
            // (a0 b0 a2 b2), (a1 b1 a3 b3), (e0 f0 e2 f2), (e1 f1 e3 f3)
            const v4d ab0 = __builtin_shufflevector(a, b, 0, 4, 2, 6);
            const v4d ab1 = __builtin_shufflevector(a, b, 1, 5, 3, 7);
            const v4d ef0 = __builtin_shufflevector(e, f, 0, 4, 2, 6);
            const v4d ef1 = __builtin_shufflevector(e, f, 1, 5, 3, 7);
            double* row = xt + static_cast<std::size_t>(i) * ld + j0;
            store(row, __builtin_shufflevector(ab0, ef0, 0, 1, 4, 5));
            store(row + ld, __builtin_shufflevector(ab1, ef1, 0, 1, 4, 5));
            store(row + 2 * ld, __builtin_shufflevector(ab0, ef0, 2, 3, 6, 7));
            store(row + 3 * ld, __builtin_shufflevector(ab1, ef1, 2, 3, 6, 7));
        }
    }
    return n4;
}

}  // namespace

int transpose_columns(const double* const* cols, int c, int n, Vec& xt) {
    const int ld = padded_width(c);
    xt.resize(static_cast<std::size_t>(n) * ld);
    const int done = c > 0 && n > 0 && has_avx2() ? transpose_blocks_avx2(cols, c, ld, n, xt.data()) : 0;
    transpose_rows(cols, c, ld, done, n, xt.data());
    return ld;
}

// Columns four at a time: two SSE2 vectors per group; the padding of the
// last group is computed and discarded.
void multi_dot_base(const double* const* y, int rows, const double* xt, int n, int c, int ldx, double* out, int ldo) {
    for (int col0 = 0; col0 < c; col0 += 4)
        rows_loop<v2d, 2>(y, rows, xt, n, ldx, out, ldo, col0, c - col0 < 4 ? c - col0 : 4);
}

void multi_dot(const double* const* y, int rows, const double* xt, int n, int c, int ldx, double* out, int ldo) {
    if (has_avx2())
        multi_dot_avx2(y, rows, xt, n, c, ldx, out, ldo);
    else
        multi_dot_base(y, rows, xt, n, c, ldx, out, ldo);
}

void bilinear_base(const double* P, int p, const double* A, int lda, int nj, double* out) {
    int j = 0;
    for (; j + 16 <= nj; j += 16) bilinear_block<v2d, 8>(P, p, A + j, lda, out + j);
    for (; j + 2 <= nj; j += 2) bilinear_block<v2d, 1>(P, p, A + j, lda, out + j);
    bilinear_tail(P, p, A, lda, j, nj, out);
}

void bilinear_sums(const double* P, int p, const double* A, int lda, int nj, double* out) {
    if (has_avx2())
        bilinear_avx2(P, p, A, lda, nj, out);
    else
        bilinear_base(P, p, A, lda, nj, out);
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

void quad_forms_base(const double* A, int lda, int ny, const double* B, int p, double* out, Vec& scratch) {
    quad_forms_impl<v2d>(rows_source{A, lda}, ny, B, p, out, scratch);
}

void quad_forms_columns_base(const double* const* cols, std::ptrdiff_t stride, int ny, const double* B, int p,
                             double* out, Vec& scratch) {
    quad_forms_impl<v2d>(columns_source{cols, stride}, ny, B, p, out, scratch);
}

bool quad_forms_avx512_usable() { return has_avx512(); }

void quad_forms_avx2_path(const double* A, int lda, int ny, const double* B, int p, double* out, Vec& scratch) {
    quad_forms_avx2(A, lda, ny, B, p, out, scratch);
}

void quad_forms_columns_avx2_path(const double* const* cols, std::ptrdiff_t stride, int ny, const double* B, int p,
                                  double* out, Vec& scratch) {
    quad_forms_columns_avx2(cols, stride, ny, B, p, out, scratch);
}

void quad_forms_avx512(const double* A, int lda, int ny, const double* B, int p, double* out, Vec& scratch) {
    quad_forms_avx512_impl(A, lda, ny, B, p, out, scratch);
}

void quad_forms_columns_avx512(const double* const* cols, std::ptrdiff_t stride, int ny, const double* B, int p,
                               double* out, Vec& scratch) {
    quad_forms_columns_avx512_impl(cols, stride, ny, B, p, out, scratch);
}

void quad_forms_columns(const double* const* cols, std::ptrdiff_t stride, int ny, const double* B, int p, double* out,
                        Vec& scratch) {
    if (has_avx512())
        quad_forms_columns_avx512_impl(cols, stride, ny, B, p, out, scratch);
    else if (has_avx2())
        quad_forms_columns_avx2(cols, stride, ny, B, p, out, scratch);
    else
        quad_forms_columns_base(cols, stride, ny, B, p, out, scratch);
}

void quad_forms(const double* A, int lda, int ny, const double* B, int p, double* out, Vec& scratch) {
    if (has_avx512())
        quad_forms_avx512_impl(A, lda, ny, B, p, out, scratch);
    else if (has_avx2())
        quad_forms_avx2(A, lda, ny, B, p, out, scratch);
    else
        quad_forms_base(A, lda, ny, B, p, out, scratch);
}

namespace {

inline double f_ratio(double R, double yy, double R_base, double df1, double df2, bool df_ok) {
    const auto usable = [](double x) {
        const double a = std::fabs(x);
        return a >= zero_tolerance && a <= 1e28;
    };
    if (!df_ok) return 0.0;
    const double ms1 = std::fabs(R - R_base) / df1;
    const double mse = std::fabs(yy - R) / df2;
    return usable(ms1) && usable(mse) ? ms1 / mse : 0.0;
}

// |x| lane by lane (-0 stays -0, which is no usable value either way).
template <class V>
__attribute__((always_inline)) inline void abs_into(V& out, const V& x) {
    out = x < 0 ? -x : x;
}

// W responses at a time; |x| and the tests as in f_ratio (NaN fails every
// comparison there and here). (Four lanes: the eight-lane form of the
// selections compiles to scalar code.)
template <class V>
__attribute__((always_inline)) inline void f_ratios_lanes(const double* R, const double* yy, const double* R_base,
                                                          int ny, double df1, double df2, double* F) {
    constexpr int W = lanes<V>::W;
    const V d1 = V{} + df1, d2 = V{} + df2, lo = V{} + zero_tolerance, hi = V{} + 1e28;
    int t = 0;
    for (; t + W <= ny; t += W) {
        V r, y, b, ss1, sse, a1, a2;
        load(r, R + t);
        load(y, yy + t);
        load(b, R_base + t);
        abs_into(ss1, r - b);
        abs_into(sse, y - r);
        const V ms1 = ss1 / d1;
        const V mse = sse / d2;
        abs_into(a1, ms1);
        abs_into(a2, mse);
        const auto ok = (a1 >= lo) & (a1 <= hi) & (a2 >= lo) & (a2 <= hi);
        const V f = ok ? ms1 / mse : V{};
        store(F + t, f);
    }
    for (; t < ny; ++t) F[t] = f_ratio(R[t], yy[t], R_base[t], df1, df2, true);
}

__attribute__((target("avx2"))) void f_ratios_avx2(const double* R, const double* yy, const double* R_base, int ny,
                                                   double df1, double df2, double* F) {
    f_ratios_lanes<v4d>(R, yy, R_base, ny, df1, df2, F);
}

}  // namespace

void f_ratios(const double* R, const double* yy, const double* R_base, int ny, double df1, double df2, bool df_ok,
              double* F) {
    if (df_ok && has_avx2()) {
        f_ratios_avx2(R, yy, R_base, ny, df1, df2, F);
        return;
    }
    for (int t = 0; t < ny; ++t) F[t] = f_ratio(R[t], yy[t], R_base[t], df1, df2, df_ok);
}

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

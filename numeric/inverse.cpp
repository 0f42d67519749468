#include "numeric/inverse.h"

#include <cmath>
#include <cstddef>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "numeric/svd_core.h"

namespace mat_function {

namespace {

// a[j] += v * u[j] / w for j < n, with the scalar rounding of every step.
inline void add_term(double* __restrict a, const double* __restrict u, std::size_t n, double v, double w) {
    std::size_t j = 0;
#ifdef __SSE2__
    const __m128d vv = _mm_set1_pd(v), vw = _mm_set1_pd(w);
    for (; j + 2 <= n; j += 2)
        _mm_storeu_pd(a + j, _mm_add_pd(_mm_loadu_pd(a + j), _mm_div_pd(_mm_mul_pd(vv, _mm_loadu_pd(u + j)), vw)));
#endif
    for (; j < n; ++j) a[j] += v * u[j] / w;
}

// Decomposes the column-major copy u (n x n) and writes the generalized
// inverse A-[i][j] = sum_k V[i][k]*U[j][k]/w[k] (kept k, increasing) through
// `row(i)`, a pointer to row i of the destination. Returns the rank.
template <class RowOf>
double invert_from_copy(std::size_t n, double threshold, double* u, double* v, double* w, double* rv1, RowOf row) {
    const int in = static_cast<int>(n);
    nr_function::detail::golub_reinsch(nr_function::detail::column_major_view{u, in}, in, in, w,
                                       nr_function::detail::column_major_view{v, in}, rv1, threshold);
    for (std::size_t i = 0; i < n; ++i) {
        double* ai = row(i);
        for (std::size_t j = 0; j < n; ++j) ai[j] = 0.0;
    }
    int rank = 0;
    // Summing term k into every entry, k increasing, adds the terms of each
    // entry in the same order as the entry-by-entry sum.
    for (std::size_t k = 0; k < n; ++k) {
        const double wk = w[k];
        if (!(std::fabs(wk) > threshold)) continue;
        ++rank;
        const double* uk = u + k * n;  // U[.][k]
        const double* vk = v + k * n;  // V[.][k]
        for (std::size_t i = 0; i < n; ++i) add_term(row(i), uk, n, vk[i], wk);
    }
    return static_cast<double>(rank);
}

// Carves U, V (n x n each), w and rv1 (n each) out of the workspace.
double* reserve(inverse_workspace& ws, std::size_t n) {
    const std::size_t need = 2 * n * n + 2 * n;
    if (ws.buffer.size() < need) ws.buffer.resize(need);
    double* p = ws.buffer.data();
    for (std::size_t i = n * n; i < 2 * n * n; ++i) p[i] = 0.0;
    for (std::size_t i = 2 * n * n; i < need; ++i) p[i] = 0.0;
    return p;
}

}  // namespace

double inverse_svdcmp(Mat& A, double threshold) {
    inverse_workspace ws;
    return inverse_svdcmp(A, threshold, ws);
}

double inverse_svdcmp(Mat& A, double threshold, inverse_workspace& ws) {
    const std::size_t n = A.size();
    if (n == 0) throw "Can not inverse this matrix! mat_function::inverse_svdcmp";
    for (const auto& r : A)
        if (r.size() != n) throw "Can not inverse this matrix! mat_function::inverse_svdcmp";
    double* u = reserve(ws, n);
    double* v = u + n * n;
    double* w = v + n * n;
    double* rv1 = w + n;
    for (std::size_t r = 0; r < n; ++r)
        for (std::size_t c = 0; c < n; ++c) u[c * n + r] = A[r][c];
    return invert_from_copy(n, threshold, u, v, w, rv1, [&A](std::size_t i) { return A[i].data(); });
}

double inverse_svdcmp(double* a, int n, double threshold, inverse_workspace& ws) {
    if (n < 1) throw "Can not inverse this matrix! mat_function::inverse_svdcmp";
    const std::size_t un = static_cast<std::size_t>(n);
    double* u = reserve(ws, un);
    double* v = u + un * un;
    double* w = v + un * un;
    double* rv1 = w + un;
    for (std::size_t r = 0; r < un; ++r)
        for (std::size_t c = 0; c < un; ++c) u[c * un + r] = a[r * un + c];
    return invert_from_copy(un, threshold, u, v, w, rv1, [a, un](std::size_t i) { return a + i * un; });
}

}  // namespace mat_function

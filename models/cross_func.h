// Blocked dot products and quadratic forms for the least-squares testers.
//
// Every dot product here is a plain running sum over the observations in
// increasing order, started at 0, exactly as a scalar loop
//     sum = 0; for i: sum += a[i]*b[i];
// computes it. The kernels vectorize across independent sums (several
// vectors against several columns at once), never inside one sum, so their
// results are bit-identical to the scalar loops (and to MatFunc::At_A,
// MatFunc::vec_multiply and MatFunc::At_B_A).
#pragma once

#include <cstddef>

#include "numeric/types.h"

namespace CrossFunc {

// Width to which transposed column blocks are padded (a multiple of 4).
int padded_width(int c);

// Transposes c columns of n observations into an observation-major block:
// xt[i*ld + j] = cols[j][i] for j < c and 0 for c <= j < ld, with
// ld = padded_width(c). xt is resized to n*ld (no allocation once it has
// grown). Returns ld.
int transpose_columns(const double* const* cols, int c, int n, Vec& xt);

// Dot products of `rows` vectors with the c columns of a transposed block:
// out[r*ldo + j] = sum over i = 0..n-1 of y[r][i]*x_j[i], with x_j[i] =
// xt[i*ldx + j] (ldx from transpose_columns, c <= ldx). y[r] points to n
// doubles. Only out[r*ldo + j] for j < c is written.
void multi_dot(const double* const* y, int rows, const double* xt, int n, int c, int ldx, double* out, int ldo);

// Bilinear sums for a block of vectors: for j < nj,
// out[j] = sum over l = 0..p-1, m = 0..p-1 (l outer, m inner, one running sum)
// of P[l*p + m]*A[m*lda + j]. With P[l*p + m] = a_l*G[l][m] this is
// sum_l sum_m a_l*G[l][m]*A_j[m] evaluated left to right.
void bilinear_sums(const double* P, int p, const double* A, int lda, int nj, double* out);

// The variants multi_dot and bilinear_sums use on processors without AVX2
// (narrower blocks, same results); callable directly so that both paths can
// be checked on any machine.
void multi_dot_base(const double* const* y, int rows, const double* xt, int n, int c, int ldx, double* out, int ldo);
void bilinear_base(const double* P, int p, const double* A, int lda, int nj, double* out);

// Elementwise updates over i < n, each element by one multiplication and one
// addition or subtraction, exactly as the scalar statement shown:
//   sub_scaled:  y[i] -= x[i]*a
//   add_scaled:  y[i] += x[i]*a
//   add_to:      y[i] += x[i]
//   sub_ratio:   out[i] = v[i] - s*x[i]/a   (that is, v[i] - ((s*x[i])/a))
void sub_scaled(double* y, const double* x, double a, int n);
void add_scaled(double* y, const double* x, double a, int n);
void add_to(double* y, const double* x, int n);
void sub_ratio(double* out, const double* v, const double* x, double s, double a, int n);

// a' B a = sum_i a[i] * (sum_l a[l]*B[l*p + i]) for a row-major p x p block B,
// in the same order as MatFunc::At_B_A. `scratch` holds p doubles.
double quad_form(const double* a, const double* B, int p, double* scratch);

// out[t] = quad_form(A + t*lda, B, p) for t = 0 .. ny-1, bit for bit: the
// vectors a_t are taken several at a time, one per vector lane, and every
// lane does the scalar sums in their order. `scratch` is resized as needed
// (no allocation once it has grown).
void quad_forms(const double* A, int lda, int ny, const double* B, int p, double* out, Vec& scratch);
// The variant quad_forms uses on processors without AVX2 (callable directly
// so that both paths can be checked on any machine).
void quad_forms_base(const double* A, int lda, int ny, const double* B, int p, double* out, Vec& scratch);
// The same with the vectors gathered from p columns: a_t[l] =
// cols[l][t*stride] (out[t] the same bits as quad_form of that vector).
void quad_forms_columns(const double* const* cols, std::ptrdiff_t stride, int ny, const double* B, int p, double* out,
                        Vec& scratch);
void quad_forms_columns_base(const double* const* cols, std::ptrdiff_t stride, int ny, const double* B, int p,
                             double* out, Vec& scratch);
// The variants quad_forms and quad_forms_columns use on processors with
// AVX-512 (eight vectors at once) and with AVX2 alone (four), the same
// results; callable only where the processor has them
// (quad_forms_avx512_usable(), __builtin_cpu_supports("avx2")).
void quad_forms_avx2_path(const double* A, int lda, int ny, const double* B, int p, double* out, Vec& scratch);
void quad_forms_columns_avx2_path(const double* const* cols, std::ptrdiff_t stride, int ny, const double* B, int p,
                                  double* out, Vec& scratch);
bool quad_forms_avx512_usable();
void quad_forms_avx512(const double* A, int lda, int ny, const double* B, int p, double* out, Vec& scratch);
void quad_forms_columns_avx512(const double* const* cols, std::ptrdiff_t stride, int ny, const double* B, int p,
                               double* out, Vec& scratch);

// F statistics of ny responses from their reductions: with
// SSE = |yy[t] - R[t]| and SS1 = |R[t] - R_base[t]|, F[t] = (SS1/df1) /
// (SSE/df2) when df_ok and both mean squares are usable (absolute value at
// least zero_tolerance and at most 1e28), 0 otherwise; each number as the
// scalar expressions give it.
void f_ratios(const double* R, const double* yy, const double* R_base, int ny, double df1, double df2, bool df_ok,
              double* F);

}  // namespace CrossFunc

// Cache-blocked dot products of many responses with many columns: the
// products of a whole group of design columns with a thousand and one
// responses in one call, with the responses and columns cut into blocks that
// stay in the processor's caches while they are reused.
//
// Every dot product is the plain running sum of CrossFunc::multi_dot
//     sum = 0; for i = 0 .. n-1: sum += y[i]*x[i];
// (multiplication and addition rounded separately, observations in
// increasing order), so the results are bit-identical to it and to the
// scalar loop. Blocking over the observations carries each partial sum
// through memory and continues it, which keeps that order.
#pragma once

#include <cstddef>

#include "numeric/types.h"

namespace CrossFunc {

// Responses in the layout block_dots reads: groups of block_rows()
// responses, observation-major within a group; the last group is padded
// with zero rows. Packed once, used by every later call.
struct packed_responses {
    int rows = 0;  // responses
    int n = 0;     // observations per response
    Vec data;      // group g at g * n * block_rows(): entry i*block_rows() + r is y[g*block_rows() + r][i]
};

// Responses per register block of the kernels.
int block_rows();

// Packs the `rows` responses y[r] (n values each) into out.
void pack_responses(const double* const* y, int rows, int n, packed_responses& out);

// For every response r < Y.rows and column j < c (x[j] points to Y.n values):
//   out[r*row_stride + col_offset[j]] = sum over i of y_r[i]*x_j[i]
// as the running sum above. Every other entry of out is left as it is.
// `scratch` grows to the packed columns once and is then reused.
void block_dots(const packed_responses& Y, const double* const* x, int c, double* out, std::ptrdiff_t row_stride,
                const std::ptrdiff_t* col_offset, Vec& scratch);
// The variants block_dots chooses from, the widest the processor has: eight
// lanes with AVX-512, four with AVX2, two otherwise (the same sums), callable
// directly so that every path can be checked (the AVX2 and AVX-512 ones only
// on processors that have them: block_dots_avx512_usable()).
void block_dots_avx512(const packed_responses& Y, const double* const* x, int c, double* out, std::ptrdiff_t row_stride,
                       const std::ptrdiff_t* col_offset, Vec& scratch);
bool block_dots_avx512_usable();
void block_dots_avx2(const packed_responses& Y, const double* const* x, int c, double* out, std::ptrdiff_t row_stride,
                     const std::ptrdiff_t* col_offset, Vec& scratch);
void block_dots_base(const packed_responses& Y, const double* const* x, int c, double* out, std::ptrdiff_t row_stride,
                     const std::ptrdiff_t* col_offset, Vec& scratch);

}  // namespace CrossFunc

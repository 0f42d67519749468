// Dense vector and matrix helpers and the design-column builders.
// Design matrices are lists of columns: M[c][i] is column c, observation i.
// Square matrices (cross products, covariances) use M[r][c] with r the row.
// Inputs are read through const references; results go to `out`, which is
// cleared and refilled. Failures are thrown as fixed C strings.
#pragma once

#include <string>
#include <vector>

#include "numeric/types.h"

namespace MatFunc {

// Sum over i of a[i]*b[i], accumulated in index order.
// Throws "Empty vector! MatFunc::vec_multiply" when a is empty and
// "Two vector mismatch! MatFunc::vec_multiply" when the sizes differ.
double vec_multiply(const Vec& a, const Vec& b);

// out[i] = a[i]*b[i]; out takes the common length.
// Throws "Empty vector! MatFunc::comp_product" when a is empty and
// "Two vector mismatch! MatFunc::comp_product" when the sizes differ.
void comp_product(const Vec& a, const Vec& b, Vec& out);

// Cross product of a column list: A holds k columns of n observations;
// out becomes k x k with out[j][l] = sum_m A[j][m]*A[l][m] (exactly symmetric).
// Throws "The column number of A matrix is zero! MatFunc::At_A" and
// "The row number of A matrix is zero! MatFunc::At_A".
void At_A(const Mat& A, Mat& out);

// Quadratic form a' B a = sum_i a[i] * (sum_l a[l]*B[l][i]) for a square
// n x n matrix B (B[row][col]). Throws "Empty matrix! MatFunc::At_B_A",
// "B is not square matrix! MatFunc::At_B_A" and
// "The size of matrix and vector mismatch! MatFunc::At_B_A".
double At_B_A(const Vec& a, const Mat& B);

// Indicator columns of a factor: one column per level, levels ordered by first
// appearance in `codes`; out[level][i] = 1.0 when codes[i] is that level,
// else 0.0. No column is dropped. Throws "Empty vector! MatFunc::coeff_X".
void coeff_X(const std::vector<std::string>& codes, Mat& out);

// Crossing of one column with a column list: out[c] = v * M[c] elementwise,
// one output column per column of M (an M without columns gives an empty out).
// Throws "The sizes of the vector and the matrix mismatch!
// MatFunc::coeff_interaction" when v and M[0] differ in length.
void coeff_interaction(const Vec& v, const Mat& M, Mat& out);

// All pairwise column products, B-major: with a = A.size(),
// out[i*a + d] = B[i] * A[d] elementwise (the columns of B crossed with the
// levels A, as column_crossing does it). Throws
// "Empty matrix! MatFunc::interact_coeff" when A or B has no column and
// "The two matrices mismatch! MatFunc::coeff_interaction" when A[0] and B[0]
// differ in length.
void coeff_interaction(const Mat& A, const Mat& B, Mat& out);

}  // namespace MatFunc

// Singular value decomposition (Golub-Reinsch: Householder bidiagonalization
// and implicitly shifted QR sweeps) and the overflow-safe hypotenuse.
#pragma once

#include "numeric/types.h"

namespace nr_function {

// Decomposes the m x n matrix a (a[row][col], m = a.size(), n = a[0].size())
// as a = U * diag(w) * V'. On return a holds U (m x n), w the n singular
// values (all >= 0 once converged; not sorted) and v the n x n matrix V
// (v[i][k] over i is the vector of w[k]). w and v are resized to n and n x n
// when needed; their content is overwritten. `tol` (> 0) is the absolute size
// below which a bidiagonal element counts as negligible; at most 300 sweeps
// are run per singular value and non-convergence is silent.
// Throws "Can not SVD this matrix! nr_function::svdcmp" when a has no rows.
void svdcmp(Mat& a, Vec& w, Mat& v, double tol);

// sqrt(a*a + b*b) without destructive overflow or underflow; 0 when
// max(|a|, |b|) is below zero_tolerance and |a| <= |b|.
double hypotenuse(double a, double b);

}  // namespace nr_function

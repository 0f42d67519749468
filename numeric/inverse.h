// Generalized inverse of a square matrix through its singular value
// decomposition, with an absolute singular-value threshold.
#pragma once

#include "numeric/types.h"

namespace mat_function {

// Scratch memory for repeated inversions; reused between calls so that the
// inner loops of a scan allocate nothing once it has grown to the largest n.
struct inverse_workspace {
    Vec buffer;
};

// A (n x n, A[row][col], n >= 1) is replaced by its generalized inverse
// A-[i][j] = sum over k with |w[k]| > threshold of V[i][k]*U[j][k]/w[k]
// (increasing k). Returns the number of kept singular values (the rank) as a
// double; a matrix with no value above the threshold gives zeros and 0.
// The same threshold is the decomposition's tolerance (callers pass 1e-8).
// Throws "Can not inverse this matrix! mat_function::inverse_svdcmp" when A
// has no rows or A[0].size() != A.size().
double inverse_svdcmp(Mat& A, double threshold);

// Same result, using `ws` for all temporary storage.
double inverse_svdcmp(Mat& A, double threshold, inverse_workspace& ws);

// Same result for a contiguous row-major n x n matrix a[i*n + j], inverted in
// place. Throws the message above when n < 1.
double inverse_svdcmp(double* a, int n, double threshold, inverse_workspace& ws);

}  // namespace mat_function

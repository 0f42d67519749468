// Product of a chain of square matrices (outer index = row).
#pragma once

#include <vector>

#include "numeric/types.h"

namespace mat_funcion {

// out = Ms[0] * Ms[1] * ... * Ms[k-1], multiplied left to right; every matrix
// is n x n with n = Ms[0].size(). A single matrix is copied.
// Throws "Empty matrix! mat_funcion::multi_multiply!" for an empty list,
// "Empty matrix! mat_funcion::multi_multiply" when Ms[0] has no rows,
// "Not square matrix! mat_funcion::multi_multiply" when a row has a length
// other than n, and "Matrices size not equal! mat_funcion::multi_multiply"
// when a later matrix has another row count.
void multi_multiply(const std::vector<Mat>& Ms, Mat& out);

}  // namespace mat_funcion

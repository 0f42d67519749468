// False-discovery-rate threshold for a list of p-values.
#pragma once

#include "numeric/types.h"

namespace StatFunc {

// With the p-values sorted ascending p(1) <= ... <= p(m) and t_k = q*k/m:
// the first k < m with p(k) <= t_k < p(k+1) gives t_k; otherwise q itself.
// pvalues is not modified. Throws "Invalid size! StatFunc::ControlFDR" when
// fewer than 2 p-values are given.
double ControlFDR(const Vec& pvalues, double q);

}  // namespace StatFunc

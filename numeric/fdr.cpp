#include "numeric/fdr.h"

#include <algorithm>
#include <cstddef>

namespace StatFunc {

double ControlFDR(const Vec& pvalues, double q) {
    const std::size_t m = pvalues.size();
    if (m < 2) throw "Invalid size! StatFunc::ControlFDR";
    Vec p(pvalues);
    std::sort(p.begin(), p.end());
    // The first rank where the sorted p-values cross the line q*k/m from at or
    // below it to above it; the last rank when they never do.
    for (std::size_t k = 1; k <= m; ++k) {
        if (k == m) return q;  // q*m/m, kept exact
        const double t = q * static_cast<double>(k) / static_cast<double>(m);
        if (p[k - 1] <= t && t < p[k]) return t;
    }
    return q;
}

}  // namespace StatFunc

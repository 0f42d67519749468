/*
 * Multiplies a chain of equal-sized square matrices with a running product that starts as a copy
 * of the first. Each later factor is checked just before it is used.
 */
#include "numeric/multi_multiply.h"

#include <cstddef>
#include <utility>

namespace mat_funcion {

void multi_multiply(const std::vector<Mat>& Ms, Mat& out) {
    if (Ms.empty()) throw "Empty matrix! mat_funcion::multi_multiply!";
    const Mat& first = Ms[0];
    if (first.empty()) throw "Empty matrix! mat_funcion::multi_multiply";
    const std::size_t n = first.size();
    if (first[0].size() != n) throw "Not square matrix! mat_funcion::multi_multiply";

    Mat acc = first;
    Mat result;
    for (std::size_t m = 1; m < Ms.size(); ++m) {
        const Mat& next = Ms[m];
        result.resize(n);
        for (auto& row : result) row.assign(n, 0.0);
        if (next.size() != n) throw "Matrices size not equal! mat_funcion::multi_multiply";
        for (const auto& row : next)
            if (row.size() != n) throw "Not square matrix! mat_funcion::multi_multiply";
        // result[j][k] = sum_h acc[j][h] * next[h][k]
        for (std::size_t j = 0; j < n; ++j)
            for (std::size_t k = 0; k < n; ++k) {
                double sum = 0.0;
                for (std::size_t h = 0; h < n; ++h) sum += acc[j][h] * next[h][k];
                result[j][k] = sum;
            }
        // The new product becomes the left factor of the next round, and the old one's storage is
        // zeroed and refilled there.
        std::swap(acc, result);
    }
    // out is written only here, so a throw at a bad factor leaves it unchanged.
    out = std::move(acc);
}

}  // namespace mat_funcion

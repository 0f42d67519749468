/*
 * Turns scan lengths and step sizes into counts, doing the divisions in double and converting to
 * an integer only after a range check, since converting an out-of-range double is undefined.
 */
#include "mapping/scan_func.h"

#include <cmath>
#include <limits>
#include <string>

#include "input/data.h"

namespace ScanFunc {

int window_steps(double window, double step, int positions) {
    const double steps = window / step;
    // The negated comparison also catches NaN and infinity, as from a step of 0. Window 10 with
    // step 3 gives 3, or 2 when there are just 2 positions.
    if (!(steps < static_cast<double>(positions))) return positions < 0 ? 0 : positions;
    return steps > 0 ? static_cast<int>(steps) : 0;
}

long long count_scan_positions(const data& pop, double step) {
    const long long limit = std::numeric_limits<long long>::max();
    long long total = 0;
    for (int c = 0; c < pop.get_chr_num(); ++c) {
        for (int k = 0; k + 1 < pop.get_marker_num(c); ++k) {
            const double L = pop.get_dist(c, k + 1);
            if (!(L > 0)) continue;
            // Positions 0, step, ... below L: about ceil(L / step), at least one.
            const double n = std::ceil(L / step);
            // Compares with the room left, so the sum cannot overflow.
            if (!(n < static_cast<double>(limit - total))) return limit;
            total += n < 1 ? 1 : static_cast<long long>(n);
        }
    }
    return total;
}

void check_scan_size(const data& pop, double step) {
    const long long n = count_scan_positions(pop, step);
    if (n > max_scan_positions)
        throw "Too many scan positions (" + std::to_string(n) + "), please increase \"_walk_speed\"!";
}

}  // namespace ScanFunc

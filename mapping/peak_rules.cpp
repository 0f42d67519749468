/*
 * Finds the peaks of an F profile, measures how far each peak's support reaches, and thins out QTL
 * whose supports overlap. Peak finding filters positions by the critical F, then compares each
 * with its window, which stops at chromosome ends. The support search walks outwards under the
 * same chromosome rule. Nothing is stored between calls, and results are indices into the caller's
 * lists.
 */
#include "mapping/peak_rules.h"

#include <cstdlib>

#include "numeric/f_dist.h"

namespace PeakRules {

bool same_chromosome(const std::vector<int>& interval, int i, int j) {
    return std::abs(interval[i] - interval[j]) <= 1;
}

span peak_window(const std::vector<int>& interval, int e, int steps) {
    const int n = static_cast<int>(interval.size());
    span w{e, e};
    while (w.first > 0 && same_chromosome(interval, w.first, w.first - 1) && w.first - 1 >= e - steps) --w.first;
    while (w.last < n - 1 && same_chromosome(interval, w.last, w.last + 1) && w.last + 1 <= e + steps) ++w.last;
    return w;
}

bool is_peak(const Vec& F, const std::vector<int>& interval, int e, int steps) {
    const span w = peak_window(interval, e, steps);
    for (int j = w.first; j <= w.last; ++j)
        if (j != e && (F[e] < F[j] || F[e] < 1.0)) return false;
    return true;
}

std::vector<int> find_peaks(const Vec& F, const std::vector<int>& interval, int steps,
                            std::optional<double> critical_F) {
    std::vector<int> out;
    const int n = static_cast<int>(F.size());
    for (int e = 0; e < n; ++e) {
        // Written as a negated comparison so that a NaN is dropped as well as a zero.
        if (critical_F && (F[e] < *critical_F || !(F[e] > 0))) continue;
        if (is_peak(F, interval, e, steps)) out.push_back(e);
    }
    return out;
}

span support_span(const Vec& F, const std::vector<int>& interval, int j, double df1, double df2) {
    const auto p = [&](int i) { return StatFunc::FProb(df1, df2, F[i]); };
    const double p0 = p(j);
    // A peak with p = 0.001 is left at the first position whose p is above 0.01.
    const auto less_significant = [&](int i) { return p(i) > 10 * p0; };
    return {reach(interval, j, -1, less_significant), reach(interval, j, +1, less_significant)};
}

// Take spans 0-10 with F 5, 8-20 with F 9 and 18-30 with F 7: the first falls to the second, which
// then removes the third, so {1} is returned.
std::vector<int> merge_overlaps(const std::vector<supported_peak>& qtl) {
    std::vector<int> kept(qtl.size());
    for (std::size_t q = 0; q < qtl.size(); ++q) kept[q] = static_cast<int>(q);
    std::size_t k = 0;
    while (k < kept.size()) {
        std::size_t l = k + 1;
        while (l < kept.size()) {
            const supported_peak& a = qtl[kept[k]];
            const supported_peak& b = qtl[kept[l]];
            const bool overlap = a.chromosome == b.chromosome && b.lower <= a.upper && a.lower <= b.upper;
            if (!overlap) {
                ++l;
            } else if (b.F >= a.F) {
                kept.erase(kept.begin() + static_cast<long>(k));  // the later one stays; compare it again
                // Slot k now holds the next QTL in the list, not necessarily the one that won, so
                // its comparisons start afresh.
                l = k + 1;
            } else {
                kept.erase(kept.begin() + static_cast<long>(l));
            }
        }
        ++k;
    }
    return kept;
}

}  // namespace PeakRules

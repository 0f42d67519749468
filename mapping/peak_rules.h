// The rules of a 1D profile that need only its values: where a chromosome's
// positions end, the peak window, the peaks, the support interval of a peak
// and the merge of QTL whose support intervals overlap. The mapping object
// calls them on a trait's profile; they know nothing of the population.
//
// A profile is read as parallel lists over the scan positions: `interval`
// (the global number of the left marker of each position's interval, in map
// order) and `F`. Positions are scan indices 0 .. n - 1.
#pragma once

#include <optional>
#include <vector>

#include "numeric/types.h"

namespace PeakRules {

// Neighbouring scan positions i and j lie on one chromosome exactly when their
// intervals differ by at most 1: the last marker of a chromosome starts no
// interval, so the intervals of two chromosomes differ by at least 2.
bool same_chromosome(const std::vector<int>& interval, int i, int j);

// Scan indices first .. last, both included.
struct span {
    int first = 0;
    int last = 0;
    bool operator==(const span& o) const { return first == o.first && last == o.last; }
};

// The window of position e: at most `steps` positions on each side, never
// past the first or last position of e's chromosome.
span peak_window(const std::vector<int>& interval, int e, int steps);

// Whether e is a peak of its window: its F is at least that of every other
// position of the window, and at least 1. A window holding e alone imposes
// nothing; ties make every tied position of a plateau a peak.
bool is_peak(const Vec& F, const std::vector<int>& interval, int e, int steps);

// The peaks of a profile in scan order, with windows of `steps` positions on
// each side. With a critical F only positions at or above it are candidates,
// and an F of 0 (a test without degrees of freedom) never is; without one,
// every position is.
std::vector<int> find_peaks(const Vec& F, const std::vector<int>& interval, int steps,
                            std::optional<double> critical_F);

// From position j one position at a time in direction `step` (-1 or +1): the
// first position for which stop(i) holds (that position included), or the
// last position of j's chromosome in that direction. j itself is not judged.
template <class Stop>
int reach(const std::vector<int>& interval, int j, int step, Stop stop) {
    const int n = static_cast<int>(interval.size());
    int i = j;
    while (i + step >= 0 && i + step < n && same_chromosome(interval, i, i + step)) {
        i += step;
        if (stop(i)) break;
    }
    return i;
}

// The support interval of the peak at j of a profile of F tests with df1 and
// df2 degrees of freedom: on each side out to the first position whose
// p-value exceeds ten times the peak's (included), or to the end of the
// chromosome's positions.
span support_span(const Vec& F, const std::vector<int>& interval, int j, double df1, double df2);

// A QTL as the merge sees it: its chromosome, its support interval (closed)
// and the F of its peak.
struct supported_peak {
    int chromosome = 0;
    double lower = 0;
    double upper = 0;
    double F = 0;
};

// The QTL that stay when those with overlapping support intervals on one
// chromosome are merged, as indices into `qtl` in their order. Of two that
// overlap (touching ends included) the one with the smaller F goes; on equal F
// the earlier goes, and the later one is compared again with those after it.
std::vector<int> merge_overlaps(const std::vector<supported_peak>& qtl);

}  // namespace PeakRules

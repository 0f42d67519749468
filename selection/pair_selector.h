// The pair operations of an interaction selector, as the epistasis mapping
// object uses them: the pair selection of every trait, the interval pairs of
// the partial two-dimensional scan, and the interaction cofactors of a pair.
// mk_slct_I implements it, for every column kind; the interval selector
// mk_slct knows nothing of pairs.
//
// Indexing as in mk_slct: t a trait from 0, g an interval (global 1-based
// number of its left marker).
#pragma once

#include <array>
#include <vector>

#include "numeric/types.h"

class pair_selector {
public:
    // The whole pair selection for every trait; after the interval selection.
    virtual void select_interaction() = 0;
    // Interval pairs of the two-dimensional scan, per trait two parallel lists
    // (first intervals, second intervals; first < second), ascending by first
    // then second interval.
    virtual void get_scan_pairs(std::vector<std::array<std::vector<int>, 2>>& out) const = 0;
    // Replaces `out` with the interaction cofactors of trait t for a test of
    // the interval pair (g1, g2); false when t has none.
    virtual bool get_pair_cofactors(int t, int g1, int g2, Mat& out) const = 0;

protected:
    // Used, never owned through this interface.
    ~pair_selector() = default;
};

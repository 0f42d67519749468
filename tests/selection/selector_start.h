// Starts a selector in a test with a permutation count: P permutations for
// the critical values, or the false discovery rate for P = 0.
#pragma once

#include "selection/mk_slct.h"
#include "selection/selection_options.h"

inline threshold_choice thresholds_for(int P) {
    return P > 0 ? threshold_choice::permutation(P) : threshold_choice::false_discovery_rate();
}

// s.init with `options` and the thresholds of P.
inline void start_selector(mk_slct& s, int P, selection_options options = selection_options{}) {
    options.thresholds = thresholds_for(P);
    s.init(options);
}

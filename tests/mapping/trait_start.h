// Starts the per-trait data of a mapping object in a test with a permutation
// count: P permutations for the scan thresholds, or the false discovery rate
// for P = 0; the object's other options stay.
#pragma once

#include "mapping/mapping_options.h"
#include "mapping/mcim.h"

inline void start_traits(MCIM& m, int P) {
    mapping_options o = m.get_options();
    o.thresholds = P > 0 ? threshold_choice::permutation(P) : threshold_choice::false_discovery_rate();
    m.set_options(o);
    m.init_trait_data();
}

// Marker interval interaction selection with environment interactions.
//
// The pair selection of mk_slct_I in every step, on the interval columns of
// mk_slct_E (the 8 flanking-marker columns crossed with the environments) and
// on interaction columns crossed with the environments the same way
// (interaction_X: column i * env_num + e is pair column i times the indicator
// of environment e; marker_pair_columns: column kind * env_num + e), so every
// interval test, pair test, stepwise step and cofactor covers the effects and
// their environment interactions together.
//
// Both bases derive virtually from mk_slct, so the class holds a single
// mk_slct part, which it constructs itself (mk_slct_E's constructor sets the
// crossed columns). It adds no state.
#pragma once

#include "selection/mk_slct_e.h"
#include "selection/mk_slct_i.h"

class mk_slct_IE : public mk_slct_I, public mk_slct_E {
public:
    // Keeps a reference to the population object; it must outlive the selector.
    explicit mk_slct_IE(const data& pop);
    ~mk_slct_IE() override;
};

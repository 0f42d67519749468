// Marker interval interaction selection with environment interactions.
//
// The pair selection of mk_slct_I in every step, on the interval columns of
// mk_slct_E (the 8 flanking-marker columns crossed with the environments) and
// on interaction columns crossed with the environments the same way, so every
// interval test, pair test, stepwise step and cofactor covers the effects and
// their environment interactions together.
//
// Both bases derive virtually from mk_slct, so the class holds a single
// mk_slct part, which it constructs itself. It adds no state.
#pragma once

#include "selection/mk_slct_e.h"
#include "selection/mk_slct_i.h"

class mk_slct_IE : public mk_slct_I, public mk_slct_E {
public:
    // Keeps a reference to the population object; it must outlive the selector.
    explicit mk_slct_IE(const data& pop);
    ~mk_slct_IE() override;

    // Replaces `out` with the 8 columns of mk_slct_I::interaction_X crossed
    // with the environment indicators of trait t: column i * env_num + e is
    // pair column i times the indicator of environment e (environments in
    // order of first appearance), 8 x env_num columns over the present
    // observations of t. Throws "Empty matrix! MatFunc::interact_coeff" when
    // the trait has no environment columns (a single environment).
    void interaction_X(int t, int g1, int g2, Mat& out) const override;
    // The number of environment columns of trait t.
    int pair_levels(int t) const override;
    // The marker-pair columns crossed the same way: column kind * env_num + e
    // is the kind's product times the indicator of environment e.
    void marker_pair_columns(int t, int a, int b, double* const* out) const override;
};

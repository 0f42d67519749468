// Candidate marker interval selection with environment interactions.
//
// The selection procedure is that of mk_slct in every step; only the design
// columns of an interval change: each of the 8 flanking-marker columns is
// crossed with every environment, so that an interval is represented by its
// marker effects within each environment. Every user of interval_X (the
// interval tests, the candidates' columns, the stepwise thinning and the
// cofactors handed to the genome scan) then works on the crossed columns.
//
// The class derives virtually and adds no state, so a selector that combines
// it with the interaction variant holds a single mk_slct part; such a class
// constructs the mk_slct part itself.
#pragma once

#include "selection/mk_slct.h"

class mk_slct_E : public virtual mk_slct {
public:
    // Keeps a reference to the population object; it must outlive the selector.
    explicit mk_slct_E(const data& pop);
    ~mk_slct_E() override;

    // Replaces `out` with the 8 columns of mk_slct::interval_X crossed with the
    // environment indicators of trait t: column i * env_num + e is column i
    // (additive left maternal, left offspring, right maternal, right offspring,
    // then the same four for dominance) times the indicator of environment e
    // (environments in order of first appearance), so 8 x env_num columns over
    // the present observations of t. Throws "Empty matrix! MatFunc::interact_coeff"
    // when the trait has no environment columns (a single environment).
    void interval_X(int t, int g, Mat& out) const override;
};

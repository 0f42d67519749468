// Candidate marker interval selection with environment interactions.
//
// The selection procedure is that of mk_slct in every step; only the design
// columns of an interval change: each of the 8 flanking-marker columns is
// crossed with every environment (mk_slct::columns::by_environment), so that
// an interval is represented by its marker effects within each environment.
// Every user of interval_X (the interval tests, the candidates' columns, the
// stepwise thinning and the cofactors handed to the genome scan) then works
// on the crossed columns: column i * env_num + e is column i of the plain
// interval (additive left maternal, left offspring, right maternal, right
// offspring, then the same four for dominance) times the indicator of
// environment e, and interval_X throws "Empty matrix! MatFunc::interact_coeff"
// when the trait has no environment columns (a single environment).
//
// The class derives virtually and adds no state, so a selector that combines
// it with the interaction variant holds a single mk_slct part; such a class
// constructs the mk_slct part itself, and this class's constructor sets the
// crossed columns.
#pragma once

#include "selection/mk_slct.h"

class mk_slct_E : public virtual mk_slct {
public:
    // Keeps a reference to the population object; it must outlive the selector.
    explicit mk_slct_E(const data& pop);
    ~mk_slct_E() override;
};

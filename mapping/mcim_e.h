// Mixed-model composite interval mapping with environment interactions, for
// data from two or more environments.
//
// The analysis runs as in MCIM (selection, genome scan, thresholds, peaks and
// QTL list), with two differences:
// - the columns of a putative QTL (Am, Ae, Dm, De) are crossed with the
//   environments, so every scan and stepwise test covers the effects and
//   their environment interactions together (4 x env_num columns);
// - the effect model gives every QTL, next to its four fixed effects, one
//   random environment-interaction factor per effect (AmE, AeE, DmE, DeE),
//   whose predictions in each environment stand in the effect table after
//   the four main effects.
// The class computes no variance components and no heritabilities: its
// heritability and variance-component texts stay empty, so the companion
// file of the result holds only the "_trait" lines.
//
// The class is MCIM with three parts chosen by its constructor:
// column_kind (crossed columns), qtl_table and computes_heritabilities.
// Its effect model (MCIM::estimate_effects): mean (fixed), replications and
// environments (random), and for every QTL Am, Ae, Dm, De (fixed), each with
// its environment interaction AmE, AeE, DmE, DeE (random, one level per
// environment); Gibbs sampling, or the jackknife with prediction (groups of
// env_num consecutive observations) when the Gibbs sample size is 0. Its
// effect table: the header "QTL", "interval", "position", "range", then
// "Am", "Ae", "Dm", "De" each with a "P-Value", then AmE1, AmE2, ..., AeE1,
// ..., DmE1, ..., DeE1, ... each with a "P-Value" (effect titles padded to
// the value width, "P-Value" to 12); one row per QTL: row head with range,
// estimate and p-value of Am, Ae, Dm, De, then the prediction and p-value of
// AmE, AeE, DmE, DeE in every environment.
//
// The QTL columns are those of MCIM::qtl_X (Am, Ae, Dm, De) crossed with the
// environment indicators of the trait (column i * env_num + e is column i
// times the indicator of environment e, order of first appearance), so
// qtl_X throws "Empty matrix! MatFunc::interact_coeff" with a single
// environment. The selector is an mk_slct_E (intervals crossed with the
// environments). The class derives virtually and adds no state; a class
// derived from it constructs the MCIM part itself.
#pragma once

#include <memory>

#include "mapping/mcim.h"
#include "selection/mk_slct_e.h"

class MCIM_E : public virtual MCIM {
public:
    // Takes ownership of the selector; keeps a reference to the population
    // object, which must outlive the mapping object.
    MCIM_E(std::unique_ptr<mk_slct_E> selector, const data& pop, const mapping_options& options = mapping_options{});
    ~MCIM_E() override;
};

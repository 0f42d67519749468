// Epistasis mapping with environment interactions, for data from two or more
// environments.
//
// MCIM_IE runs the whole search of MCIM_I (selection, 1D scan, interaction
// selection, partial 2D scan, QTL pairs, final filter, adjustment) with every
// design column of a locus or of a locus pair crossed with the environments,
// so each test covers the effects and their environment interactions
// together. Its effect model carries every effect as a fixed effect followed
// by its environment interactions as a random factor, and its effect tables
// list, for each effect, the estimate (with standard error and p-value) and
// then its prediction and p-value in every environment. It computes no
// variance components and no heritabilities: the heritability texts stay
// empty, so the companion file holds only the "_trait" lines.
//
// Crossing a column group G with the environments (column_crossing): for
// each column of G in order, its element-wise products with each environment
// indicator of the trait in order (|G| x env_num columns). The object is an
// MCIM_I whose columns are crossed so: qtl_X and epi_X give the crossed
// columns of a locus and of a pair.
//
// The class is MCIM_I with parts chosen by its constructor: column_kind
// (crossed columns), qtl_table and pair_table, computes_heritabilities.
// Its effect model (MCIM_I::estimate_effects): mean (fixed), replications
// and environments (random); per QTL Am, Ae, Dm, De and per kind AmAm,
// AeAe, AmAe, AeAm and pair the fixed effect followed by its environment
// interaction (random). Gibbs sampling, or the jackknife with prediction in
// groups of env_num observations. A table line is kept when any of its
// p-values (fixed or per environment) is below the QTL level. Header lines:
// "QTL", "interval", "position", "range" (or the two locus heads "QTL_i" ...
// "range_j"), then for each of Am, Ae, Dm, De (or AmAm, AeAe, AmAe, AeAm):
// the kind, "SE", "P-Value", and per environment e the kind + "E" + e and
// "P-Value". Titles of values padded to the value width, the others to 12.
#pragma once

#include <memory>

#include "mapping/mcim_i.h"

class MCIM_IE : public MCIM_I {
public:
    // Takes ownership of the selector (normally an mk_slct_IE); keeps a
    // reference to the population object, which must outlive the mapping
    // object.
    MCIM_IE(interaction_selector selector, const data& pop, const mapping_options& options = mapping_options{});
    ~MCIM_IE() override;
};

// The parts of an analysis that follow from its column kind and from whether
// it maps epistasis, in one place: the layouts of its two effect tables and
// whether its effect models give heritabilities. The mapping object takes
// them from here in its constructor, with the column kind of its selector.
//
// The four analyses:
//   plain columns, no epistasis: the QTL table "A_m", "A_Em", "D_m", "D_Em",
//     each with "SE" and "P-Value", every row kept; heritabilities.
//   plain columns, epistasis: the same QTL table, a row kept only when one of
//     its p-values is below the QTL level; the epistasis table "AmAm",
//     "AeAe", "AmAe", "AeAm" the same way; heritabilities.
//   crossed with the environments, no epistasis: the QTL table "Am", "Ae",
//     "Dm", "De", each with "P-Value" only, then per effect its prediction
//     and "P-Value" in every environment ("AmE1", "AmE2", ..., "AeE1", ...),
//     every row kept; no heritabilities.
//   crossed with the environments, epistasis: both tables with "SE" and
//     "P-Value", each effect followed by its prediction and "P-Value" in
//     every environment, a row kept when any of its p-values (of an effect or
//     of an environment) is below the QTL level; no heritabilities.
// With the columns crossed, every effect of the effect model comes with its
// environment interaction (a random factor, one level per environment) and
// the model gives no variance components for heritabilities: the companion
// file holds only the "_trait" lines.
#pragma once

#include "mapping/effect_table.h"
#include "selection/mk_slct.h"

class data;

struct analysis_variant {
    effect_table_layout qtl_table;   // the QTL table
    effect_table_layout pair_table;  // the epistasis table (epistasis analyses)
    bool computes_heritabilities = true;
};

// The parts of the analysis with columns `kind`, with or without epistasis.
analysis_variant variant_of(mk_slct::columns kind, bool epistasis);

// The column kind of an analysis of `pop`: crossed with the environments
// when it has two or more, plain otherwise.
mk_slct::columns column_kind_for(const data& pop);

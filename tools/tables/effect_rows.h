// The long form shared by qtl_effects.tsv and epistasis_effects.tsv: a row
// per locus (or pair) and effect.
#pragma once

#include "tools/tables/table_input.h"
#include "tools/tables/tsv.h"

namespace EffectRows {

// The column names: trait, trait_name, the locus columns of each of `loci`
// loci (suffixes "_i", "_j" for two), effect, environment, mode, estimate,
// se, p, significant.
std::vector<std::string> columns(int loci);

// Appends the rows of `table` (of trait `t`) to `out`, loci in genome order.
void append(tsv_table& out, const table_input& in, const trait_result& t, const effect_table& table, int loci);

}  // namespace EffectRows

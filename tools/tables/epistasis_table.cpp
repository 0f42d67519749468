/*
 * Gathers the epistasis effects of the result's traits into one table, two loci per row.
 */
#include "tools/tables/effect_rows.h"
#include "tools/tables/tables.h"

namespace Tables {

tsv_table epistasis_effects(const table_input& in) {
    tsv_table out(EffectRows::columns(2));
    for (const trait_result& t : in.result.traits) EffectRows::append(out, in, t, t.epistasis_effects, 2);
    return out;
}

}  // namespace Tables

/*
 * Gathers the QTL effects of the result's traits into one table, one locus per row.
 */
#include "tools/tables/effect_rows.h"
#include "tools/tables/tables.h"

namespace Tables {

tsv_table qtl_effects(const table_input& in) {
    tsv_table out(EffectRows::columns(1));
    for (const trait_result& t : in.result.traits) EffectRows::append(out, in, t, t.qtl_effects, 1);
    return out;
}

}  // namespace Tables

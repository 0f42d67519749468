// Table layouts and heritabilities of the four analyses.
#include "mapping/analysis_variant.h"

#include "input/data.h"

analysis_variant variant_of(mk_slct::columns kind, bool epistasis) {
    using levels = effect_table_layout::levels;
    analysis_variant v;
    switch (kind) {
        case mk_slct::columns::plain:
            // The last value is significant_rows_only, so without epistasis every QTL row is kept.
            // The pair table is filled in either way.
            v.qtl_table = {{"A_m", "A_Em", "D_m", "D_Em"}, true, levels::none, epistasis};
            v.pair_table = {{"AmAm", "AeAe", "AmAe", "AeAm"}, true, levels::none, true};
            v.computes_heritabilities = true;
            break;
        case mk_slct::columns::by_environment:
            // With two environments the first layout runs Am, SE, P-Value, AmE1, P-Value, AmE2,
            // P-Value, then Ae; the second gives the four effects without SE first, then AmE1
            // onwards.
            if (epistasis)
                v.qtl_table = {{"Am", "Ae", "Dm", "De"}, true, levels::after_each_effect, true};
            else
                v.qtl_table = {{"Am", "Ae", "Dm", "De"}, false, levels::after_all_effects, false};
            v.pair_table = {{"AmAm", "AeAe", "AmAe", "AeAm"}, true, levels::after_each_effect, true};
            v.computes_heritabilities = false;
            break;
    }
    return v;
}

mk_slct::columns column_kind_for(const data& pop) {
    // A single environment has no other to interact with, so it takes the plain columns.
    return pop.get_env_num() >= 2 ? mk_slct::columns::by_environment : mk_slct::columns::plain;
}

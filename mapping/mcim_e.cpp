// Environment-interaction mapping: crossed QTL columns, the effect model with
// one random interaction factor per QTL effect, its effect table and no
// heritabilities.
#include "mapping/mcim_e.h"

MCIM_E::MCIM_E(std::unique_ptr<mk_slct_E> slct, const data& population, const mapping_options& options)
    : MCIM(std::move(slct), population, options) {
    column_kind = mk_slct::columns::by_environment;
    qtl_table = {{"Am", "Ae", "Dm", "De"}, false, effect_table_layout::levels::after_all_effects, false};
    computes_heritabilities = false;
}

MCIM_E::~MCIM_E() = default;

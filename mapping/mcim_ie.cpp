// Epistasis mapping with environment interactions: crossed locus and pair
// columns, the effect model with one random environment factor per effect,
// and its two effect tables.
#include "mapping/mcim_ie.h"

MCIM_IE::MCIM_IE(interaction_selector slct, const data& population, const mapping_options& options)
    : MCIM_I(std::move(slct), population, options) {
    column_kind = mk_slct::columns::by_environment;
    using levels = effect_table_layout::levels;
    qtl_table = {{"Am", "Ae", "Dm", "De"}, true, levels::after_each_effect, true};
    pair_table = {{"AmAm", "AeAe", "AmAe", "AeAm"}, true, levels::after_each_effect, true};
    computes_heritabilities = false;
}

MCIM_IE::~MCIM_IE() = default;

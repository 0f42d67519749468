// Epistasis mapping with environment interactions: crossed locus and pair
// columns, the effect model with one random environment factor per effect,
// and its two effect tables.
#include "mapping/mcim_ie.h"

#include <sstream>

MCIM_IE::MCIM_IE(std::unique_ptr<mk_slct> slct, const data& population, const mapping_options& options)
    : MCIM_I(std::move(slct), population, options)
{
    column_kind = mk_slct::columns::by_environment;
    using levels = effect_table_layout::levels;
    qtl_table = {{"Am", "Ae", "Dm", "De"}, true, levels::after_each_effect, true};
    pair_table = {{"AmAm", "AeAe", "AmAe", "AeAm"}, true, levels::after_each_effect, true};
}

MCIM_IE::~MCIM_IE() = default;

void MCIM_IE::estimate_effects(int decimals)
{
    std::ostringstream buf;
    effect_table::set_up(buf, decimals);
    // No heritabilities here: their texts stay empty.
    reset_effect_members();

    // y = mean (fixed) + replications + environments (random)
    //   + per QTL: Am, Ae, Dm, De (fixed), each with its environment interaction (random)
    //   + per kind and pair: the epistatic effect (fixed), its environment interaction (random).
    const int iw = interval_width();
    for_each_trait_model([this](int t) { return fit_epistasis_model(t); }, [&](int t, const trait_effect_model& m) {
        read_qtl_effects(t, m, buf, iw, decimals + 8, opts.max_decimal);
        read_pair_effects(t, m, buf, iw, decimals + 8, opts.max_decimal);
    });
}

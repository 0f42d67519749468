// Environment-interaction mapping: crossed QTL columns, the effect model with
// one random interaction factor per QTL effect, and its effect table.
#include "mapping/mcim_e.h"

#include <sstream>
#include <string>
#include <vector>

MCIM_E::MCIM_E(std::unique_ptr<mk_slct_E> slct, const data& population, const mapping_options& options)
    : MCIM(std::move(slct), population, options)
{
    column_kind = mk_slct::columns::by_environment;
    qtl_table = {{"Am", "Ae", "Dm", "De"}, false, effect_table_layout::levels::after_all_effects, false};
}

MCIM_E::~MCIM_E() = default;

void MCIM_E::estimate_effects(int decimals)
{
    std::ostringstream buf;
    effect_table::set_up(buf, decimals);

    qtl_num.assign(trait_num, 0);
    clear_effect_texts();
    pop_mean.assign(trait_num, 0.0);
    for (int k = 0; k < 4; ++k) {
        eff_est[k].assign(trait_num, Vec());
        eff_p[k].assign(trait_num, Vec());
        eff_env_est[k].assign(trait_num, std::vector<Vec>());
        eff_env_p[k].assign(trait_num, std::vector<Vec>());
    }
    // No heritabilities here: the texts of the companion file stay empty.

    // y = mean (fixed) + replications + environments (random)
    //   + per QTL: Am, Ae, Dm, De (fixed), each with its environment
    //     interaction AmE, AeE, DmE, DeE (random).
    const int iw = interval_width();
    for_each_trait_model([this](int t) { return fit_qtl_model(t); }, [&](int t, const trait_effect_model& m) {
        read_qtl_effects(t, m, buf, iw, decimals + 8, decimals);
    });
}

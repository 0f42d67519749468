// The final effect model of a trait handed to the genotype prediction.
#include "mapping/mcim.h"
#include "mapping/mcim_i.h"
#include "mapping/prediction.h"

namespace {

// Entry q of a per-trait, per-QTL (or per-pair) list, empty when the list
// was never filled (no environments).
const Vec& env_entry(const std::vector<std::vector<Vec>>& per_trait, int t, int q)
{
    static const Vec none;
    if (t >= static_cast<int>(per_trait.size())) return none;
    const std::vector<Vec>& per_qtl = per_trait[t];
    return q < static_cast<int>(per_qtl.size()) ? per_qtl[q] : none;
}

}  // namespace

fitted_effects MCIM::get_fitted_effects(int t) const
{
    fitted_effects out;
    out.mean = pop_mean[t];
    const int nq = static_cast<int>(eff_est[0][t].size());
    for (int q = 0; q < nq; ++q) {
        effect_estimates e;
        for (int j = 0; j < 4; ++j) {
            const int kind = table_kind[j];  // Am, Ae, Dm, De
            e.est[j] = eff_est[kind][t][q];
            e.p[j] = eff_p[kind][t][q];
            e.env_est[j] = env_entry(eff_env_est[kind], t, q);
            e.env_p[j] = env_entry(eff_env_p[kind], t, q);
        }
        out.add_qtl(results[t].qtl[q].interval, results[t].qtl[q].pos, e);
    }
    return out;
}

fitted_effects MCIM_I::get_fitted_effects(int t) const
{
    fitted_effects out = MCIM::get_fitted_effects(t);
    const int np = static_cast<int>(epi_eff_est[0][t].size());
    for (int k = 0; k < np; ++k) {
        effect_estimates e;
        for (int kind = 0; kind < 4; ++kind) {  // AmAm, AeAe, AmAe, AeAm
            e.est[kind] = epi_eff_est[kind][t][k];
            e.p[kind] = epi_eff_p[kind][t][k];
            e.env_est[kind] = env_entry(epi_effE_est[kind], t, k);
            e.env_p[kind] = env_entry(epi_effE_p[kind], t, k);
        }
        const std::array<locus, 2>& loci = epistasis_of(t).pairs[k].loci;
        out.add_pair(loci[0].interval, loci[0].pos, loci[1].interval, loci[1].pos, e);
    }
    return out;
}

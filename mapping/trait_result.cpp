// The result of a trait assembled as one value from the mapping object.
#include "mapping/trait_result.h"

#include "mapping/mcim.h"
#include "mapping/mcim_i.h"

namespace {

// Entry t of a per-trait list, or an empty value when the list has none
// (a step that did not run, or a list only one branch fills).
template <class T>
T entry(const std::vector<T>& per_trait, int t)
{
    return t < static_cast<int>(per_trait.size()) ? per_trait[t] : T();
}

}  // namespace

trait_result MCIM::get_result(int t) const
{
    trait_result out = entry(results, t);
    if (t < static_cast<int>(pop_mean.size())) out.effects = get_fitted_effects(t);
    out.h2.var_p = entry(var_p, t);
    out.h2.residual = entry(ve_ratio, t);
    const int nq = static_cast<int>(entry(eff_var[0], t).size());
    out.h2.qtl.assign(nq, {});
    for (int j = 0; j < 4; ++j) {
        const int kind = table_kind[j];
        for (int q = 0; q < nq; ++q) out.h2.qtl[q][j] = eff_var[kind][t][q];
        out.h2.qtl_total[j] = entry(h2_total[kind], t);
    }
    return out;
}

void MCIM::set_result(int t, trait_result r)
{
    results.at(t) = std::move(r);
}

trait_result MCIM_I::get_result(int t) const
{
    trait_result out = MCIM::get_result(t);
    // An epistasis analysis has an epistasis result, empty before the search.
    if (!out.epistasis) out.epistasis.emplace();
    const int np = static_cast<int>(entry(epi_eff_var[0], t).size());
    out.h2.pairs.assign(np, {});
    for (int kind = 0; kind < 4; ++kind) {
        for (int k = 0; k < np; ++k) out.h2.pairs[k][kind] = epi_eff_var[kind][t][k];
        out.h2.pair_total[kind] = entry(epi_h2_total[kind], t);
    }
    return out;
}

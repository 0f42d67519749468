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
    trait_result out;
    out.profile.interval = entry(scan_interval, t);
    out.profile.pos = entry(scan_pos, t);
    out.profile.F = entry(scan_F, t);
    out.profile.p = entry(scan_p, t);
    out.profile.perm_max = entry(perm_max_F, t);
    out.profile.df1 = entry(df1, t);
    out.profile.df2 = entry(df2, t);
    out.critical.F = entry(F_threshold, t);
    out.critical.p = entry(p_threshold, t);
    out.qtl = entry(qtl, t);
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

trait_result MCIM_I::get_result(int t) const
{
    trait_result out = MCIM::get_result(t);
    epistasis_result& e = out.epistasis.emplace();
    e.grid.interval = entry(grid_interval, t);
    e.grid.pos = entry(grid_pos, t);
    e.grid.F = entry(scan_F_2d, t);
    e.grid.p = entry(scan_p_2d, t);
    e.grid.perm_max = entry(perm_max_F_2d, t);
    e.grid.df1 = entry(df1_2d, t);
    e.grid.df2 = entry(df2_2d, t);
    e.critical_2d.F = entry(F_threshold_2d, t);
    e.critical_2d.p = entry(p_threshold_2d, t);
    e.qtl_pairs = entry(qtl_pairs, t);
    e.pairs = entry(epi_pairs, t);
    e.all_peaks = entry(all_peaks_2d, t);
    const int np = static_cast<int>(entry(epi_eff_var[0], t).size());
    out.h2.pairs.assign(np, {});
    for (int kind = 0; kind < 4; ++kind) {
        for (int k = 0; k < np; ++k) out.h2.pairs[k][kind] = epi_eff_var[kind][t][k];
        out.h2.pair_total[kind] = entry(epi_h2_total[kind], t);
    }
    return out;
}

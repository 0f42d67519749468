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

// The statistics of the scan of trait t and its critical value, from the
// per-trait lists of one scan.
void read_scan(int t, const std::vector<Vec>& p, const std::vector<Vec>& perm_max, const Vec& df1,
               const Vec& df2, const Vec& F_critical, const Vec& p_critical, scan_statistics& out,
               ThresholdFunc::critical_value& critical)
{
    out.p = entry(p, t);
    out.perm_max = entry(perm_max, t);
    out.df1 = entry(df1, t);
    out.df2 = entry(df2, t);
    critical.F = entry(F_critical, t);
    critical.p = entry(p_critical, t);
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
    epistasis_result& e = out.epistasis.emplace();
    e.grid.interval = entry(grid_interval, t);
    e.grid.pos = entry(grid_pos, t);
    e.grid.F = entry(scan_F_2d, t);
    read_scan(t, scan_p_2d, perm_max_F_2d, df1_2d, df2_2d, F_threshold_2d, p_threshold_2d, e.grid,
              e.critical_2d);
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

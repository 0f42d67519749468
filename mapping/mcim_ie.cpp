// Epistasis mapping with environment interactions: crossed locus and pair
// columns, the effect model with one random environment factor per effect,
// and its two effect tables.
#include "mapping/mcim_ie.h"

#include <iomanip>
#include <memory>
#include <sstream>
#include <string>

#include "mapping/effect_cells.h"
#include "models/mixed_model.h"

MCIM_IE::MCIM_IE(std::unique_ptr<mk_slct> slct, const data& population, const mapping_options& options)
    : MCIM_I(std::move(slct), population, options)
{
    column_kind = mk_slct::columns::by_environment;
}

MCIM_IE::~MCIM_IE() = default;

bool MCIM_IE::write_env_cells(std::ostream& os, int w, int decimals, const Vec& e, const Vec& p) const
{
    EffectCells::write_predictions(os, w, decimals, e, p);
    bool significant = false;
    for (std::size_t i = 0; i < e.size() && i < p.size(); ++i)
        significant = significant || p[i] < opts.SL_QTL;
    return significant;
}

void MCIM_IE::estimate_effects(int decimals)
{
    const int iw = interval_width();
    const int vw = decimals + 8;
    const int dec = opts.max_decimal;
    std::ostringstream buf;
    buf.setf(std::ios::fixed, std::ios::floatfield);
    buf.setf(std::ios::left, std::ios::adjustfield);
    buf.precision(decimals);
    // No heritabilities here: their texts stay empty.
    reset_effect_members();
    for (int kind = 0; kind < 4; ++kind) {
        epi_effE_est[kind].assign(trait_num, std::vector<Vec>());
        epi_effE_p[kind].assign(trait_num, std::vector<Vec>());
        eff_env_est[kind].assign(trait_num, std::vector<Vec>());
        eff_env_p[kind].assign(trait_num, std::vector<Vec>());
    }

    // y = mean (fixed) + replications + environments (random)
    //   + per QTL: Am, Ae, Dm, De (fixed), each with its environment interaction (random)
    //   + per kind and pair: the epistatic effect (fixed), its environment interaction (random).
    for_each_trait_model([this](int t) { return fit_epistasis_model(t); }, [&](int t, const trait_effect_model& m) {
        const int nq = static_cast<int>(results[t].qtl.size());
        const int np = static_cast<int>(epistasis_of(t).pairs.size());
        qtl_num[t] = nq;
        epi_num[t] = np;
        pop_mean[t] = m.model.read(m.mean).b;

        for (int k = 0; k < 4; ++k) {
            eff_est[k][t].assign(nq, 0.0);
            eff_p[k][t].assign(nq, 0.0);
            eff_env_est[k][t].assign(nq, Vec());
            eff_env_p[k][t].assign(nq, Vec());
        }
        if (nq > 0) effect_header(t, iw, vw);
        for (int q = 0; q < nq; ++q) {
            write_row_head(results[t].qtl[q].interval, buf, iw, true, results[t].qtl[q].pos, results[t].qtl[q].lower,
                           results[t].qtl[q].upper);
            bool kept = false;
            for (int j = 0; j < 4; ++j) {
                const effect_model::estimate e = m.model.read(m.qtl[q][j]);
                eff_est[table_kind[j]][t][q] = e.b;
                eff_p[table_kind[j]][t][q] = e.p;
                kept = write_effect(buf, vw, dec, e.b, e.se, e.p) || kept;
                eff_env_est[table_kind[j]][t][q] = e.levels;
                eff_env_p[table_kind[j]][t][q] = e.levels_p;
                kept = write_env_cells(buf, vw, dec, e.levels, e.levels_p) || kept;
            }
            if (kept) effect_lines[t].push_back(buf.str());
            buf.str("");
        }

        for (int kind = 0; kind < 4; ++kind) {
            epi_eff_est[kind][t].assign(np, 0.0);
            epi_eff_p[kind][t].assign(np, 0.0);
            epi_effE_est[kind][t].assign(np, Vec());
            epi_effE_p[kind][t].assign(np, Vec());
        }
        epi_kept[t].assign(np, 0);
        if (np > 0) epi_effect_header(t, iw, vw);
        for (int k = 0; k < np; ++k) {
            write_pair_head(t, k, buf, iw);
            bool kept = false;
            for (int kind = 0; kind < 4; ++kind) {
                const effect_model::estimate e = m.model.read(m.pairs[k][kind]);
                epi_eff_est[kind][t][k] = e.b;
                epi_eff_p[kind][t][k] = e.p;
                kept = write_effect(buf, vw, dec, e.b, e.se, e.p) || kept;
                epi_effE_est[kind][t][k] = e.levels;
                epi_effE_p[kind][t][k] = e.levels_p;
                kept = write_env_cells(buf, vw, dec, e.levels, e.levels_p) || kept;
            }
            if (kept) epi_effect_lines[t].push_back(buf.str());
            epi_kept[t][k] = kept ? 1 : 0;
            buf.str("");
        }
    });
}

void MCIM_IE::kind_titles(std::ostream& os, const char* kind, int vw) const
{
    os << std::setw(vw) << kind << std::setw(12) << "SE" << std::setw(12) << "P-Value";
    for (int e = 1; e <= env_num; ++e)
        os << std::setw(vw) << kind + ("E" + std::to_string(e)) << std::setw(12) << "P-Value";
}

void MCIM_IE::effect_header(int t, int iw, int vw)
{
    std::ostringstream buf;
    buf.setf(std::ios::left, std::ios::adjustfield);
    buf << std::setw(10) << "QTL" << std::setw(iw) << "interval" << std::setw(12) << "position"
        << std::setw(15) << "range";
    for (const char* kind : {"Am", "Ae", "Dm", "De"}) kind_titles(buf, kind, vw);
    effect_lines[t].insert(effect_lines[t].begin(), buf.str());
}

void MCIM_IE::epi_effect_header(int t, int iw, int vw)
{
    std::ostringstream buf;
    buf.setf(std::ios::left, std::ios::adjustfield);
    write_pair_titles(buf, iw);
    for (const char* kind : {"AmAm", "AeAe", "AmAe", "AeAm"}) kind_titles(buf, kind, vw);
    epi_effect_lines[t].insert(epi_effect_lines[t].begin(), buf.str());
}

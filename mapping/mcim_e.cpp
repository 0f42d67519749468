// Environment-interaction mapping: crossed QTL columns, the effect model with
// one random interaction factor per QTL effect, and its effect table.
#include "mapping/mcim_e.h"

#include <array>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>

#include "mapping/effect_cells.h"
#include "models/mixed_model.h"

MCIM_E::MCIM_E(std::unique_ptr<mk_slct_E> slct, const data& population, const mapping_options& options)
    : MCIM(std::move(slct), population, options)
{
    column_kind = mk_slct::columns::by_environment;
}

MCIM_E::~MCIM_E() = default;

void MCIM_E::estimate_effects(int decimals)
{
    const int iw = interval_width();
    const int vw = decimals + 8;
    std::ostringstream buf;
    buf.setf(std::ios::fixed, std::ios::floatfield);
    buf.setf(std::ios::left, std::ios::adjustfield);
    buf.precision(decimals);

    qtl_num.assign(trait_num, 0);
    effect_lines.assign(trait_num, std::vector<std::string>());
    pop_mean.assign(trait_num, 0.0);
    for (int k = 0; k < 4; ++k) {
        eff_est[k].assign(trait_num, Vec());
        eff_p[k].assign(trait_num, Vec());
        eff_env_est[k].assign(trait_num, std::vector<Vec>());
        eff_env_p[k].assign(trait_num, std::vector<Vec>());
    }
    // No heritabilities here: the texts of the companion file stay empty.
    h2_text.assign(trait_num, std::string());
    var_comp_text.assign(trait_num, std::string());

    const auto fit = [this](int t) {
        // y = mean (fixed) + replications + environments (random)
        //   + per QTL: Am, Ae, Dm, De (fixed), each with its environment
        //     interaction AmE, AeE, DmE, DeE (random).
        std::unique_ptr<trait_effect_model> m = new_effect_model(t);
        fit_effect_model(t, m->model);
        return m;
    };
    for_each_trait_model(fit, [&](int t, const trait_effect_model& m) {
        const int nq = static_cast<int>(results[t].qtl.size());
        qtl_num[t] = nq;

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
            std::array<effect_model::estimate, 4> est;
            for (int j = 0; j < 4; ++j) {
                est[j] = m.model.read(m.qtl[q][j]);
                eff_est[table_kind[j]][t][q] = est[j].b;
                eff_p[table_kind[j]][t][q] = est[j].p;
                EffectCells::write_estimate(buf, vw, decimals, est[j].b, est[j].p);
            }
            for (int j = 0; j < 4; ++j) {
                Vec& e = eff_env_est[table_kind[j]][t][q];
                Vec& p_e = eff_env_p[table_kind[j]][t][q];
                e = est[j].levels;
                p_e = est[j].levels_p;
                EffectCells::write_predictions(buf, vw, decimals, e, p_e);
            }
            effect_lines[t].push_back(buf.str());
            buf.str("");
        }
    });
}

void MCIM_E::effect_header(int t, int iw, int vw)
{
    std::ostringstream buf;
    buf.setf(std::ios::left, std::ios::adjustfield);
    buf << std::setw(10) << "QTL" << std::setw(iw) << "interval" << std::setw(12) << "position"
        << std::setw(15) << "range";
    for (const char* label : {"Am", "Ae", "Dm", "De"})
        buf << std::setw(vw) << label << std::setw(12) << "P-Value";
    for (const char* label : {"AmE", "AeE", "DmE", "DeE"})
        for (int e = 1; e <= env_num; ++e)
            buf << std::setw(vw) << label + std::to_string(e) << std::setw(12) << "P-Value";
    effect_lines[t].insert(effect_lines[t].begin(), buf.str());
}

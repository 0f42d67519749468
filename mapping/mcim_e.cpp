// Environment-interaction mapping: crossed QTL columns, the effect model with
// one random interaction factor per QTL effect, and its effect table.
#include "mapping/mcim_e.h"

#include <iomanip>
#include <memory>
#include <sstream>
#include <string>

#include "mapping/effect_cells.h"
#include "models/mixed_model.h"
#include "numeric/mat_func.h"

MCIM_E::MCIM_E(std::unique_ptr<mk_slct_E> slct, const data& population, const mapping_options& options)
    : MCIM(std::move(slct), population, options)
{
    column_kind = mk_slct::columns::by_environment;
}

MCIM_E::~MCIM_E() = default;

namespace {

// Pushes the columns as fixed effects and, column by column, their crossing
// with the environment indicators as one random factor each.
void push_with_interactions(mixed_model& model, const Mat& columns, const Mat& env, Mat& crossed)
{
    model.push_back_X(columns);
    for (const Vec& column : columns) {
        MatFunc::coeff_interaction(column, env, crossed);
        model.push_back_U(crossed);
    }
}

}  // namespace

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
        //   + per QTL: Am, Ae (fixed), AmE, AeE (random), Dm, De (fixed), DmE, DeE (random).
        std::unique_ptr<mixed_model> owned = new_effect_model(t);
        mixed_model& model = *owned;
        const int nq = static_cast<int>(results[t].qtl.size());
        Mat columns, crossed;
        for (int q = 0; q < nq; ++q) {
            qtl_X_a(t, results[t].qtl[q].interval, results[t].qtl[q].pos, columns);
            push_with_interactions(model, columns, U_env[t], crossed);
            qtl_X_d(t, results[t].qtl[q].interval, results[t].qtl[q].pos, columns);
            push_with_interactions(model, columns, U_env[t], crossed);
        }
        model.set_progress(progress);
        if (opts.Gibbs_sample_size != 0)
            model.gibbs_sampling();
        else
            model.jackknife(true, env_num);
        return owned;
    };
    for_each_trait_model(fit, [&](int t, const mixed_model& model) {
        const int nq = static_cast<int>(results[t].qtl.size());
        qtl_num[t] = nq;

        pop_mean[t] = model._b[0];
        for (int k = 0; k < 4; ++k) {
            eff_est[k][t].assign(nq, 0.0);
            eff_p[k][t].assign(nq, 0.0);
            eff_env_est[k][t].assign(nq, Vec());
            eff_env_p[k][t].assign(nq, Vec());
        }
        if (nq > 0) effect_header(t, iw, vw);
        Vec se_e;
        for (int q = 0; q < nq; ++q) {
            write_row_head(results[t].qtl[q].interval, buf, iw, true, results[t].qtl[q].pos, results[t].qtl[q].lower,
                           results[t].qtl[q].upper);
            // Fixed effects count from the last fixed column (Am of QTL q is
            // 4 (nq - q) - 1 from the end), random components from the
            // residual (AmE of QTL q is component 4 (nq - q) from the end).
            for (int i = 1; i <= 4; ++i) {
                const int d = 4 * (nq - q) - i;
                double b = 0, se = 0, p = 1;
                model.output_b(d, b, se, p);
                eff_est[table_kind[i - 1]][t][q] = b;
                eff_p[table_kind[i - 1]][t][q] = p;
                EffectCells::write_estimate(buf, vw, decimals, b, p);
            }
            for (int j = 0; j < 4; ++j) {
                Vec& e = eff_env_est[table_kind[j]][t][q];
                Vec& p_e = eff_env_p[table_kind[j]][t][q];
                model.output_e(4 * (nq - q) - j, e, se_e, p_e);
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

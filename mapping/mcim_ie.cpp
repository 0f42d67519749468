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
#include "numeric/mat_func.h"

MCIM_IE::MCIM_IE(std::unique_ptr<mk_slct> slct, const data& population, const mapping_options& options)
    : MCIM_I(std::move(slct), population, options)
{
    column_kind = mk_slct::columns::by_environment;
}

MCIM_IE::~MCIM_IE() = default;

namespace {

// Pushes one fixed column and its crossing with the environments as one
// random factor.
void push_with_interaction(mixed_model& model, const Vec& column, const Mat& env, Mat& crossed)
{
    model.push_back_X(column);
    MatFunc::coeff_interaction(column, env, crossed);
    model.push_back_U(crossed);
}

}  // namespace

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

    const auto fit = [this](int t) {
        const int nq = static_cast<int>(results[t].qtl.size());
        const int np = static_cast<int>(epistasis_of(t).pairs.size());
        // y = mean (fixed) + replications + environments (random)
        //   + per QTL: Am, Ae (fixed), AmE, AeE (random), Dm, De (fixed), DmE, DeE (random)
        //   + per kind and pair: the epistatic effect (fixed), its environment factor (random).
        std::unique_ptr<mixed_model> owned = new_effect_model(t);
        mixed_model& model = *owned;
        Mat a, d, a2, crossed;
        for (int q = 0; q < nq; ++q) {
            locus_tables(t, results[t].qtl[q].interval, results[t].qtl[q].pos, a, d);
            for (const Mat* table : {&a, &d}) {
                model.push_back_X(*table);
                for (const Vec& column : *table) {
                    MatFunc::coeff_interaction(column, U_env[t], crossed);
                    model.push_back_U(crossed);
                }
            }
        }
        std::vector<Mat> pair_cols(np);
        for (int k = 0; k < np; ++k) {
            qtl_X_a(t, epistasis_of(t).pairs[k].loci[0].interval, epistasis_of(t).pairs[k].loci[0].pos, a);
            qtl_X_a(t, epistasis_of(t).pairs[k].loci[1].interval, epistasis_of(t).pairs[k].loci[1].pos, a2);
            plain_epi_X(a, a2, pair_cols[k]);
        }
        for (int kind = 0; kind < 4; ++kind)
            for (int k = 0; k < np; ++k) push_with_interaction(model, pair_cols[k][kind], U_env[t], crossed);

        model.set_progress(progress);
        if (opts.Gibbs_sample_size != 0)
            model.gibbs_sampling();
        else
            model.jackknife(true, env_num);
        return owned;
    };
    Vec e, se_e, p_e;
    for_each_trait_model(fit, [&](int t, const mixed_model& model) {
        const int nq = static_cast<int>(results[t].qtl.size());
        const int np = static_cast<int>(epistasis_of(t).pairs.size());
        qtl_num[t] = nq;
        epi_num[t] = np;
        pop_mean[t] = model._b[0];

        // Fixed effects count from the last fixed column, random components
        // from the residual (0).
        for (int k = 0; k < 4; ++k) {
            eff_est[k][t].assign(nq, 0.0);
            eff_p[k][t].assign(nq, 0.0);
            eff_env_est[k][t].assign(nq, Vec());
            eff_env_p[k][t].assign(nq, Vec());
        }
        if (nq > 0) effect_header(t, iw, vw);
        double b = 0, se = 0, p = 1;
        for (int q = 0; q < nq; ++q) {
            write_row_head(results[t].qtl[q].interval, buf, iw, true, results[t].qtl[q].pos, results[t].qtl[q].lower,
                           results[t].qtl[q].upper);
            bool kept = false;
            const int from_end = 4 * (nq + np - q);
            for (int j = 0; j < 4; ++j) {
                model.output_b(from_end - 1 - j, b, se, p);
                eff_est[table_kind[j]][t][q] = b;
                eff_p[table_kind[j]][t][q] = p;
                kept = write_effect(buf, vw, dec, b, se, p) || kept;
                model.output_e(from_end - j, e, se_e, p_e);
                eff_env_est[table_kind[j]][t][q] = e;
                eff_env_p[table_kind[j]][t][q] = p_e;
                kept = write_env_cells(buf, vw, dec, e, p_e) || kept;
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
                const int from_end = (4 - kind) * np - k;
                model.output_b(from_end - 1, b, se, p);
                epi_eff_est[kind][t][k] = b;
                epi_eff_p[kind][t][k] = p;
                kept = write_effect(buf, vw, dec, b, se, p) || kept;
                model.output_e(from_end, e, se_e, p_e);
                epi_effE_est[kind][t][k] = e;
                epi_effE_p[kind][t][k] = p_e;
                kept = write_env_cells(buf, vw, dec, e, p_e) || kept;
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

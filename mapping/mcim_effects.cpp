// QTL effect estimation in one mixed model per trait, the effect table lines,
// variance components, heritabilities and their texts.
#include <algorithm>
#include <array>
#include <exception>
#include <iomanip>
#include <memory>
#include <sstream>
#include <vector>

#include "input/data.h"
#include "mapping/effect_order.h"
#include "mapping/effect_tests.h"
#include "mapping/kept_rows.h"
#include "mapping/mcim.h"
#include "mapping/result_blocks.h"
#include "models/mixed_model.h"
#include "numeric/parallel.h"

void MCIM::estimate_effects(int decimals) {
    reset_effects();

    // y = mean + replications, environments (random) + Am, Ae, Dm, De of
    // every QTL (fixed; with crossed columns each with its environment
    // interaction, random).
    for_each_trait_model([this](int t) { return fit_qtl_model(t); },
                         [&](int t, const trait_effect_model& m) {
                             read_qtl_effects(t, m);
                             if (computes_heritabilities) calcu_heritability(t, m.model.model().var_cmp());
                         });
    write_qtl_tables(decimals);
    // Without heritabilities the texts of the companion file stay empty.
    if (!computes_heritabilities) return;
    write_h2(opts.max_decimal);
    write_var_comp();
}

void MCIM::read_qtl_effects(int t, const trait_effect_model& m) {
    const std::vector<locus>& qtl = results[t].qtl;
    const int nq = static_cast<int>(qtl.size());
    fitted_effects& effects = results[t].effects;
    effects = fitted_effects();
    effects.mean = m.model.read(m.mean).b;
    effects.var_cmp = m.model.model()._var;
    std::vector<group_tests>& tests = results[t].qtl_tests;
    tests.clear();
    for (int q = 0; q < nq; ++q) {
        std::array<effect_model::estimate, 4> est;
        for (int j = 0; j < 4; ++j) est[j] = m.model.read(m.qtl[q][j]);
        group_tests& g = tests.emplace_back(calibrated_tests(m, m.qtl[q]));
        if (g.calibrated) EffectTests::use_calibrated(g, est);
        effects.add_qtl(qtl[q].interval, qtl[q].pos, estimates_of(est));
        const std::string who = trait_label(t) + ": QTL " + position_label(qtl[q].interval, qtl[q].pos);
        keep_row(qtl_table, effects.qtl.back(), who, g);
    }
}

void MCIM::write_qtl_tables(int decimals) {
    const int iw = interval_width();
    const int vw = decimals + 8;
    const effect_table table(qtl_table, vw, env_num);
    for (int t = 0; t < trait_num; ++t) {
        const trait_result& r = results[t];
        std::vector<std::string>& lines = texts[t].effect_lines;
        lines.clear();
        if (r.qtl.empty()) continue;
        effect_header(t, iw, vw);
        for (std::size_t q = 0; q < r.qtl.size() && q < r.effects.qtl.size() && q < r.qtl_tests.size(); ++q) {
            if (!r.qtl_tests[q].kept) continue;
            const locus& l = r.qtl[q];
            std::ostringstream buf;
            effect_table::set_up(buf, decimals);
            write_row_head(l.interval, buf, iw, true, l.pos, l.lower, l.upper);
            table.write_cells(buf, r.effects.qtl[q], decimals);
            lines.push_back(buf.str());
        }
    }
}

group_tests MCIM::calibrated_tests(const trait_effect_model& m, const std::array<effect_model::term, 4>& terms) const {
    // Computed in every run for the record; the tables use them only with
    // calibrated tests.
    EffectTests::request what;
    what.joint = true;
    what.calibrated = true;
    what.level = opts.SL_QTL;
    const mixed_model& model = m.model.model();
    group_tests g = EffectTests::test_group(
        model,
        [&]() -> const gls_covariance& {
            if (!m.covariance) m.covariance = model.covariance();
            return *m.covariance;
        },
        terms, m.background, what);
    g.calibrated = opts.calibrated_tests;
    return g;
}

void MCIM::keep_row(const effect_table_layout& layout, const effect_estimates& e, const std::string& who,
                    group_tests& g) const {
    // With calibrated tests a table that keeps only significant rows keeps
    // those whose effects and levels are significant together (the joint
    // test calibrated_tests made).
    g.kept = KeptRows::row_kept(layout, e, g, opts.SL_QTL, opts.calibrated_tests);
    if (!g.kept) *notes << EffectTests::left_out_note(who, g, opts.SL_QTL, opts.calibrated_tests);
}

std::string MCIM::position_label(int g, double x) const {
    const int c = pop.get_chr_of(g);
    const int k = pop.get_pos_in_chr(g);
    const std::string chr = pop.get_chr_name(c);
    std::ostringstream os;
    os.setf(std::ios::fixed, std::ios::floatfield);
    os.precision(1);
    os << chr << '@' << pop.get_pos(c, k) + x;
    return os.str();
}

std::string MCIM::trait_label(int t) const {
    return "trait " + std::to_string(pop.get_trait_number(t)) + " (" + pop.get_trait_name(t) + ")";
}

std::unique_ptr<MCIM::trait_effect_model> MCIM::new_effect_model(int t) const {
    const trait_background& b = backgrounds[t];
    auto m = std::make_unique<trait_effect_model>(b.y, crossing(t));
    m->mean = m->model.add_fixed(b.X_mean[0]);
    if (rep_num > 1) m->background.push_back(m->model.add_random(b.U_rep).random);
    if (env_num > 1) m->background.push_back(m->model.add_random(b.U_env).random);
    mixed_model& model = m->model.model();
    model._var_method = variance_method::minque1;
    model._fix_method = fixed_method::gls;
    model._pred_method = prediction_method::lup;

    Mat a, d;
    for (const locus& l : results[t].qtl) {
        qtl_X_a(t, l.interval, l.pos, a);
        qtl_X_d(t, l.interval, l.pos, d);
        std::array<effect_model::term, 4>& terms = m->qtl.emplace_back();
        for (int j = 0; j < 4; ++j) terms[j] = m->model.add_effect(j < 2 ? a[j] : d[j - 2]);
    }
    return m;
}

std::unique_ptr<MCIM::trait_effect_model> MCIM::fit_qtl_model(int t) const {
    std::unique_ptr<trait_effect_model> m = new_effect_model(t);
    fit_effect_model(t, m->model);
    return m;
}

void MCIM::fit_effect_model(int t, effect_model& m) const {
    mixed_model& model = m.model();
    model.set_progress(progress);
    if (opts.effects.method == resampling::gibbs)
        model.gibbs_sampling(opts.effects.Gibbs_sample_size);
    else if (opts.calibrated_tests)
        // Each deletion group takes one observation of every environment and
        // replication.
        model.jackknife(!crossing(t).is_identity(), EffectTests::cross_groups(backgrounds[t]));
    else
        model.jackknife(!crossing(t).is_identity(), env_num);
}

void MCIM::for_each_trait_model(const std::function<std::unique_ptr<trait_effect_model>(int)>& fit,
                                const std::function<void(int, const trait_effect_model&)>& read) {
    // With Gibbs sampling the models of several traits are estimated in
    // parallel (each chain has its own stream from the fixed seed), a chunk
    // of traits at a time to bound the memory; the jackknife runs its
    // deletion samples in parallel instead. The results are read trait by
    // trait in order, and a failure is reported where the serial run would
    // report it (a failed fit after the reading of the traits before it).
    const int chunk_size = opts.effects.method == resampling::gibbs ? ParallelFunc::thread_count() : 1;
    for (int t0 = 0; t0 < trait_num; t0 += chunk_size) {
        const int chunk = std::min(chunk_size, trait_num - t0);
        std::vector<std::unique_ptr<trait_effect_model>> models(static_cast<std::size_t>(chunk));
        std::vector<std::exception_ptr> failures(static_cast<std::size_t>(chunk));
        ParallelFunc::parallel_for(chunk, chunk_size, [&](int c, int) {
            try {
                models[static_cast<std::size_t>(c)] = fit(t0 + c);
            } catch (...) {
                failures[static_cast<std::size_t>(c)] = std::current_exception();
            }
        });
        for (int c = 0; c < chunk; ++c) {
            const std::size_t sc = static_cast<std::size_t>(c);
            if (failures[sc]) std::rethrow_exception(failures[sc]);
            read(t0 + c, *models[sc]);
        }
    }
}

void MCIM::reset_effects() {
    for (trait_texts& x : texts) {
        x.effect_lines.clear();
        x.epi_effect_lines.clear();
        x.h2.clear();
        x.epi_h2.clear();
        x.var_comp.clear();
    }
    for (trait_result& r : results) {
        r.effects = fitted_effects();
        r.h2 = heritabilities();
        r.qtl_tests.clear();
        r.pair_tests.clear();
    }
}

effect_estimates MCIM::estimates_of(const std::array<effect_model::estimate, 4>& est) {
    effect_estimates e;
    for (int j = 0; j < 4; ++j) {
        e.est[j] = est[j].b;
        e.p[j] = est[j].p;
        e.env_est[j] = est[j].levels;
        e.env_p[j] = est[j].levels_p;
        e.se[j] = est[j].se;
        e.t[j] = est[j].t;
        e.df[j] = est[j].df;
        e.env_var[j] = est[j].var;
        e.env_se[j] = est[j].levels_se;
        e.env_t[j] = est[j].levels_t;
    }
    return e;
}

void MCIM::effect_header(int t, int iw, int vw) {
    const effect_table table(qtl_table, vw, env_num);
    texts[t].effect_lines.insert(texts[t].effect_lines.begin(), table.titles(effect_table::locus_titles(iw)));
}

void MCIM::calcu_heritability(int t, const Vec&) {
    calcu_var_comp(t);
    geno_freq = {0.25, 0.5, 0.25};
    calcu_qtl_var(t);
    calcu_h2(t);
}

void MCIM::calcu_var_comp(int t) {
    // y = mean + replications + genotypes (one level per cross label), all but
    // the mean random, by iterated MINQUE.
    mixed_model model;
    model.import(backgrounds[t].y);
    model.push_back_X(backgrounds[t].X_mean);
    if (rep_num > 1) model.push_back_U(backgrounds[t].U_rep);
    model._fix_method = fixed_method::gls;
    model._pred_method = prediction_method::lup;
    model._var_method = variance_method::iterative;
    model.push_back_U_labels(pop.get_obs_names(t));
    model.minque_iterative();
    const Vec var = model.var_cmp();
    const double v_g = var[var.size() - 2];
    const double v_e = var[var.size() - 1];
    heritabilities& h = results[t].h2;
    h.var_p = v_g + v_e;
    // Without any variance there is nothing to share out: all of it is
    // residual.
    h.residual = h.var_p > 0 ? v_e / h.var_p : 1.0;
}

void MCIM::calcu_qtl_var(int t) {
    // Variance of an effect of size e: c * e^2, with c = (1 - delta^2) / 2 for
    // Am, Dm and De and c = 2 (1 - f1) + 0.25 - 2.25 delta for Ae, where
    // delta = f0 - f2 (0.5 and 1.25 at the frequencies 0.25, 0.5, 0.25).
    const double delta = geno_freq[0] - geno_freq[2];
    const double c_a = (1 - delta * delta) / 2;
    const double c_e = 2 * (1 - geno_freq[1]) + 0.25 - 2.25 * delta;
    const std::array<double, 4> c = {c_a, c_a, c_e, c_a};  // in model order: Am, Dm, Ae, De
    const std::vector<effect_estimates>& qtl = results[t].effects.qtl;
    heritabilities& h = results[t].h2;
    h.qtl.assign(qtl.size(), {});
    // The estimates and the shares are in table order; the sum is taken
    // effect by effect in model order.
    double sum = 0;
    for (const qtl_effect e : model_order) {
        const int j = table_index(e);
        for (std::size_t q = 0; q < qtl.size(); ++q) {
            if (!(qtl[q].p[j] < opts.SL_effect)) continue;
            double& v = h.qtl[q][j];
            v = c[model_index(e)] * qtl[q].est[j] * qtl[q].est[j];
            sum += v;
        }
    }
    h.var_p += sum;
}

void MCIM::calcu_h2(int t) {
    heritabilities& h = results[t].h2;
    for (int j = 0; j < 4; ++j) {
        h.qtl_total[j] = 0;
        for (std::array<double, 4>& shares : h.qtl) {
            shares[j] = h.var_p > 0 ? shares[j] / h.var_p : 0.0;
            h.qtl_total[j] += shares[j];
        }
    }
}

void MCIM::write_h2(int decimals) {
    for (int t = 0; t < trait_num; ++t) {
        std::ostringstream buf;
        buf.setf(std::ios::fixed, std::ios::floatfield);
        buf.setf(std::ios::left, std::ios::adjustfield);
        buf.precision(decimals);
        const int nq = static_cast<int>(results[t].effects.qtl.size());
        if (nq > 0) {
            buf << ResultBlocks::qtl_heritability << '\n';
            buf << std::setw(10) << ResultBlocks::locus_titles[0];
            for (const char* label : {"h^2(Am)", "h^2(Ae)", "h^2(Dm)", "h^2(De)"}) buf << std::setw(15) << label;
        }
        buf << '\n';
        for (int q = 0; q < nq; ++q) {
            const int g = results[t].qtl[q].interval;
            buf << std::setw(10) << locus_label(g);
            for (int j = 0; j < 4; ++j) buf << std::setw(15) << results[t].h2.qtl[q][j];
            buf << '\n';
        }
        texts[t].h2 = buf.str();
    }
}

void MCIM::write_var_comp() {
    for (int t = 0; t < trait_num; ++t) {
        std::ostringstream buf;
        buf.setf(std::ios::fixed, std::ios::floatfield);
        buf.setf(std::ios::left, std::ios::adjustfield);
        buf.precision(opts.max_decimal);
        const trait_result& r = results[t];
        buf << ResultBlocks::variance_components << " ( " << ResultBlocks::population_mean << ' ' << r.effects.mean
            << '\t' << ResultBlocks::phenotypic_variance << ' ' << r.h2.var_p << '\t'
            << ResultBlocks::total_heritability << ' ' << 1 - r.h2.residual << " )\n";
        for (const char* label : {"V(Am)/V(P)", "V(Ae)/V(P)", "V(Dm)/V(P)", "V(De)/V(P)", "V(e)/V(p)"})
            buf << std::setw(15) << label;
        buf << '\n';
        for (int j = 0; j < 4; ++j) buf << std::setw(15) << r.h2.qtl_total[j];
        buf << std::setw(15) << r.h2.residual << '\n';
        texts[t].var_comp = buf.str();
    }
}

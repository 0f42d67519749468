// QTL and epistatic effects in one mixed model per trait, the two effect
// tables, the variances and heritabilities, and their texts.
#include <array>
#include <iomanip>
#include <memory>
#include <sstream>

#include "input/data.h"
#include "mapping/effect_tests.h"
#include "mapping/mcim_i.h"
#include "mapping/result_blocks.h"
#include "models/mixed_model.h"

// Fits the trait models, turns their estimates into variance shares, and formats tables and texts
// from the stored results. Control enters at estimate_effects: for each trait a model is fitted,
// its estimates are read into results[t], and calcu_heritability works from those stored estimates
// rather than from the model. The text writers come last, because they need the kept marks and the
// shares. One pair index k runs through the epistatic pairs, the model handles, effects.pairs,
// pair_tests and h2.pairs, so the pair list must not be changed or reordered between fitting and
// writing.
void MCIM_I::write_pair_head(int t, int k, std::ostream& os, int iw) const {
    for (int s = 0; s < 2; ++s)
        write_row_head(epistasis_of(t).pairs[k].loci[s].interval, os, iw, true, epistasis_of(t).pairs[k].loci[s].pos,
                       epistasis_of(t).pairs[k].loci[s].lower, epistasis_of(t).pairs[k].loci[s].upper);
}

// Uses the plain products, not epi_X, because the effect model itself supplies the environment
// interaction when columns are crossed; crossed columns here would bring the environments in
// twice.
std::unique_ptr<MCIM::trait_effect_model> MCIM_I::fit_epistasis_model(int t) const {
    std::unique_ptr<trait_effect_model> m = new_effect_model(t);
    const std::vector<epistatic_pair>& pairs = epistasis_of(t).pairs;
    // plain_epi_X yields all four kinds of one pair at once, while the model takes effects kind by
    // kind, so the columns of every pair are built first.
    std::vector<Mat> pair_cols(pairs.size());
    Mat a1, a2;
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        qtl_X_a(t, pairs[k].loci[0].interval, pairs[k].loci[0].pos, a1);
        qtl_X_a(t, pairs[k].loci[1].interval, pairs[k].loci[1].pos, a2);
        plain_epi_X(a1, a2, pair_cols[k]);
    }
    m->pairs.resize(pairs.size());
    // With two pairs the order is AmAm of pair 0, AmAm of pair 1, AeAe of pair 0, and so on. Each
    // handle is stored under [k][kind], so readers need not know this order.
    for (int kind = 0; kind < 4; ++kind)
        for (std::size_t k = 0; k < pairs.size(); ++k) m->pairs[k][kind] = m->model.add_effect(pair_cols[k][kind]);
    fit_effect_model(t, m->model);
    return m;
}

void MCIM_I::estimate_effects(int decimals) {
    reset_effects();

    // y = mean + replications, environments (random) + Am, Ae, Dm, De of
    // every QTL + AmAm of every pair, AeAe, AmAe, AeAm (all fixed; with
    // crossed columns each with its environment interaction, random).
    for_each_trait_model([this](int t) { return fit_epistasis_model(t); },
                         [&](int t, const trait_effect_model& m) {
                             // Both reads must come before calcu_heritability, which takes
                             // estimates and p-values from results[t].effects.
                             read_qtl_effects(t, m);
                             read_pair_effects(t, m);
                             if (computes_heritabilities) calcu_heritability(t, m.model.model().var_cmp());
                         });
    write_qtl_tables(decimals);
    write_pair_tables(decimals);
    // Without heritabilities their texts stay empty.
    if (!computes_heritabilities) return;
    write_h2(opts.max_decimal);
    write_epi_h2();
    write_epi_var_comp();
}

// Clears the tests but only appends to effects.pairs, so entry k matches pair k only if
// effects.pairs is empty on entry.
void MCIM_I::read_pair_effects(int t, const trait_effect_model& m) {
    const std::vector<epistatic_pair>& pairs = epistasis_of(t).pairs;
    const int np = static_cast<int>(pairs.size());
    fitted_effects& effects = results[t].effects;
    std::vector<group_tests>& tests = results[t].pair_tests;
    tests.clear();
    for (int k = 0; k < np; ++k) {
        std::array<effect_model::estimate, 4> est;
        for (int kind = 0; kind < 4; ++kind) est[kind] = m.model.read(m.pairs[k][kind]);
        group_tests& g = tests.emplace_back(calibrated_tests(m, m.pairs[k]));
        // Must come before add_pair, so that what is stored in the effects is the calibrated form
        // whenever the tests are calibrated.
        if (g.calibrated) EffectTests::use_calibrated(g, est);
        const std::array<locus, 2>& loci = pairs[k].loci;
        effects.add_pair(loci[0].interval, loci[0].pos, loci[1].interval, loci[1].pos, estimates_of(est));
        const std::string who = trait_label(t) + ": QTL pair " + position_label(loci[0].interval, loci[0].pos) + " x " +
                                position_label(loci[1].interval, loci[1].pos);
        // Works on the entry just appended; the kept mark in g later decides whether the pair gets
        // a row in the table and in the heritability text.
        keep_row(pair_table, effects.pairs.back(), who, g);
    }
}

void MCIM_I::write_pair_tables(int decimals) {
    const int iw = interval_width();
    const int vw = decimals + 8;
    const effect_table table(pair_table, vw, env_num);
    for (int t = 0; t < trait_num; ++t) {
        const trait_result& r = results[t];
        const std::vector<epistatic_pair>& pairs = epistasis_of(t).pairs;
        std::vector<std::string>& lines = texts[t].epi_effect_lines;
        // Cleared before the empty check, so a trait without pairs ends with no lines instead of
        // those of an earlier call.
        lines.clear();
        if (pairs.empty()) continue;
        epi_effect_header(t, iw, vw);
        // Stops at the shortest of the three lists, since a result may hold fewer effects or tests
        // than pairs.
        for (std::size_t k = 0; k < pairs.size() && k < r.effects.pairs.size() && k < r.pair_tests.size(); ++k) {
            if (!r.pair_tests[k].kept) continue;
            std::ostringstream buf;
            effect_table::set_up(buf, decimals);
            write_pair_head(t, static_cast<int>(k), buf, iw);
            table.write_cells(buf, r.effects.pairs[k], decimals);
            lines.push_back(buf.str());
        }
    }
}

// Inserts at the front whatever lines exist, so a second call without clearing would give two
// headers.
void MCIM_I::epi_effect_header(int t, int iw, int vw) {
    const effect_table table(pair_table, vw, env_num);
    texts[t].epi_effect_lines.insert(texts[t].epi_effect_lines.begin(), table.titles(effect_table::pair_titles(iw)));
}

// The QTL part runs first because the pair variances are added onto var_p, and the genotype
// frequencies must be set before either part.
void MCIM_I::calcu_heritability(int t, const Vec& var_comp) {
    geno_freq = {0.25, 0.5, 0.25};
    calcu_qtl_var(t);

    // V(AmAm) = b^2 e^2, V(AeAe) = c^2 e^2, V(AmAe) = V(AeAm) = b c e^2 with
    // b = (1 - d^2) / 2, c = 2 (1 - f1) + 0.25 - 2.25 d, d = f0 - f2 (0.5 and
    // 1.25 at the frequencies 0.25, 0.5, 0.25); only significant effects count.
    const double delta = geno_freq[0] - geno_freq[2];
    const double b = (1 - delta * delta) / 2;
    const double c = 2 * (1 - geno_freq[1]) + 0.25 - 2.25 * delta;
    // With frequencies 0.25, 0.5, 0.25, b is 0.5 and c is 1.25, giving factors 0.25, 1.5625, 0.625
    // and 0.625. An AeAe estimate of 2 then contributes 1.5625 * 4 = 6.25.
    const double factor[4] = {b * b, c * c, c * b, b * c};
    const std::vector<effect_estimates>& pairs = results[t].effects.pairs;
    heritabilities& h = results[t].h2;
    // Starts every entry at zero, which is what a non-significant effect keeps.
    h.pairs.assign(pairs.size(), {});
    double sum = 0;
    for (int kind = 0; kind < 4; ++kind) {
        for (std::size_t k = 0; k < pairs.size(); ++k) {
            // Written as a negated comparison so that a NaN p-value is skipped too; a p equal to
            // the level does not count.
            if (!(pairs[k].p[kind] < opts.SL_effect)) continue;
            const double e = pairs[k].est[kind];
            h.pairs[k][kind] = factor[kind] * e * e;
            sum += h.pairs[k][kind];
        }
    }
    h.var_p += sum;

    // The residual is the last component, so var_comp must not be empty.
    const double v_e = var_comp.back();
    h.var_p += v_e;
    // Without any variance there is nothing to share out.
    h.residual = h.var_p > 0 ? v_e / h.var_p : 1.0;
    // Called only once var_p holds the QTL, pair and residual variances, the common denominator of
    // the shares.
    calcu_h2(t);
    for (int kind = 0; kind < 4; ++kind) {
        h.pair_total[kind] = 0;
        for (std::array<double, 4>& shares : h.pairs) {
            // Until here h.pairs holds variances; they are divided in place, so this must run once
            // only. A variance of 2 with var_p 10 becomes 0.2.
            shares[kind] = h.var_p > 0 ? shares[kind] / h.var_p : 0.0;
            h.pair_total[kind] += shares[kind];
        }
    }
}

void MCIM_I::write_epi_h2() {
    for (int t = 0; t < trait_num; ++t) {
        std::ostringstream buf;
        buf.setf(std::ios::fixed, std::ios::floatfield);
        buf.setf(std::ios::left, std::ios::adjustfield);
        buf.precision(opts.max_decimal);
        const trait_result& r = results[t];
        const int np = static_cast<int>(r.effects.pairs.size());
        // The bounds check makes a pair without a test count as not kept.
        const auto kept = [&](int k) { return k < static_cast<int>(r.pair_tests.size()) && r.pair_tests[k].kept; };
        bool any_kept = false;
        for (int k = 0; k < np; ++k) any_kept = any_kept || kept(k);
        if (any_kept) {
            buf << ResultBlocks::epistasis_heritability << '\n';
            for (const char* s : {ResultBlocks::first_locus, ResultBlocks::second_locus})
                buf << std::setw(10) << ResultBlocks::locus_titles[0] + std::string(s);
            for (const char* label : {"h^2(AmAm)", "h^2(AeAe)", "h^2(AmAe)", "h^2(AeAm)"})
                buf << std::setw(15) << label;
        }
        // Written even when no pair is kept, so the text of such a trait is a single newline, not
        // an empty string.
        buf << '\n';
        for (int k = 0; k < np; ++k) {
            if (!kept(k)) continue;
            for (int s = 0; s < 2; ++s) buf << std::setw(10) << locus_label(epistasis_of(t).pairs[k].loci[s].interval);
            for (int kind = 0; kind < 4; ++kind) buf << std::setw(15) << r.h2.pairs[k][kind];
            buf << '\n';
        }
        texts[t].epi_h2 = buf.str();
    }
}

void MCIM_I::write_epi_var_comp() {
    for (int t = 0; t < trait_num; ++t) {
        std::ostringstream buf;
        buf.setf(std::ios::fixed, std::ios::floatfield);
        buf.setf(std::ios::left, std::ios::adjustfield);
        buf.precision(opts.max_decimal);
        const trait_result& r = results[t];
        // Total heritability is taken as the complement of the residual share: a residual of 0.4
        // prints 0.6, and a trait without any variance, whose residual is 1, prints 0.
        buf << ResultBlocks::epi_variance_components << '(' << ResultBlocks::population_mean << ' ' << r.effects.mean
            << '\t' << ResultBlocks::phenotypic_variance << ' ' << r.h2.var_p << '\t'
            << ResultBlocks::total_heritability << 1 - r.h2.residual << ")\n";
        for (const char* label : {"V(Am)/V(p)", "V(Ae)/V(p)", "V(Dm)/V(p)", "V(De)/V(p)", "V(AmAm)/V(p)",
                                  "V(AeAe)/V(p)", "V(AmAe)/V(p)", "V(AeAm)/V(p)", "V(e)/V(P)"})
            buf << std::setw(15) << label;
        buf << '\n';
        for (int j = 0; j < 4; ++j) buf << std::setw(15) << r.h2.qtl_total[j];
        // These totals cover every pair with a significant effect, without looking at the kept
        // marks, and are zero for a trait without pairs.
        for (int kind = 0; kind < 4; ++kind) buf << std::setw(15) << r.h2.pair_total[kind];
        buf << std::setw(15) << r.h2.residual << '\n';
        texts[t].var_comp = buf.str();
    }
}

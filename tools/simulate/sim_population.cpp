/*
 * Simulates the experiment from a built Model in four steps: lines, crosses between them, the
 * genetic value of each seed, and trait values with noise. Each step feeds the next, and gamete
 * supplies the meiosis for both lines and seeds. Each step opens its own random stream from the
 * same seed, so a change in the number of draws in one leaves the random numbers of the others as
 * they were. Within a step the order of draws is part of the result: reordering loops changes the
 * output for a given seed.
 */
#include "tools/simulate/sim_population.h"

#include <cmath>
#include <set>

namespace hv_sim {

// Copies from one parental haplotype and changes over with probability step_r between neighbouring
// sites, independently for each step. With a = 0000, b = 1111, a start on a and one switch at k =
// 2, the gamete is 0011.
Haplotype gamete(const Model& m, int c, const Haplotype& a, const Haplotype& b, Rng& rng) {
    const std::size_t n = a.size();
    Haplotype g(n);
    bool on_b = rng.chance(0.5);
    for (std::size_t k = 0; k < n; ++k) {
        // The k > 0 test skips the unused entry 0 and also its random draw.
        if (k > 0 && rng.chance(m.step_r[c][k])) on_b = !on_b;
        g[k] = on_b ? b[k] : a[k];
    }
    return g;
}

std::vector<Line> simulate_lines(const Model& m) {
    Rng rng(m.opt.seed, s_lines);
    std::vector<Line> lines(m.opt.lines);
    for (Line& line : lines) {
        line.resize(m.opt.chromosomes);
        for (int c = 0; c < m.opt.chromosomes; ++c) {
            const std::size_t n = m.sites[c].size();
            // The F1 parent carries one pure P1 and one pure P2 haplotype, so both gametes of a
            // line come from the same pair.
            const Haplotype p1(n, 0), p2(n, 1);
            line[c].push_back(gamete(m, c, p1, p2, rng));
            line[c].push_back(gamete(m, c, p1, p2, rng));
        }
    }
    return lines;
}

std::vector<std::pair<int, int>> simulate_crosses(const Model& m) {
    Rng rng(m.opt.seed, s_crosses);
    const int n = m.opt.lines;
    std::vector<int> order(n);
    std::set<std::pair<int, int>> used;
    std::vector<std::pair<int, int>> crosses;
    for (long c = 0; c < m.opt.crosses; ++c) {
        // A new shuffle every n crosses makes each line a mother once per round, so mother counts
        // differ by at most one.
        if (c % n == 0) {
            for (int i = 0; i < n; ++i) order[i] = i;
            for (int i = n - 1; i > 0; --i) std::swap(order[i], order[rng.below(i + 1)]);
        }
        const int mother = order[c % n];
        int father = -1;
        for (int attempt = 0; attempt < 64 && father < 0; ++attempt) {
            int f = static_cast<int>(rng.below(n - 1));
            // Drawing from n - 1 values and stepping over the mother excludes selfing without
            // bias: for n = 5 and mother 2, draws 0, 1, 2, 3 become 0, 1, 3, 4.
            if (f >= mother) ++f;
            if (!used.count({mother, f})) father = f;
        }
        // Fallback when 64 draws hit only used pairs: takes the lowest free father. One exists as
        // long as crosses is at most n * (n - 1), which this function relies on.
        for (int f = 0; father < 0 && f < n; ++f)
            if (f != mother && !used.count({mother, f})) father = f;
        used.insert({mother, father});
        crosses.push_back({mother, father});
    }
    return crosses;
}

std::vector<Observation> simulate_seeds(const Model& m, const std::vector<Line>& lines,
                                        const std::vector<std::pair<int, int>>& crosses) {
    Rng rng(m.opt.seed, s_seeds);
    const Options& o = m.opt;
    std::vector<Observation> obs;
    std::vector<bool> has_qtl(o.chromosomes, false);  // a QTL or an epistatic locus
    for (const Qtl& q : m.qtls) has_qtl[q.chr] = true;
    for (const EpiLocus& l : m.epi_loci) has_qtl[l.chr] = true;
    std::vector<double> locus_am(m.epi_loci.size()), locus_ae(m.epi_loci.size());
    for (int e = 0; e < o.environments; ++e)
        for (int r = 0; r < o.replications; ++r)
            for (std::size_t x = 0; x < crosses.size(); ++x)
                for (int s = 0; s < o.seeds; ++s) {
                    const Line& mother = lines[crosses[x].first];
                    const Line& father = lines[crosses[x].second];
                    double g = 0;
                    for (int c = 0; c < o.chromosomes; ++c) {
                        // Chromosomes without effects are skipped along with their draws.
                        if (!has_qtl[c]) continue;
                        Haplotype gm = gamete(m, c, mother[c][0], mother[c][1], rng);
                        Haplotype gf = gamete(m, c, father[c][0], father[c][1], rng);
                        for (std::size_t k = 0; k < m.sites[c].size(); ++k) {
                            const int qi = m.sites[c][k].qtl;
                            const int li = m.sites[c][k].locus;
                            if (qi < 0 && li < 0) continue;
                            const int p2_mother = mother[c][0][k] + mother[c][1][k];
                            // Maternal genotypes with 0, 1, 2 P2 alleles give am = 1, 0, -1.
                            const double am = 1.0 - p2_mother;
                            const double dm = p2_mother == 1 ? 1.0 : 0.0;
                            // In endosperm the maternal gamete counts twice. For gm = 0, gf = 1
                            // there are 2 P1 alleles of 3, so ae = 2 - 1.5 = 0.5; the diploid
                            // embryo gives 1 - 1 = 0.
                            const int p1_offspring = (o.endosperm ? 2 : 1) * (1 - gm[k]) + (1 - gf[k]);
                            const double ae = p1_offspring - (o.endosperm ? 1.5 : 1.0);
                            const double de = gm[k] != gf[k] ? 1.0 : 0.0;
                            // Stored before the QTL test below, since a site can be an epistatic
                            // locus without being a QTL.
                            if (li >= 0) {
                                locus_am[li] = am;
                                locus_ae[li] = ae;
                            }
                            if (qi < 0) continue;
                            const Qtl& q = m.qtls[qi];
                            const double code[4] = {am, ae, dm, de};
                            for (int i = 0; i < 4; ++i) {
                                g += q.eff[i] * code[i];
                                if (!q.env_eff[i].empty()) g += q.env_eff[i][e] * code[i];
                            }
                        }
                    }
                    // Summed after all chromosomes, as the two loci of a pair may lie on different
                    // ones.
                    double epi = 0;
                    for (const EpiPair& p : m.epis) {
                        const double am1 = locus_am[p.locus[0]], ae1 = locus_ae[p.locus[0]];
                        const double am2 = locus_am[p.locus[1]], ae2 = locus_ae[p.locus[1]];
                        // The order must match EpiPair::eff: AmAm, AeAe, AmAe, AeAm.
                        const double code[4] = {am2 * am1, ae2 * ae1, ae2 * am1, am2 * ae1};
                        for (int i = 0; i < 4; ++i) {
                            epi += p.eff[i] * code[i];
                            if (!p.env_eff[i].empty()) epi += p.env_eff[i][e] * code[i];
                        }
                    }
                    if (!m.epis.empty()) g += epi;
                    obs.push_back({e, r, static_cast<int>(x), g, epi});
                }
    return obs;
}

std::vector<std::vector<double>> trait_values(const Model& m, const std::vector<Observation>& obs,
                                              std::vector<double>& residual_var, double& genetic_var) {
    const Options& o = m.opt;
    Rng noise(o.seed, s_noise), miss(o.seed, s_miss_trait);
    genetic_var = m.qtls.empty() && m.epis.empty() ? 0.0 : variance(obs, genetic_part);
    double base_var;
    if (o.residual_sd_given)
        base_var = o.residual_sd * o.residual_sd;
    else if (genetic_var > 0)
        base_var = genetic_var * (1.0 - o.heritability) / o.heritability;
    else
        base_var = 1.0;
    residual_var.assign(o.traits, base_var);
    std::vector<std::vector<double>> values(o.traits, std::vector<double>(obs.size()));
    for (std::size_t j = 0; j < obs.size(); ++j)
        for (int t = 0; t < o.traits; ++t) {
            const Observation& ob = obs[j];
            const bool with_qtl = t == 0 || o.shared;
            double y = o.mean + o.env_effects[ob.env] + o.rep_effects[ob.rep] + (with_qtl ? ob.genetic : 0.0) +
                       std::sqrt(residual_var[t]) * noise.normal();
            // Drawn after the noise and from a separate stream, so a different missing share
            // leaves the remaining values unchanged.
            if (miss.chance(o.missing_trait)) y = std::nan("");
            values[t][j] = y;
        }
    return values;
}

}  // namespace hv_sim

// Seed experiments with additive-by-additive epistatic pairs for the
// epistasis mapping tests, simulated by hv_simulate as in
// tests/selection/sim_population.h: map and data files, loaded through the
// program's readers.
//
// Every cross mother x father is grown once in every environment (one
// environment and no environment column when `envs` is empty). The phenotype
// of the first trait is
//   mean + the single-locus effects of the QTL (as in sim_population.h)
//        + sum over pairs of (AmAm + AmAmE[e]) * M1 * M2 + (AeAe + AeAeE[e]) * O1 * O2
//                            + AmAe * M1 * O2 + AeAm * O1 * M2
//        + noise,
// with the maternal code M = 1, 0, -1 for a mother P1, F1, P2 and the
// offspring code O the same for the seed; every locus sits on a marker, and
// the offspring genotype of a seed at a locus is drawn once for all the terms
// that use it. Traits after the first carry noise only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "input/data.h"
#include "tests/selection/env_population.h"
#include "tests/selection/sim_population.h"

namespace episim {

struct locus {
    int chr;     // from 0
    int marker;  // marker position on the chromosome, from 0
};

// An epistatic pair: the four effects multiply the codes of the two loci,
// maternal code M = 1, 0, -1 for a mother P1, F1, P2 and offspring code O the
// same for the seed: AmAm * M1 * M2 + AeAe * O1 * O2 + AmAe * M1 * O2 + AeAm * O1 * M2.
struct pair {
    pair(locus a_, locus b_, double amam_ = 0, double aeae_ = 0, double amae_ = 0, double aeam_ = 0)
        : a(a_), b(b_), amam(amam_), aeae(aeae_), amae(amae_), aeam(aeam_) {}
    locus a, b;
    double amam = 0, aeae = 0, amae = 0, aeam = 0;
    Vec amam_e, aeae_e;  // per environment, added to amam / aeae there; empty means none
};

struct design {
    std::vector<int> markers{6, 6};
    double spacing = 10;
    int lines = 40;
    int crosses = 200;              // every cross is grown once in every environment
    std::vector<std::string> envs;  // empty: one environment, no environment column
    double mean = 10;
    double noise_sd = 1;
    std::vector<sim::qtl> qtls;  // single-locus effects, as in sim_population.h
    std::vector<pair> pairs;
    int traits = 1;  // traits after the first carry noise only
    std::uint32_t seed = 20240611;
};

inline hv_sim::Options options(const design& d) {
    hv_sim::Options o =
        sim::base_options(d.markers, {}, d.spacing, d.lines, d.crosses, d.mean, d.noise_sd, d.traits, d.seed);
    if (!d.envs.empty()) {
        o.environments = static_cast<int>(d.envs.size());
        o.env_labels = d.envs;
    }
    for (const sim::qtl& q : d.qtls)
        o.planted_qtls.push_back(sim::planted_qtl(o, q.chr, q.marker, q.am, q.ae, q.dm, q.de));
    for (const pair& p : d.pairs) {
        hv_sim::EpiPair e;
        const locus at[2] = {p.a, p.b};
        for (int l = 0; l < 2; ++l) {
            e.chr[l] = at[l].chr;
            e.pos[l] = o.marker_map.at(at[l].chr).at(at[l].marker);
        }
        const double eff[4] = {p.amam, p.aeae, p.amae, p.aeam};  // the simulator's order
        for (int k = 0; k < 4; ++k) e.eff[k] = eff[k];
        if (!p.amam_e.empty()) e.env_eff[0] = envsim::per_environment(p.amam_e, o.environments);
        if (!p.aeae_e.empty()) e.env_eff[1] = envsim::per_environment(p.aeae_e, o.environments);
        o.planted_epis.push_back(e);
    }
    return o;
}

inline void write_files(const design& d, const std::string& map_path, const std::string& data_path) {
    sim::write_options(options(d), map_path, data_path);
}

// Writes the files under `dir` (which must exist) and loads them.
inline std::unique_ptr<data> load(const design& d, const std::string& dir) {
    return sim::load_options(options(d), dir, "epi");
}

}  // namespace episim

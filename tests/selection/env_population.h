// Seed experiments grown in several environments, for the
// environment-interaction tests, simulated by hv_simulate as in
// sim_population.h: map and data files with an environment column, loaded
// through the program's readers.
//
// Every cross mother x father is grown once in every environment; the records
// run environment by environment in the order of `envs`, so the first label of
// `envs` is the first to appear in the file. The phenotype of a seed in
// environment e is
//   mean + env_effect[e]
//   + sum over QTL of (Am + AmE[e]) * (mother: 1, 0, -1) + (Dm + DmE[e]) * (mother heterozygous)
//                   + (Ae + AeE[e]) * (offspring: 1, 0, -1) + (De + DeE[e]) * (offspring heterozygous)
//   + noise,
// with the QTL on markers. Traits after the first carry noise only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "input/data.h"
#include "tests/selection/sim_population.h"

namespace envsim {

struct qtl {
    qtl(int c, int m) : chr(c), marker(m) {}
    int chr;     // chromosome, from 0
    int marker;  // marker position on the chromosome, from 0
    double am = 0, ae = 0, dm = 0, de = 0;
    Vec am_e, ae_e, dm_e, de_e;  // per environment; empty means none
};

struct design {
    std::vector<int> markers{6, 6};
    double spacing = 10;
    int lines = 40;
    int crosses = 80;
    std::vector<std::string> envs{"Y2", "Y1"};  // labels, in order of first appearance
    Vec env_effect;                             // per environment; empty means none
    double mean = 10;
    double noise_sd = 1;
    std::vector<qtl> qtls;
    int traits = 1;
    std::uint32_t seed = 20240607;
};

// Values per environment of `envs` environments: v, then zeros.
inline std::vector<double> per_environment(const Vec& v, std::size_t envs) {
    std::vector<double> out(envs, 0.0);
    for (std::size_t e = 0; e < v.size() && e < envs; ++e) out[e] = v[e];
    return out;
}

inline hv_sim::Options options(const design& d) {
    hv_sim::Options o =
        sim::base_options(d.markers, {}, d.spacing, d.lines, d.crosses, d.mean, d.noise_sd, d.traits, d.seed);
    const std::size_t envs = d.envs.size();
    o.environments = static_cast<int>(envs);
    o.env_labels = d.envs;
    o.env_effects = per_environment(d.env_effect, envs);
    for (const qtl& q : d.qtls) {
        hv_sim::Qtl p = sim::planted_qtl(o, q.chr, q.marker, q.am, q.ae, q.dm, q.de);
        const Vec* env[4] = {&q.am_e, &q.ae_e, &q.dm_e, &q.de_e};  // the simulator's order Am, Ae, Dm, De
        for (int k = 0; k < 4; ++k)
            if (!env[k]->empty()) p.env_eff[k] = per_environment(*env[k], envs);
        o.planted_qtls.push_back(p);
    }
    return o;
}

inline void write_files(const design& d, const std::string& map_path, const std::string& data_path) {
    sim::write_options(options(d), map_path, data_path);
}

// Writes the files under `dir` (which must exist) and loads them.
inline std::unique_ptr<data> load(const design& d, const std::string& dir) {
    return sim::load_options(options(d), dir, "env");
}

// Indicator columns of the environment labels of trait t, one per label in
// order of first appearance, built here without the library's factor coder.
inline Mat env_indicators(const data& pop, int t) {
    const std::vector<std::string> labels = pop.get_env_labels(t);
    std::vector<std::string> levels;
    for (const std::string& l : labels) {
        bool known = false;
        for (const std::string& k : levels) known = known || k == l;
        if (!known) levels.push_back(l);
    }
    Mat out(levels.size(), Vec(labels.size(), 0.0));
    for (std::size_t i = 0; i < labels.size(); ++i)
        for (std::size_t e = 0; e < levels.size(); ++e)
            if (labels[i] == levels[e]) out[e][i] = 1.0;
    return out;
}

// Every column of `columns` times every environment indicator, column major:
// entry i * E + e is columns[i] times indicator e.
inline Mat cross_by_hand(const Mat& columns, const Mat& env) {
    Mat out;
    for (const Vec& c : columns)
        for (const Vec& e : env) {
            Vec v(c.size());
            for (std::size_t j = 0; j < c.size(); ++j) v[j] = c[j] * e[j];
            out.push_back(v);
        }
    return out;
}

}  // namespace envsim

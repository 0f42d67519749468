// Seed experiments for the selection and mapping tests, simulated by the
// library of harrowvine-simulate (hv_simulate): a small design is turned into
// the simulator's options, its map and data files are written to a scratch
// folder and loaded through the program's own readers.
//
// Lines are F2-like (each marker P1, F1 or P2, recombination drawn with the
// map function the map file names), so maternal dominance is estimable. Every
// cross mother x father is a distinct ordered pair of lines, one seed per
// cross and replication. The phenotype is
//   mean + sum over QTL of Am*(mother: 1, 0, -1) + Dm*(mother heterozygous)
//        + Ae*(offspring: 1, 0, -1) + De*(offspring heterozygous) + noise,
// with the QTL sitting on markers, plus a step per replication when there are
// several. The simulator's random streams are its own splitmix64 generators,
// so the files are the same on every platform.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "input/data.h"
#include "input/population_loader.h"
#include "tools/simulate/sim_experiment.h"

namespace sim {

struct qtl {
    int chr;     // chromosome, from 0
    int marker;  // marker position on the chromosome, from 0
    double am = 0, ae = 0, dm = 0, de = 0;
};

struct design {
    std::vector<int> markers{6, 6, 6};  // markers per chromosome
    std::vector<Vec> gaps;              // per chromosome, gaps[c][k] = distance of markers k, k+1 (cM)
    double spacing = 10;                // distance used where gaps gives none
    int lines = 40;
    int observations = 200;  // records: crosses x replications
    double mean = 10;
    double noise_sd = 1;
    std::vector<qtl> qtls;
    int traits = 1;           // every trait gets the same QTL, its own noise
    double missing_rate = 0;  // share of trait values written as '.'
    int replications = 0;     // 0 or 1: no replication column; otherwise every cross once in R1 .. Rn
    double rep_effect = 2;    // replication r adds (r - 1) * rep_effect
    std::uint32_t seed = 20240601;
};

// The marker positions of `markers` per chromosome, neighbours `gaps[c][k]`
// apart (or `spacing` where gaps gives none).
inline std::vector<std::vector<double>> marker_map(const std::vector<int>& markers, const std::vector<Vec>& gaps,
                                                   double spacing) {
    std::vector<std::vector<double>> map(markers.size());
    for (std::size_t c = 0; c < markers.size(); ++c)
        for (int k = 0; k < markers[c]; ++k) {
            const bool given = c < gaps.size() && k >= 1 && k - 1 < static_cast<int>(gaps[c].size());
            map[c].push_back(k == 0 ? 0.0 : map[c][k - 1] + (given ? gaps[c][k - 1] : spacing));
        }
    return map;
}

// A single-locus QTL on marker `marker` of chromosome `chr` of the options' map.
inline hv_sim::Qtl planted_qtl(const hv_sim::Options& o, int chr, int marker, double am, double ae, double dm,
                               double de) {
    hv_sim::Qtl q;
    q.chr = chr;
    q.pos = o.marker_map.at(chr).at(marker);
    q.eff[0] = am;
    q.eff[1] = ae;
    q.eff[2] = dm;
    q.eff[3] = de;
    return q;
}

// The simulator's options for the map, lines and noise of a design; no
// environments, replications or QTL yet.
inline hv_sim::Options base_options(const std::vector<int>& markers, const std::vector<Vec>& gaps, double spacing,
                                    int lines, int crosses, double mean, double noise_sd, int traits,
                                    std::uint32_t seed) {
    hv_sim::Options o;
    o.marker_map = marker_map(markers, gaps, spacing);
    o.lines = lines;
    o.crosses = crosses;
    o.mean = mean;
    o.residual_sd = noise_sd;
    o.residual_sd_given = true;
    o.traits = traits;
    o.seed = seed;
    return o;
}

inline hv_sim::Options options(const design& d) {
    const int reps = d.replications > 1 ? d.replications : 1;
    if (d.observations % reps != 0) throw std::string("sim::design: observations must be a multiple of replications");
    hv_sim::Options o = base_options(d.markers, d.gaps, d.spacing, d.lines, d.observations / reps, d.mean, d.noise_sd,
                                     d.traits, d.seed);
    o.shared = true;
    o.missing_trait = d.missing_rate;
    o.replications = reps;
    for (int r = 0; r < reps; ++r) o.rep_effects.push_back(r * d.rep_effect);
    for (const qtl& q : d.qtls) o.planted_qtls.push_back(planted_qtl(o, q.chr, q.marker, q.am, q.ae, q.dm, q.de));
    return o;
}

// Simulates the options and writes their two files.
inline void write_options(const hv_sim::Options& o, const std::string& map_path, const std::string& data_path) {
    hv_sim::write_files(hv_sim::simulate(o), map_path, data_path);
}

// Writes the two files of the design.
inline void write_files(const design& d, const std::string& map_path, const std::string& data_path) {
    write_options(options(d), map_path, data_path);
}

// Writes the files of the options as `dir`/`name`.map and .dat (`dir` must
// exist) and loads them.
inline std::unique_ptr<data> load_options(const hv_sim::Options& o, const std::string& dir, const std::string& name) {
    const std::string map_path = dir + "/" + name + ".map";
    const std::string data_path = dir + "/" + name + ".dat";
    write_options(o, map_path, data_path);
    return load_population(map_path, data_path);
}

// Writes the files under `dir` (which must exist) and loads them.
inline std::unique_ptr<data> load(const design& d, const std::string& dir) {
    return load_options(options(d), dir, "sim");
}

}  // namespace sim

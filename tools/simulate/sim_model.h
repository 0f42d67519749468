// The simulated experiment: options, true QTLs and epistatic pairs, and the
// sites of every chromosome that the gametes walk along.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hv_sim {

struct Qtl {
    int chr = 0;                     // from 0
    double pos = 0;                  // cM from the chromosome start
    double eff[4] = {};              // Am, Ae, Dm, De
    std::vector<double> env_eff[4];  // AmE, AeE, DmE, DeE: one value per environment, or empty
};

// An additive-by-additive pair; locus 1 comes before locus 2 in map order.
struct EpiPair {
    int chr[2] = {};                 // from 0
    double pos[2] = {};              // cM from the chromosome start
    int locus[2] = {};               // index into Model::epi_loci
    double eff[4] = {};              // AmAm, AeAe, AmAe, AeAm
    std::vector<double> env_eff[4];  // their interactions: one value per environment, or empty
};

struct Options {
    std::string map_file = "map.txt";
    std::string data_file = "data.txt";
    int chromosomes = 5;
    int markers = 11;
    double spacing = 10;
    double length = 0;
    bool length_given = false;
    std::string map_function = "K";
    // A given marker map, positions in cM from the chromosome start per
    // chromosome (the first 0, then increasing); when set it takes the place
    // of chromosomes x markers every `spacing` cM.
    std::vector<std::vector<double>> marker_map;
    int lines = 200;
    long crosses = 400;
    int seeds = 1;
    int environments = 1;
    std::vector<double> env_effects;
    std::vector<std::string> env_labels;  // one per environment; empty: E1, E2, ...
    int replications = 1;
    std::vector<double> rep_effects;
    bool endosperm = false;
    std::vector<std::string> qtl_specs;
    std::vector<std::string> epi_specs;
    std::vector<Qtl> planted_qtls;      // QTLs given as values, after those of qtl_specs
    std::vector<EpiPair> planted_epis;  // pairs given as values (locus is set by build_model), after epi_specs
    double mean = 10;
    double heritability = 0.5;
    double residual_sd = 0;
    bool residual_sd_given = false;
    int traits = 1;
    bool shared = false;
    double missing_geno = 0;
    double missing_trait = 0;
    bool marker_layout = false;
    std::uint64_t seed = 20240517ULL;
};

// A site of a chromosome: a marker (marker >= 0), a QTL (qtl >= 0) and/or an
// epistatic locus (locus >= 0).
struct Site {
    double pos;
    int marker;
    int qtl;
    int locus = -1;
};

// A distinct locus of the epistatic pairs.
struct EpiLocus {
    int chr;
    double pos;
};

struct Model {
    Options opt;
    std::vector<Qtl> qtls;
    std::vector<EpiPair> epis;
    std::vector<EpiLocus> epi_loci;               // distinct loci of the pairs, in order of first mention
    std::vector<std::vector<double>> marker_pos;  // per chromosome: cM from the chromosome start
    std::vector<std::vector<Site>> sites;         // per chromosome, in map order
    std::vector<std::vector<double>> step_r;      // per chromosome: r between sites k-1 and k (entry 0 unused)
};

// Recombination fraction of d cM under the map function f (H, HW or K).
double recombination(const std::string& f, double d);

// Checks the options and builds the model: marker positions, QTLs and pairs
// from their descriptions and the planted ones, and the merged sites with
// their step recombination fractions. With a given marker map, `chromosomes`
// and `markers` of the model's options become its number of chromosomes and
// the largest number of markers. Throws a std::string naming the option at
// fault.
Model build_model(const Options& o);

}  // namespace hv_sim

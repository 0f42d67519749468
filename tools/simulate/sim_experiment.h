// A whole simulated experiment in one call: the model of the options, its
// lines, crosses, seeds and trait values, as harrowvine-simulate and the
// test fixtures use them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/simulate/sim_model.h"
#include "tools/simulate/sim_population.h"

namespace hv_sim {

struct Experiment {
    Model model;
    std::vector<Line> lines;
    std::vector<std::pair<int, int>> crosses;
    std::vector<Observation> obs;
    std::vector<std::vector<double>> values;  // per trait and observation; NaN where missing
    std::vector<double> residual_var;         // per trait
    double genetic_var = 0;                   // of trait 1
};

// Builds the model of the options and draws the experiment; throws what
// build_model throws.
Experiment simulate(const Options& o);

// The map file and the data file of the experiment under the given names
// (the names of its options are not used); throws a std::string when a file
// cannot be created or written.
void write_files(const Experiment& e, const std::string& map_file, const std::string& data_file);

}  // namespace hv_sim

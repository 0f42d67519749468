/*
 * Runs the simulation stages in a fixed order, each using results of earlier ones, and returns
 * them together. Writing uses a copy of the model with the file names replaced, leaving the
 * experiment untouched.
 */
#include "tools/simulate/sim_experiment.h"

#include "tools/simulate/sim_files.h"

namespace hv_sim {

Experiment simulate(const Options& o) {
    Experiment e;
    e.model = build_model(o);
    e.lines = simulate_lines(e.model);
    e.crosses = simulate_crosses(e.model);
    e.obs = simulate_seeds(e.model, e.lines, e.crosses);
    e.values = trait_values(e.model, e.obs, e.residual_var, e.genetic_var);
    return e;
}

void write_files(const Experiment& e, const std::string& map_file, const std::string& data_file) {
    Model m = e.model;
    m.opt.map_file = map_file;
    m.opt.data_file = data_file;
    write_files(m, e.lines, e.crosses, e.obs, e.values);
}

}  // namespace hv_sim

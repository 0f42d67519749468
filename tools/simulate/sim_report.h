// The report of harrowvine-simulate: the files written and the true QTLs and pairs.
#pragma once

#include <ostream>
#include <vector>

#include "tools/simulate/sim_model.h"
#include "tools/simulate/sim_population.h"

namespace hv_sim {

void print_report(const Model& m, const std::vector<Observation>& obs, const std::vector<double>& residual_var,
                  double genetic_var, std::ostream& out);

}  // namespace hv_sim

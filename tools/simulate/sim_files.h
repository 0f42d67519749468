// The map file and the data file of a simulated experiment.
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tools/simulate/sim_model.h"
#include "tools/simulate/sim_population.h"

namespace hv_sim {

// Line names L001, L002, ... (at least three digits).
std::string line_name(const Model& m, int i);

// Marker names C<chromosome>M<index> (at least two digits).
std::string marker_name(const Model& m, int c, int k);

// The map file's text.
void write_map(const Model& m, std::ostream& out);

// The data file's text: header, marker block in the chosen layout, trait block.
void write_data(const Model& m, const std::vector<Line>& lines, const std::vector<std::pair<int, int>>& crosses,
                const std::vector<Observation>& obs, const std::vector<std::vector<double>>& values, std::ostream& out);

// Both files under the names of the options; throws a std::string when a
// file cannot be created or written.
void write_files(const Model& m, const std::vector<Line>& lines, const std::vector<std::pair<int, int>>& crosses,
                 const std::vector<Observation>& obs, const std::vector<std::vector<double>>& values);

}  // namespace hv_sim

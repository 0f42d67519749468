// The work done after the three file names are known: reading the map and
// data files, the mapping run and the result file.
#pragma once

#include <fstream>
#include <ostream>
#include <string>

// Reads `map_file` and `data_file`, runs the mapping and writes the results to
// `result_file`; progress messages go to `out`. Failures are thrown as
// const char* or std::string messages.
void run_analysis(const std::string& map_file, const std::string& data_file, const std::string& result_file,
                  std::ostream& out);

// Creates (or empties) the result file `name` for writing. Throws the
// std::string "Can not create the result file \"NAME\"!" when it cannot be
// created.
std::ofstream open_result_file(const std::string& name);

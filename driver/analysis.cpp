#include "driver/analysis.h"

#include <memory>

#include "input/population_loader.h"

void run_analysis(const std::string& map_file, const std::string& data_file, const std::string& result_file,
                  std::ostream& out) {
    // The map is always read before the data file: the data reader checks its
    // marker count against the map.
    std::unique_ptr<data> pop = load_population(map_file, data_file);
    // The mapping run and the result file follow here; the result file is
    // opened (open_result_file) only after the mapping run.
    (void)result_file;
    (void)out;
}

std::ofstream open_result_file(const std::string& name) {
    std::ofstream file(name, std::ios::out | std::ios::trunc);
    if (!file) throw "Can not create the result file \"" + name + "\"!";
    return file;
}

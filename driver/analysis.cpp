#include "driver/analysis.h"

void run_analysis(const std::string& map_file, const std::string& data_file, const std::string& result_file,
                  std::ostream& out) {
    // The reading, mapping and result-file steps go here, in that order; the
    // result file is opened (open_result_file) only after the mapping run.
    (void)map_file;
    (void)data_file;
    (void)result_file;
    (void)out;
}

std::ofstream open_result_file(const std::string& name) {
    std::ofstream file(name, std::ios::out | std::ios::trunc);
    if (!file) throw "Can not create the result file \"" + name + "\"!";
    return file;
}

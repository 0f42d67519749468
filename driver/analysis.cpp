#include "driver/analysis.h"

#include <memory>

#include "driver/settings.h"
#include "input/population_loader.h"
#include "mapping/mcim.h"
#include "mapping/mcim_e.h"
#include "mapping/mcim_i.h"
#include "mapping/mcim_ie.h"
#include "mapping/result_writer.h"
#include "numeric/progress.h"
#include "selection/mk_slct.h"
#include "selection/mk_slct_e.h"
#include "selection/mk_slct_i.h"
#include "selection/mk_slct_ie.h"

namespace {

// The mapping object for the population: the class follows the number of
// environments and the epistasis switch.
//   one environment,  no epistasis: MCIM with mk_slct
//   one environment,  epistasis:    MCIM_I with mk_slct_I
//   several,          no epistasis: MCIM_E with mk_slct_E
//   several,          epistasis:    MCIM_IE with mk_slct_IE
std::unique_ptr<MCIM> make_mapping(const data& pop) {
    const bool several_env = pop.get_env_num() >= 2;
    const bool epistasis = run_settings._map_epistasis == 1;
    if (epistasis && several_env) return std::make_unique<MCIM_IE>(std::make_unique<mk_slct_IE>(pop), pop);
    if (epistasis) return std::make_unique<MCIM_I>(std::make_unique<mk_slct_I>(pop), pop);
    if (several_env) return std::make_unique<MCIM_E>(std::make_unique<mk_slct_E>(pop), pop);
    return std::make_unique<MCIM>(std::make_unique<mk_slct>(pop), pop);
}

}  // namespace

void run_analysis(const std::string& map_file, const std::string& data_file, const std::string& result_file,
                  std::ostream& out) {
    // The map is always read before the data file: the data reader checks its
    // marker count against the map.
    const std::unique_ptr<data> pop = load_population(map_file, data_file);
    std::unique_ptr<MCIM> mapping = make_mapping(*pop);
    // Progress of the long steps on standard error (only on a terminal), and
    // the step times with HV_TIMING=1; standard output is left as it is.
    const std::unique_ptr<progress_meter> meter = progress_meter::on_stderr();
    mapping->set_progress(meter->active() ? meter.get() : nullptr);
    run_mapping(*mapping, out);
    // The result file is written only after the whole analysis; it appears
    // under its name complete or not at all.
    const bool show = run_settings._show_F_value == 1;
    write_results(*mapping, result_file, run_settings._max_decimal, 15, show, show);
}

std::ofstream open_result_file(const std::string& name) {
    std::ofstream file(name, std::ios::out | std::ios::trunc);
    if (!file) throw "Can not create the result file \"" + name + "\"!";
    return file;
}

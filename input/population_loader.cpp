#include "input/population_loader.h"

#include "input/data_embryo.h"
#include "input/data_reader.h"
#include "input/map_reader.h"

std::unique_ptr<data> load_population(const std::string& map_file, const std::string& data_file,
                                      load_context* context) {
    // The mode word is known only once the data file is read; the filled
    // object is then moved into the class it names.
    load_context unused;
    load_context& at = context != nullptr ? *context : unused;
    auto pop = std::make_unique<data>();
    at = {"map file", map_file, ""};
    read_map(map_file, *pop);
    pop->compute_map_length();
    at = {"data file", data_file, ""};
    read_data(data_file, *pop, &at.detail);
    pop->init_prior();
    if (pop->get_mode() == "ENDOSPERM") return pop;
    return std::make_unique<data_embryo>(std::move(*pop));
}

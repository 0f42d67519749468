// The map file and the data file of harrowvine-seed, written from the
// import's map layout, genotypes and phenotypes.
#pragma once

#include <string>
#include <vector>

#include "tools/import/genotypes.h"
#include "tools/import/layout.h"
#include "tools/import/phenotypes.h"

namespace hv_import {

// What goes into the data file besides the genotypes and the layout.
struct data_contents {
    const phenotype_set* phenotypes = nullptr;
    std::vector<std::size_t> mother, father;  // per observation: line index into the genotype set
    bool environments = false;                // write the environment column
    bool replications = false;                // write the replication column
    std::string mode = "EMBRYO";
};

// A distance or position in cM as the map file gets it: at most 6 decimals,
// without trailing zeros ("10", "12.5").
std::string format_cm(double v);

// The map file text: distance line 1 holds each chromosome's first-marker
// position, line k the distance from marker k-1 to marker k. `map_function`
// is K, H or HW.
std::string map_file_text(const map_layout& layout, const std::string& map_function);

// The data file text: marker block of one record per line, markers in map
// order; trait block of one record per observation, its cross label
// MOTHERxFATHER.
std::string data_file_text(const genotype_set& set, const map_layout& layout, const data_contents& contents);

}  // namespace hv_import

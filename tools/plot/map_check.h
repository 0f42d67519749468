// Checks that a result file was made with a given map: every interval it
// names is a marker interval of the map and every position lies where the
// map has room for it.
#pragma once

#include <string>

#include "tools/plot/genome_axis.h"
#include "tools/plot/result_file.h"

namespace MapCheck {

// Throws the std::string "The result file "R" does not fit the map file "M":
// trait T, BLOCK: REASON." at the first interval or locus of `result` that the
// map `axis` (read from `map_name`) does not have, or the first position
// outside its interval or chromosome (by more than the rounding of the file).
void check_against_map(const result_file& result, const genome_axis& axis, const std::string& map_name);

}  // namespace MapCheck

// The tables of a result that has a record folder (RESULT.record, made by
// harrowvine-seed beside the result file): its numbers at full precision in
// place of the result file's rounded cells. Column names and meanings:
// docs/tables.md.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "mapping/record_summary.h"

namespace RecordTables {

// The run's _SL_effect as the record keeps it; NaN when it does not.
double effect_level(const std::vector<record_file>& record);

// The tables made from the record, as (file name, text), in the order they
// are written: qtl_effects.tsv, qtl.tsv, epistasis_effects.tsv and pairs.tsv
// (epistasis analyses), profile.tsv, thresholds.tsv, traits.tsv,
// model_variances.tsv. They replace the result file's tables of the same
// name. `mode` fills the mode column; `level` decides the significant column
// (p < level, from the exact p).
std::vector<std::pair<std::string, std::string>> tables(const std::vector<record_file>& record, const std::string& mode,
                                                        double level);

}  // namespace RecordTables

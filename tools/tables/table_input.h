// What every table writer of harrowvine-tables reads: the result file, its
// companion heritability file (when there is one), the map it was made with,
// and two facts of the run that the result file does not hold: the data
// file's mode and the `_SL_effect` setting.
#pragma once

#include <string>
#include <vector>

#include "tools/plot/genome_axis.h"
#include "tools/plot/result_file.h"
#include "tools/tables/companion_file.h"

class data;

struct table_input {
    const result_file& result;
    const companion_file* companion;  // null when the run left none
    const genome_axis& axis;          // of the map
    // Marker names per chromosome and marker (map order); "" where unknown.
    std::vector<std::vector<std::string>> marker_names;
    std::string mode;         // "embryo", "endosperm", or "NA" when not known
    double sl_effect = 0.05;  // the run's _SL_effect
    // Per trait, the environment labels of the data file in the order of the
    // trait's interaction columns (first appearance); empty without it.
    std::vector<std::vector<std::string>> env_labels;
};

namespace TableInput {

// The global number g of interval k (from 1) on chromosome chr (from 1), as
// the result file's interval lists number it. The locus must be on the map.
int interval_number(const genome_axis& axis, int chr1, int k1);

// The cells of one locus of an effect table, in the order of
// locus_columns(suffix): QTL label chr@cM, interval code ("chromosome-
// interval", as the result file's row heads), chromosome name, interval
// number g, left and right marker, position on the chromosome and on the
// genome (cM), support interval from and to (NA without one).
std::vector<std::string> locus_cells(const table_input& in, const locus_head& h);
// Their column names, each followed by `suffix` ("", "_i", "_j").
std::vector<std::string> locus_columns(const std::string& suffix);

// Names of the left and right marker of the valid interval g ("NA" where
// unknown).
std::pair<std::string, std::string> flanks_of(const table_input& in, int g);

// The marker names of the map `axis`: from the data file `pop` when given
// (null otherwise), else from the row heads of `result` ("LEFT-RIGHT" cells
// with exactly one hyphen); "" where neither names a marker.
std::vector<std::vector<std::string>> marker_names(const genome_axis& axis, const result_file& result, const data* pop);

// Genome order of two loci: chromosome in map order, then position.
bool before(const locus_head& a, const locus_head& b);

}  // namespace TableInput

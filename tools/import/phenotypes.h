// A phenotype table: one row per observed seed (or seed lot), with the mother
// line and the father line of its cross, optional environment and
// replication labels, and one column per trait.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace hv_import {

struct phenotype_columns {
    // Header names, matched without regard to letter case. An empty
    // environment or replication name looks for "environment" or
    // "replication" and goes without when there is none; a name given must be
    // there.
    std::string mother = "mother";
    std::string father = "father";
    std::string environment;
    std::string replication;
};

struct phenotype_set {
    std::string file;
    std::vector<long> rows;  // row of the table of every observation
    std::vector<std::string> mothers, fathers;
    std::string mother_column, father_column;  // for messages
    std::vector<std::string> environments;     // empty when there is no column
    std::vector<std::string> replications;     // empty when there is no column
    std::vector<std::string> trait_names;
    std::vector<std::vector<std::string>> values;  // per trait, per observation: the text, or "." when missing
};

// Reads `file`: "NA", "." and empty trait cells are missing, every other one
// must be a number (it is kept as written). Throws import_error naming the
// file, row and column of a column that is not there, an unwritable name or
// label, and a trait value that is not a number or is 1e50 or more in
// magnitude. Short rows are reported on `log` (report_short_rows).
phenotype_set read_phenotypes(const std::string& file, const phenotype_columns& columns, std::ostream& log);

}  // namespace hv_import

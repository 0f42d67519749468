// harrowvine-import: a map file and a data file from a lab's tables (a
// genotype table or a VCF/BCF file, a map table or a cM-per-Mb rate, and a
// phenotype table).
#pragma once

#include <ostream>
#include <string>

#include "tools/import/phenotypes.h"

namespace hv_import {

struct import_options {
    std::string genotypes;  // genotype table, or
    std::string vcf;        // VCF/BCF file, with parent1 and parent2
    std::string parent1, parent2;
    std::string map;        // map table, or
    double cm_per_mb = -1;  // positions from the physical ones (VCF only), when >= 0
    double bin = -1;        // cM; VCF markers closer than this are thinned (0.5 when not given)
    std::string codes;      // --codes text
    phenotype_columns columns;
    std::string phenotypes;
    std::string mode = "embryo";     // embryo or endosperm
    std::string map_function = "K";  // K, H or HW
    std::string out_map, out_data;
};

// Options of the command line (without the program name), as the manual
// page describes them. Throws import_error on a missing, unknown or
// malformed option, and on a combination that does not fit.
import_options parse_options(int argc, const char* const* argv);

// Imports as `options` say: refuses outputs that are one file or one of the
// inputs (compared as files), reads the tables, writes the two files under
// temporary names of their own beside them (staged_files.h), reads them back
// through the program's own readers, and only then puts both in place, or
// neither. What was left out, notes on short rows and a summary go to `log`.
// Throws import_error; every file is then as it was, and no temporary file
// is left behind.
void import_files(const import_options& options, std::ostream& log);

}  // namespace hv_import

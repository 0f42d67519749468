// Marker genotypes of the lines, from a genotype table (or a VCF file, see
// vcf_reader.h), in data-file codes.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tools/import/codes.h"

namespace hv_import {

struct genotype_set {
    std::string file;
    std::vector<std::string> lines;    // line names, as written
    std::vector<std::string> markers;  // marker names
    std::vector<std::string> calls;    // per marker: one data-file code per line
    std::vector<std::string> origin;   // per marker: where it was read, for messages
};

// A genotype table: a header row (a label, then one marker name per column)
// and one row per line (its name, then one code per marker). Throws
// import_error naming the file, row and column of an empty or unwritable
// name, a name given twice (line names without regard to letter case) and a
// code that `codes` does not know. Short rows are reported on `log`
// (report_short_rows).
genotype_set read_genotype_table(const std::string& file, const genotype_codes& codes, std::ostream& log);

// Keeps the lines whose entry in `keep` is true, in their order.
void keep_lines(genotype_set& set, const std::vector<bool>& keep);

}  // namespace hv_import

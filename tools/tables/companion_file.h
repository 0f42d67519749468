// The companion file RESULT.h2.txt that harrowvine-seed writes beside its
// result file: per trait, the heritability of every effect of every QTL (and
// epistatic pair) and the variance-component summary. The analyses with
// environments write the trait lines only. Values are kept as written.
#pragma once

#include <istream>
#include <string>
#include <vector>

struct heritability_row {
    std::string qtl_i;                 // chromosome-interval label, e.g. "1-4"
    std::string qtl_j;                 // the second locus of a pair; empty for a QTL
    std::vector<std::string> effects;  // Am, Ae, ... (from the titles), parallel to values
    std::vector<std::string> values;
    int line = 0;
};

struct companion_trait {
    int number = 0;
    std::string name;
    std::vector<heritability_row> qtl_rows, pair_rows;  // in the file's order
    bool has_variance = false;
    std::string mean, phenotypic_variance, total_heritability;
    std::vector<std::string> shares;        // "Am", ..., "AeAm", "e": V(X)/V(P) titles
    std::vector<std::string> share_values;  // parallel to shares
};

struct companion_file {
    std::string file_name;
    std::vector<companion_trait> traits;
};

namespace CompanionReader {

// Reads the companion file from `in`; `file_name` names it in messages.
// Throws the std::string "The heritability file "NAME", line N: ..." at the
// first line that is not part of the layout above.
companion_file parse(std::istream& in, const std::string& file_name);

// Reads the file `file_name`; throws "Can not open the heritability file
// "NAME"!" when it cannot be opened.
companion_file read(const std::string& file_name);

}  // namespace CompanionReader

// A map table: one row per marker with its name, its chromosome and its
// position on the chromosome in cM, as mapping packages keep them. A first
// row whose position is not a number is a header row.
#pragma once

#include <string>
#include <vector>

namespace hv_import {

struct map_entry {
    std::string marker;
    std::string chromosome;
    double position = 0;
    long row = 0;
};

struct map_table {
    std::string file;
    std::string position_column;     // the position column, for messages
    std::vector<map_entry> entries;  // in table order
};

// Reads the first three columns of `file`. Throws import_error naming the
// file, row and column of an empty or unwritable name, a marker named twice
// and a position that is not a number or is below 0.
map_table read_map_table(const std::string& file);

}  // namespace hv_import

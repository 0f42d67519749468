// The genetic map of the import: markers with a chromosome and a position in
// cM, chromosomes in order of first appearance, markers sorted by position,
// close markers thinned to one per bin.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tools/import/genotypes.h"
#include "tools/import/map_table.h"

namespace hv_import {

// Where a marker of a genotype set lies, and where that was read.
struct placement {
    std::size_t marker = 0;  // index into genotype_set::markers
    std::string chromosome;
    double position = 0;  // cM
    std::string origin;   // "FILE, row R, column C" of the position
};

struct chromosome_layout {
    std::string name;
    std::vector<placement> markers;  // by position
};

struct map_layout {
    std::vector<chromosome_layout> chromosomes;
    std::size_t markers() const;
};

// The positions of the set's markers from a map table, by marker name.
// Markers of the set missing from the table, and markers of the table
// missing from the set, are left out and reported on `log` by name, with a
// count.
std::vector<placement> place_by_map(const genotype_set& set, const map_table& map, std::ostream& log);

// Chromosomes in order of first appearance in `placements`, markers stably
// sorted by position. With `bin` above 0, markers less than `bin` cM after
// the first marker of their bin are thinned to the one of the bin with the
// fewest missing calls (the first of them on a tie). A chromosome left with
// one marker is left out (a map file needs two). What is left out, and the
// markers at the same position as the marker before them, are reported on
// `log`. Throws import_error when no chromosome is left, and
// naming the position's file, row and column when a marker lies more than
// 200 cM from the one before it, or the first marker of a chromosome lies
// beyond 200 cM: a map file holds no larger distance.
inline constexpr const char* no_chromosome_left = "no chromosome with two markers or more is left to write";
map_layout build_layout(const genotype_set& set, std::vector<placement> placements, double bin, std::ostream& log);

// "A, B, C": at most 20 names, then "and K more".
std::string name_list(const std::vector<std::string>& names);

// Writes "WHAT: N marker(s), left out: NAMES" on `log`; nothing when
// `names` is empty.
void report_left_out(std::ostream& log, const std::string& what, const std::vector<std::string>& names);

}  // namespace hv_import

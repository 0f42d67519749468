// Reader of harrowvine-seed result files for the plot tool. It knows every
// block of the four analyses (single-locus, with environments, with
// epistasis, with both): the trait lines in both forms, the selection and
// interval-pair blocks, the 1D and 2D scan blocks, the all-peaks lists and
// the QTL and epistasis effect tables. It checks that each block is complete
// and consistent in itself (list lengths, numbers, the ";" that closes a
// list), not that its values make sense on a particular map; genome_axis.h
// does that.
#pragma once

#include <istream>
#include <string>

#include "tools/plot/result_file.h"

namespace ResultReader {

// Opens and reads the result file `file_name`. Throws the std::string
// "Can not open the result file "NAME"!" when it cannot be opened, and the
// messages of parse_result.
result_file read_result_file(const std::string& file_name);

// Reads a result file from `in`; `file_name` names it in messages. Throws a
// std::string "The result file "NAME", line N: ..." at the first fault: a line
// that is no part of any block, a block cut short or out of order, a value
// that is not a number, lists of different lengths, a trait without a name or
// numbered out of order (the numbers of the traits a run analysed, ascending), a file with no "_trait" line.
result_file parse_result(std::istream& in, const std::string& file_name);

}  // namespace ResultReader

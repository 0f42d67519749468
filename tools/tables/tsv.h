// A tab-separated table: one header line, then rows with as many cells as
// the header has names. Missing values are written "NA".
#pragma once

#include <string>
#include <vector>

class tsv_table {
public:
    explicit tsv_table(std::vector<std::string> header);

    // Appends a row. Throws std::logic_error when its length differs from
    // the header's (a fault of the writer, not of the input).
    void add(std::vector<std::string> row);

    std::size_t rows() const { return rows_.size(); }
    // The header line and every row, each ended by a line feed.
    std::string text() const;

private:
    std::vector<std::string> header_;
    std::vector<std::vector<std::string>> rows_;
};

namespace Tsv {

// The missing-value cell.
inline const std::string na = "NA";

// A number computed here (not copied from a file): fixed notation with at
// most 4 decimals, trailing zeros dropped ("135.5", "100"), never "-0".
std::string derived(double v);

// `v` in fixed notation with `decimals` decimals, as a C++ stream in fixed
// notation writes it: the form of a number the result file printed with
// that many decimals.
std::string fixed(double v, int decimals);

}  // namespace Tsv

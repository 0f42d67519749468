/*
 * Rows are checked against the header's width as they are added and joined into text only on
 * request; the number helpers format doubles independently of any table.
 */
#include "tools/tables/tsv.h"

#include <cstdio>
#include <stdexcept>

tsv_table::tsv_table(std::vector<std::string> header) : header_(std::move(header)) {}

void tsv_table::add(std::vector<std::string> row) {
    if (row.size() != header_.size())
        throw std::logic_error("a table row has " + std::to_string(row.size()) + " cells for " +
                               std::to_string(header_.size()) + " columns");
    rows_.push_back(std::move(row));
}

namespace {

void append_line(std::string& out, const std::vector<std::string>& cells) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) out += '\t';
        out += cells[i];
    }
    out += '\n';
}

}  // namespace

std::string tsv_table::text() const {
    std::string out;
    append_line(out, header_);
    for (const auto& r : rows_) append_line(out, r);
    return out;
}

namespace Tsv {

std::string fixed(double v, int decimals) {
    // The largest double has 309 digits before the point, so this holds it with sign and up to 200
    // decimals.
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

std::string derived(double v) {
    std::string s = fixed(v, 4);
    // The point stops the stripping: 100.0000 shrinks to "100." and then "100", keeping its own
    // zeros.
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    // A tiny negative such as -0.00001 rounds to -0.0000, which the stripping leaves as "-0".
    if (s == "-0") s = "0";
    return s;
}

}  // namespace Tsv

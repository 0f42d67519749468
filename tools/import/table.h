// Tables as a spreadsheet exports them: comma-, semicolon- or tab-separated
// text, told apart by the first row; cells may be quoted ("a, b", "say ""x""").
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace hv_import {

struct table_row {
    long row = 0;  // line of the file where the row starts, from 1
    std::vector<std::string> cells;
};

struct table {
    std::string file;
    char separator = ',';
    table_row header;             // the first row that is not empty
    std::vector<table_row> rows;  // the rows after it; rows of empty cells are left out
    // The rows that had fewer cells than the header, with the number they had.
    std::vector<std::pair<long, std::size_t>> short_rows;

    // The name of column `col` (from 0) for a message: "3 (C1M02)", or "3".
    std::string column(std::size_t col) const;
};

// Reads `file`. Cells are trimmed of blanks; a quoted cell keeps what is
// between its quotes. Every row has as many cells as the header: missing
// cells at the end of a row are empty (and the row is kept in short_rows).
// Throws import_error on a file that cannot be read, an empty file, a quote
// that is never closed and a row with more cells than the header.
table read_table(const std::string& file);

// Writes on `log`, when rows of `t` were short, that their missing cells are
// read as empty, naming the file, the first such row and its first missing
// column, and how many rows more; nothing otherwise.
void report_short_rows(const table& t, std::ostream& log);

}  // namespace hv_import

/*
 * Reads a delimited text file into a header and rows of equal width. read_table loads the whole
 * text, picks the separator from the first line, then walks the characters once, with end_cell and
 * end_row closing cells and rows as separators and newlines turn up outside quotes. Line numbers
 * are carried along so that errors and the short-row report can point at the place in the file.
 */
#include "tools/import/table.h"

#include <fstream>
#include <sstream>

#include "tools/import/import_error.h"

namespace hv_import {

namespace {

std::string trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// The separator of the first line: tab when it has one, otherwise the more
// frequent of comma and semicolon (comma when neither is there).
char detect_separator(const std::string& text) {
    const std::string first = text.substr(0, text.find('\n'));
    if (first.find('\t') != std::string::npos) return '\t';
    std::size_t commas = 0, semicolons = 0;
    bool quoted = false;
    // Separators inside quotes do not count: "x,y";b;c has no comma and two semicolons, so the
    // semicolon wins. A doubled quote flips the flag twice and changes nothing.
    for (char c : first) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        commas += c == ',';
        semicolons += c == ';';
    }
    return semicolons > commas ? ';' : ',';
}

bool all_empty(const std::vector<std::string>& cells) {
    for (const auto& c : cells) {
        if (!c.empty()) return false;
    }
    return true;
}

}  // namespace

std::string table::column(std::size_t col) const {
    std::string s = std::to_string(col + 1);
    if (col < header.cells.size() && !header.cells[col].empty()) s += " (" + shown(header.cells[col]) + ")";
    return s;
}

table read_table(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw import_error(file + ": can not open the file");
    std::ostringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    // Left in place, the mark would become part of the first header name and keep a quote right
    // after it from opening a quoted cell.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);  // a byte-order mark

    table t;
    t.file = file;
    t.separator = detect_separator(text);

    long line = 1;
    table_row row;
    row.row = 1;
    std::string cell;
    bool quoted = false;      // inside a quoted cell
    bool was_quoted = false;  // the cell began with a quote
    long quote_line = 0;
    bool have_header = false;
    auto end_cell = [&] {
        row.cells.push_back(was_quoted ? cell : trim(cell));
        cell.clear();
        was_quoted = false;
    };
    auto end_row = [&] {
        end_cell();
        // A blank line arrives here as one empty cell and is dropped, but its line number still
        // counts.
        if (!all_empty(row.cells)) {
            if (!have_header) {
                t.header = row;
                have_header = true;
            } else {
                if (row.cells.size() > t.header.cells.size()) {
                    throw cell_error(
                        file, row.row, std::to_string(t.header.cells.size() + 1),
                        "the row has more cells than the header row (" + std::to_string(t.header.cells.size()) + ")");
                }
                if (row.cells.size() < t.header.cells.size()) t.short_rows.emplace_back(row.row, row.cells.size());
                row.cells.resize(t.header.cells.size());
                t.rows.push_back(row);
            }
        }
        row.cells.clear();
        row.row = line;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Must be tested before the closing quote: a doubled quote stands for one quote
            // character, and the second is skipped.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                cell.push_back('"');
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                if (c == '\n') ++line;
                cell.push_back(c);
            }
        } else if (c == '"' && trim(cell).empty() && !was_quoted) {
            quoted = true;
            was_quoted = true;
            quote_line = line;
            cell.clear();
        } else if (c == t.separator) {
            end_cell();
        } else if (c == '\n') {
            ++line;
            end_row();
        } else if (!was_quoted || (c != ' ' && c != '\t' && c != '\r')) {
            // After a closing quote only blanks may follow; anything else is
            // kept with the cell.
            cell.push_back(c);
        }
    }
    if (quoted) {
        throw cell_error(file, quote_line, std::to_string(row.cells.size() + 1), "a quoted cell is never closed");
    }
    // Closes a last line that has no newline; after a final newline both are empty and no row is
    // added.
    if (!cell.empty() || !row.cells.empty()) end_row();
    if (!have_header) throw import_error(file + ": the file has no rows");
    return t;
}

void report_short_rows(const table& t, std::ostream& log) {
    if (t.short_rows.empty()) return;
    // The number of cells present is also the index from 0 of the first missing one: with 2 of 3
    // cells, column(2) names column 3.
    const auto& [row, cells] = t.short_rows.front();
    log << t.file << ", row " << row << ", column " << t.column(cells) << ": the row ends after " << cells
        << " of the header row's " << t.header.cells.size()
        << " cells; the cells missing at its end are read as empty (missing)";
    if (t.short_rows.size() > 1) log << ", here and in " << t.short_rows.size() - 1 << " more rows";
    log << '\n';
}

}  // namespace hv_import

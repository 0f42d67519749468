// The one kind of failure of the import: a message that names the file, and
// the row and the column where the fault is, when there are any.
#pragma once

#include <stdexcept>
#include <string>

namespace hv_import {

class import_error : public std::runtime_error {
public:
    explicit import_error(const std::string& message) : std::runtime_error(message) {}
};

// A cell of an input file as a message shows it: a byte that is no printable
// character (a NUL, a line end, any control character) as \xHH, so that it
// neither cuts nor breaks the message; a cell of more than 60 bytes cut to its
// first 40, with its length ("AAAA...(1048576 bytes)"). Bytes of UTF-8
// characters are kept.
inline std::string shown(const std::string& cell) {
    constexpr std::size_t longest = 60, kept = 40;
    std::size_t end = cell.size();
    if (end > longest) {
        end = kept;
        while (end > 0 && (static_cast<unsigned char>(cell[end]) & 0xC0) == 0x80) --end;  // not inside a character
    }
    static const char hex[] = "0123456789ABCDEF";
    std::string s;
    for (std::size_t i = 0; i < end; ++i) {
        const unsigned char c = static_cast<unsigned char>(cell[i]);
        if (c < 0x20 || c == 0x7F) {
            s += "\\x";
            s += hex[c >> 4];
            s += hex[c & 15];
        } else {
            s += static_cast<char>(c);
        }
    }
    if (end < cell.size()) s += "...(" + std::to_string(cell.size()) + " bytes)";
    return s;
}

// "FILE, row R, column C: TEXT"; `column` is a name or a number as the caller
// has it ("3 (C1M02)").
inline import_error cell_error(const std::string& file, long row, const std::string& column, const std::string& text) {
    return import_error(file + ", row " + std::to_string(row) + ", column " + column + ": " + text);
}

}  // namespace hv_import

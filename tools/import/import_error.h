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

// "FILE, row R, column C: TEXT"; `column` is a name or a number as the caller
// has it ("3 (C1M02)").
inline import_error cell_error(const std::string& file, long row, const std::string& column, const std::string& text) {
    return import_error(file + ", row " + std::to_string(row) + ", column " + column + ": " + text);
}

}  // namespace hv_import

// What a name must be to stand in the map and data files as it is written:
// one token of printable characters without the files' separators, not
// taken for a block marker or a comment.
#pragma once

#include <string>

#include "tools/import/import_error.h"

namespace hv_import {

// Empty when `name` may be written as a marker, chromosome, trait or label
// name; otherwise why not. A line name (`line_name`) must also keep clear of
// x, X and -, which part the mother from the father in a cross label.
inline std::string name_fault(const std::string& name, bool line_name) {
    if (name.empty()) return "the name is empty";
    for (unsigned char c : name) {
        if (c <= ' ' || c > '~' || c == ',' || c == ';') {
            return "the name \"" + shown(name) +
                   "\" holds a blank, a comma, a semicolon or a character outside printable ASCII";
        }
        if (line_name && (c == 'x' || c == 'X' || c == '-')) {
            return "the line name \"" + shown(name) +
                   "\" holds x, X or -, which part the mother from the father in a cross label";
        }
    }
    if (name[0] == '#' || name[0] == '*') return "the name \"" + shown(name) + "\" begins with # or *";
    return "";
}

// Upper-cased copy: line names are matched without regard to letter case.
inline std::string upper(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

}  // namespace hv_import

// Reading the text of a test run: the lines of a text, the words of a line
// (whole files: read_file of scratch.h).
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/scratch.h"

namespace hv_test {

// The lines of a text, without their line ends.
inline std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// The words of a line, split at white space.
inline std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

}  // namespace hv_test

// Helpers of the import tests: files written and read in the test's scratch
// folder (tests/support/scratch.h), and an import run with its log caught.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/scratch.h"
#include "tools/import/import.h"
#include "tools/import/import_error.h"

namespace import_test {

namespace fs = std::filesystem;
using hv_test::read_file;
using hv_test::scratch_dir;

// Writes `text` to `p`; returns the path.
inline std::string write_file(const fs::path& p, const std::string& text) {
    hv_test::write_file(p, text);
    return p.string();
}

// What an import gave: the message it failed with ("" when none) and its log.
struct import_run {
    std::string error;
    std::string log;
};

inline import_run run_import(const std::vector<std::string>& args) {
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    import_run r;
    std::ostringstream log;
    try {
        hv_import::import_files(hv_import::parse_options(static_cast<int>(argv.size()), argv.data()), log);
    } catch (const hv_import::import_error& e) {
        r.error = e.what();
    }
    r.log = log.str();
    return r;
}

// `text` with the first `from` replaced by `to` (which must be there).
inline std::string replace(std::string text, const std::string& from, const std::string& to) {
    const auto p = text.find(from);
    if (p == std::string::npos) throw std::runtime_error("fixture text lacks: " + from);
    return text.replace(p, from.size(), to);
}

// Every file in `dir`, by name.
inline std::vector<std::string> files_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace import_test

// Scratch folders and whole files for the tests. Every test program has its
// own folder under the build tree (HV_TEST_SCRATCH_ROOT, set by the CMake
// target hv_test_support), and every test a fresh folder in it named after
// the test, so that the test processes CTest runs side by side never share
// one and what a failing test left can be read afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace hv_test {

namespace fs = std::filesystem;

// A fresh, empty folder `name` of this test process (NAME.PID under the
// program's folder): for what the tests of a suite share, made once per
// process (CTest runs every test in a process of its own, side by side).
inline fs::path process_scratch_dir(const std::string& name) {
    const fs::path dir = fs::path(HV_TEST_SCRATCH_ROOT) / (name + "." + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// A fresh, empty folder for the running test: SUITE.NAME under the program's
// folder, or its subfolder `part` when one is named (the other parts are
// kept, so a test can hold several; the unnamed call empties them all).
// Outside a test there is no test name: the folder of this process named
// `part`.
inline fs::path scratch_dir(const std::string& part = "") {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    if (!info) return process_scratch_dir(part.empty() ? "suite" : part);
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/') c = '_';  // parameterized tests are named SUITE/NAME/INDEX
    fs::path dir = fs::path(HV_TEST_SCRATCH_ROOT) / name;
    if (!part.empty()) dir /= part;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The whole file, byte for byte (empty when it cannot be read).
inline std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes `text` to `p` byte for byte, in place of what was there.
inline void write_file(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// The names in `dir` that are temporary files of the result writers (they
// hold ".partial." followed by random characters), sorted.
inline std::vector<std::string> temporary_files(const fs::path& dir) {
    std::vector<std::string> found;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.find(".partial.") != std::string::npos) found.push_back(name);
    }
    std::sort(found.begin(), found.end());
    return found;
}

// A private folder of its own (in the program's folder, named at random),
// removed with everything in it when the object goes: for helpers that may
// hold several at once in one test.
class temp_dir {
public:
    temp_dir() {
        fs::create_directories(HV_TEST_SCRATCH_ROOT);
        std::string name = (fs::path(HV_TEST_SCRATCH_ROOT) / "temp-XXXXXX").string();
        if (!::mkdtemp(name.data())) throw std::runtime_error("mkdtemp failed in " HV_TEST_SCRATCH_ROOT);
        path_ = name;
    }
    ~temp_dir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;

    // Writes `text` byte for byte to `name` in the folder; returns its path.
    std::string write(const std::string& name, const std::string& text) const {
        write_file(path_ / name, text);
        return path(name);
    }
    std::string path(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

}  // namespace hv_test

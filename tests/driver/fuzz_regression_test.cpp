// The saved inputs of the fuzz targets, run through the same entry functions
// as the targets (fuzz/fuzz_entry.h) in the ordinary test build: every input
// that once crashed a target (fuzz/regressions/TARGET/) and every seed of the
// committed corpora (fuzz/corpus/TARGET/) must now end with a result that
// keeps its invariants or with a failure message.
//
// A regression input whose file name starts with "open-" reproduces a fault
// that is not mended yet; it is listed as skipped instead of run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "fuzz/fuzz_entry.h"

namespace {

namespace fs = std::filesystem;

struct fuzz_target {
    const char* name;
    int (*entry)(const std::uint8_t*, std::size_t);
};

const fuzz_target all_targets[] = {
    {"settings", hv_fuzz::fuzz_settings},
    {"map", hv_fuzz::fuzz_map},
    {"data", hv_fuzz::fuzz_data},
    {"analysis", hv_fuzz::fuzz_analysis},
};

// Test names and failure lines show the target's name.
void PrintTo(const fuzz_target& target, std::ostream* os) { *os << target.name; }

bool is_open(const fs::path& p) { return p.filename().string().rfind("open-", 0) == 0; }

// The regular files of fuzz/FOLDER/TARGET, sorted by name.
std::vector<fs::path> inputs(const std::string& folder, const std::string& target) {
    std::vector<fs::path> files;
    const fs::path dir = fs::path(HV_SOURCE_DIR) / "fuzz" / folder / target;
    if (!fs::is_directory(dir)) return files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::uint8_t> bytes_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs one input; a violation or any exception other than a failure message
// fails the test with the input's name.
void run_input(const fuzz_target& target, const fs::path& file) {
    SCOPED_TRACE(file.string());
    const std::vector<std::uint8_t> bytes = bytes_of(file);
    try {
        target.entry(bytes.data(), bytes.size());
    } catch (const hv_fuzz::violation& v) {
        ADD_FAILURE() << "invariant broken: " << v.what();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "unexpected exception: " << e.what();
    } catch (...) {
        ADD_FAILURE() << "unexpected exception of an unknown type";
    }
}

class FuzzInputs : public testing::TestWithParam<fuzz_target> {};

TEST_P(FuzzInputs, SavedCrashInputsRunClean) {
    for (const fs::path& file : inputs("regressions", GetParam().name)) {
        if (!is_open(file)) run_input(GetParam(), file);
    }
}

TEST_P(FuzzInputs, SeedCorpusRunsClean) {
    const std::vector<fs::path> seeds = inputs("corpus", GetParam().name);
    EXPECT_FALSE(seeds.empty()) << "no seed inputs for " << GetParam().name;
    for (const fs::path& file : seeds) run_input(GetParam(), file);
}

TEST_P(FuzzInputs, OpenCrashInputsAreListed) {
    std::string open;
    for (const fs::path& file : inputs("regressions", GetParam().name)) {
        if (is_open(file)) open += " " + file.filename().string();
    }
    if (!open.empty()) {
        GTEST_SKIP() << "known open faults, not run (see fuzz/README.md):" << open;
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzInputs, testing::ValuesIn(all_targets),
                         [](const testing::TestParamInfo<fuzz_target>& info) { return std::string(info.param.name); });

}  // namespace

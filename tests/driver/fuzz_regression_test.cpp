// The saved inputs of the fuzz targets, run through the same entry functions
// as the targets (fuzz/fuzz_entry.h) in the ordinary test build: every input
// that once crashed a target (fuzz/regressions/TARGET/) and every seed of the
// committed corpora (fuzz/corpus/TARGET/) must now end with a result that
// keeps its invariants or with a failure message.
//
// A regression input whose file name starts with "open-" reproduces a fault
// that is not mended yet; it is listed (the test reports a skip) instead of
// run.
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

// Runs every saved crash input of the target; inputs of open faults are not
// run but listed, and the test is then reported as skipped.
TEST_P(FuzzInputs, SavedCrashInputsRunClean) {
    std::string open;
    for (const fs::path& file : inputs("regressions", GetParam().name)) {
        if (is_open(file)) {
            open += " " + file.filename().string();
        } else {
            run_input(GetParam(), file);
        }
    }
    if (!open.empty()) {
        GTEST_SKIP() << "known open faults, not run (see fuzz/README.md):" << open;
    }
}

TEST_P(FuzzInputs, SeedCorpusRunsClean) {
    const std::vector<fs::path> seeds = inputs("corpus", GetParam().name);
    EXPECT_FALSE(seeds.empty()) << "no seed inputs for " << GetParam().name;
    for (const fs::path& file : seeds) run_input(GetParam(), file);
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzInputs, testing::ValuesIn(all_targets),
                         [](const testing::TestParamInfo<fuzz_target>& info) { return std::string(info.param.name); });

// A saved input runs only from the folder of a known target: a folder under
// another name (a typo when an input is saved) would never be run. Every
// folder is a target's, and every file in it is one of the inputs the tests
// above take up; the saved crash inputs are there at all.
TEST(FuzzFolders, EverySavedInputBelongsToATargetAndIsTakenUp) {
    std::size_t saved = 0;
    for (const char* folder : {"regressions", "corpus"}) {
        const fs::path root = fs::path(HV_SOURCE_DIR) / "fuzz" / folder;
        ASSERT_TRUE(fs::is_directory(root)) << root;
        for (const auto& entry : fs::directory_iterator(root)) {
            const std::string name = entry.path().filename().string();
            SCOPED_TRACE(std::string(folder) + "/" + name);
            ASSERT_TRUE(entry.is_directory()) << "an input outside every target's folder";
            const bool known = std::any_of(std::begin(all_targets), std::end(all_targets),
                                           [&](const fuzz_target& t) { return name == t.name; });
            EXPECT_TRUE(known) << "a folder of no target";
            std::vector<fs::path> files;
            for (const auto& f : fs::directory_iterator(entry.path())) {
                EXPECT_TRUE(f.is_regular_file())
                    << f.path().filename() << ": inputs in a folder of their own never run";
                if (f.is_regular_file() && f.path().filename().string()[0] != '.') files.push_back(f.path());
            }
            std::sort(files.begin(), files.end());
            EXPECT_FALSE(files.empty()) << "an empty folder";
            if (known) {
                EXPECT_EQ(inputs(folder, name), files);
            }
            if (std::string(folder) == "regressions") saved += files.size();
        }
    }
    EXPECT_GT(saved, 0u) << "no saved crash input found";
}

}  // namespace

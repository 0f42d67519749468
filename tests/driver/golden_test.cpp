// Golden files: the console text, the result file and its companion file of
// every committed example, under the example's own settings and under lighter
// ones (Gibbs and jackknife, false discovery rate, all peaks shown), byte for
// byte. Any change of an output byte shows here first.
//
// The expected files live in tests/driver/golden/CASE/. After a change that is
// meant to alter the output, remake them with
//   HV_UPDATE_GOLDEN=1 build/test_driver --gtest_filter='Golden*'
// and explain the difference in the commit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/driver/driver_test_support.h"

using namespace driver_test;

namespace {

struct golden_case {
    const char* name;      // folder of the expected files
    const char* example;   // folder under examples/
    const char* settings;  // lines appended to the example's harrowvine.conf
};

const char* const light = "_Permutation_times 100\n_Gibbs_sample_size 1000\n_show_all_peaks 1\n";
const char* const jackknife = "_Permutation_times 100\n_Gibbs_sample_size 0\n_show_all_peaks 1\n";

const std::vector<golden_case>& cases() {
    static const std::vector<golden_case> all = {
        {"single-default", "single", ""},
        {"single-light", "single", light},
        {"single-jackknife", "single", jackknife},
        {"two-environments-default", "two-environments", ""},
        {"two-environments-light", "two-environments", light},
        {"two-environments-jackknife", "two-environments", jackknife},
        {"two-environments-epistasis-light", "two-environments",
         "_map_epistasis 1\n_Permutation_times 100\n_Gibbs_sample_size 1000\n_show_all_peaks 1\n"},
        {"two-environments-epistasis-jackknife", "two-environments",
         "_map_epistasis 1\n_Permutation_times 100\n_Gibbs_sample_size 0\n"},
        {"epistasis-default", "epistasis", ""},
        {"epistasis-light", "epistasis", light},
        {"epistasis-jackknife", "epistasis", jackknife},
        {"epistasis-fdr", "epistasis", "_Permutation_times 0\n_Gibbs_sample_size 1000\n_show_all_peaks 1\n"},
        {"single-fdr-no-2d", "single", "_map_epistasis 1\n_2D_scan 0\n_Permutation_times 0\n_Gibbs_sample_size 1000\n"},
    };
    return all;
}

// The three files a run leaves, by the name of their expected copy.
const char* const outputs[][2] = {
    {"console.txt", "console.txt"},
    {"result.txt", "result.txt"},
    {"result.txt.h2.txt", "result.txt.h2.txt"},
};

class Golden : public testing::TestWithParam<golden_case> {};

TEST_P(Golden, OutputsAreByteForByteTheExpectedFiles) {
    const golden_case& c = GetParam();
    const fs::path work = scratch_dir() / "work";
    hv_test::stage_example(work, c.example, hv_test::example_settings(c.example) + c.settings);

    // The example's own settings take seconds, or a minute in the sanitizer
    // tree when many tests run at once: the run gets fifteen minutes and two
    // threads (the files are the same for every thread count).
    const run_result run = hv_test::run_program(work, "'" + std::string(HV_BINARY_DIR) + "/harrowvine-seed'",
                                                "map.txt\ndata.txt\nresult.txt\n\n", 900, "OMP_NUM_THREADS=2");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    write_file(work / "console.txt", run.out);

    const fs::path expected_dir = fs::path(HV_SOURCE_DIR) / "tests" / "driver" / "golden" / c.name;
    const bool update = std::getenv("HV_UPDATE_GOLDEN") != nullptr;
    if (update) fs::create_directories(expected_dir);
    for (const auto& file : outputs) {
        const std::string got = read_file(work / file[0]);
        if (update) {
            write_file(expected_dir / file[1], got);
            continue;
        }
        ASSERT_TRUE(fs::exists(expected_dir / file[1])) << "no expected file " << (expected_dir / file[1]);
        const std::string want = read_file(expected_dir / file[1]);
        // Compare line by line first, so a failure names the first line that differs.
        if (got != want) {
            std::size_t line = 1, i = 0;
            while (i < got.size() && i < want.size() && got[i] == want[i]) {
                if (got[i] == '\n') ++line;
                ++i;
            }
            ADD_FAILURE() << c.name << "/" << file[1] << " differs from line " << line << " (output kept in " << work
                          << ")";
        }
    }
    // A result file of the run is never empty.
    EXPECT_FALSE(read_file(work / "result.txt").empty());
}

INSTANTIATE_TEST_SUITE_P(Examples, Golden, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<golden_case>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 if (ch == '-') ch = '_';
                             }
                             return name;
                         });

}  // namespace

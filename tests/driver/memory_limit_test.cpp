// A run that runs out of memory ends like any other failed run: the message
// names the step that asked for the memory, the run record of the failure is
// written with exit status 255, and no result file is left. The memory is
// limited with the shell's `ulimit -v`, which the address sanitizer's own
// reservations do not survive, so the test does not run in that build.
#include <gtest/gtest.h>

#include <string>

#include "tests/driver/driver_test_support.h"
#include "tests/selection/sim_population.h"

using namespace driver_test;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool address_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool address_sanitizer = true;
#else
constexpr bool address_sanitizer = false;
#endif
#else
constexpr bool address_sanitizer = false;
#endif

TEST(MemoryLimit, RunningOutOfMemoryNamesTheStepAndRecordsTheFailure) {
    if (address_sanitizer) GTEST_SKIP() << "ulimit -v 70000 and the address sanitizer do not go together";
    const fs::path dir = hv_test::scratch_dir();
    // 20,000 observations on 5 chromosomes of 21 markers: the interval
    // selection and the 1D scan with 1000 permutations take about 95 MB of
    // address space, the start of the program under 40 MB.
    sim::design d;
    d.markers = {21, 21, 21, 21, 21};
    d.spacing = 5;
    d.lines = 300;
    d.observations = 20000;
    d.qtls = {{0, 6, 1.0, 0.6, 0, 0}};
    sim::write_files(d, (dir / "map.txt").string(), (dir / "data.txt").string());
    hv_test::write_file((dir / "harrowvine.conf").string(), "_map_epistasis 0\n");
    const std::string binary = std::string(HV_BINARY_DIR) + "/harrowvine-seed";
    const auto r = hv_test::run_program(
        dir, "sh -c 'ulimit -v 70000; exec \"$0\" --threads 1 map.txt data.txt result.txt' " + hv_test::quoted(binary),
        "", 300);
    ASSERT_EQ(r.status, 255) << r.out << r.err;
    EXPECT_NE(r.err.find("harrowvine-seed: Not enough memory for "), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "result.txt"));
    const std::string record = hv_test::read_file((dir / "result.txt.failed.run.txt").string());
    EXPECT_NE(record.find("255"), std::string::npos) << record;
    EXPECT_NE(record.find("Not enough memory for "), std::string::npos) << record;
}

}  // namespace

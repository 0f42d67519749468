// What `cmake --install` puts in place: every program that has a manual page
// in bin/, runnable, and its page in share/man/man1/.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;

// The programs with a manual page (HV_PAGED_PROGRAMS, from CMake).
std::vector<std::string> paged_programs() {
    std::istringstream in(HV_PAGED_PROGRAMS);
    std::vector<std::string> names;
    for (std::string name; in >> name;) names.push_back(name);
    return names;
}

}  // namespace

TEST(Install, ProgramsAndManualPages) {
    const std::vector<std::string> programs = paged_programs();
    ASSERT_GE(programs.size(), 6u) << HV_PAGED_PROGRAMS;
    const fs::path prefix = hv_test::scratch_dir();
    const hv_test::program_result r =
        hv_test::run_program(prefix, hv_test::quoted(CMAKE_PROGRAM) + " --install " + hv_test::quoted(HV_BINARY_DIR) +
                                         " --prefix " + hv_test::quoted((prefix / "usr").string()));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (const std::string& p : programs) {
        const fs::path bin = prefix / "usr" / "bin" / p;
        EXPECT_TRUE(fs::exists(bin)) << bin;
        EXPECT_EQ(hv_test::run_program(prefix, hv_test::quoted(bin.string()) + " --help").status, 0) << bin;
        const fs::path page = prefix / "usr" / "share" / "man" / "man1" / (p + ".1");
        EXPECT_TRUE(fs::exists(page)) << page;
    }
}

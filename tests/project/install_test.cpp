// What `cmake --install` puts in place, installed into a scratch prefix and
// used as the README's install section says: every program that has a
// manual page in bin/, and nothing else there; the pages in share/man/man1/,
// shown by man; the workflow and the examples under share/harrowvine-seed/;
// the installed program, found through the PATH, writes the example's result
// files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "hv_version.h"
#include "tests/support/program_run.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;
using names = std::set<std::string>;

// The programs with a manual page (HV_PAGED_PROGRAMS, from CMake).
names paged_programs() {
    std::istringstream in(HV_PAGED_PROGRAMS);
    names programs;
    for (std::string name; in >> name;) programs.insert(name);
    return programs;
}

// The names of the files in `dir` with extension `extension` ("" for all),
// without it.
names file_stems(const fs::path& dir, const std::string& extension = "") {
    names found;
    if (!fs::is_directory(dir)) return found;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (extension.empty())
            found.insert(e.path().filename().string());
        else if (e.path().extension() == extension)
            found.insert(e.path().stem().string());
    }
    return found;
}

// The regular files under `dir`, as paths relative to it.
std::vector<fs::path> files_below(const fs::path& dir) {
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) files.push_back(fs::relative(e.path(), dir));
    std::sort(files.begin(), files.end());
    return files;
}

class Install : public testing::Test {
protected:
    void SetUp() override {
        root_ = hv_test::scratch_dir();
        prefix_ = root_ / "usr";
        const hv_test::program_result r = hv_test::run_program(
            root_, hv_test::quoted(CMAKE_PROGRAM) + " --install " + hv_test::quoted(HV_BINARY_DIR) + " --prefix " +
                       hv_test::quoted(prefix_.string()));
        ASSERT_EQ(r.status, 0) << r.out << r.err;
    }

    fs::path root_, prefix_;
};

}  // namespace

TEST_F(Install, EveryProgramWithItsPageAndItsVersion) {
    const names programs = paged_programs();
    ASSERT_GE(programs.size(), 6u) << HV_PAGED_PROGRAMS;
    EXPECT_EQ(file_stems(prefix_ / "bin"), programs) << "bin/ holds exactly the programs that have a page";
    EXPECT_EQ(file_stems(prefix_ / "share" / "man" / "man1", ".1"), file_stems(fs::path(HV_SOURCE_DIR) / "man", ".1"))
        << "every page of man/ is installed";
    for (const std::string& p : programs) {
        const fs::path bin = prefix_ / "bin" / p;
        const hv_test::program_result version =
            hv_test::run_program(root_ / "run", hv_test::quoted(bin.string()) + " --version");
        EXPECT_EQ(version.status, 0) << bin << version.err;
        EXPECT_EQ(version.out, p + " " + hv_version + "\n") << bin;
        EXPECT_EQ(hv_test::run_program(root_ / "run", hv_test::quoted(bin.string()) + " --help").status, 0) << bin;
    }
}

TEST_F(Install, ManShowsEveryInstalledPage) {
    if (!hv_test::have_program("man")) GTEST_SKIP() << "man is not installed (Debian package man-db)";
    const fs::path man1 = prefix_ / "share" / "man" / "man1";
    const names pages = file_stems(man1, ".1");
    ASSERT_GE(pages.size(), 6u);
    for (const std::string& page : pages) {
        const fs::path file = man1 / (page + ".1");
        const hv_test::program_result shown =
            hv_test::run_program(root_ / "run", "man -l " + hv_test::quoted(file.string()), "", 60, "MANWIDTH=80");
        EXPECT_EQ(shown.status, 0) << file << shown.err;
        EXPECT_EQ(shown.err, "") << file;
        EXPECT_NE(shown.out.find("NAME"), std::string::npos) << file << ":\n" << shown.out;
        // With the README's MANPATH line, `man NAME` finds the installed page.
        const hv_test::program_result where =
            hv_test::run_program(root_ / "run", "man -w " + page, "", 60,
                                 "MANPATH=" + hv_test::quoted((prefix_ / "share" / "man").string() + ":"));
        EXPECT_EQ(where.out, file.string() + "\n") << page << where.err;
    }
}

TEST_F(Install, WorkflowAndExamplesAreCopiesOfTheSourceTree) {
    const fs::path share = prefix_ / "share" / "harrowvine-seed";
    for (const char* folder : {"workflow", "examples"}) {
        const fs::path source = fs::path(HV_SOURCE_DIR) / folder;
        std::vector<fs::path> expected;
        for (const fs::path& f : files_below(source))
            if (f.string().find("__pycache__") == std::string::npos &&
                f.string().find(".snakemake") == std::string::npos)
                expected.push_back(f);
        ASSERT_FALSE(expected.empty()) << source;
        EXPECT_EQ(files_below(share / folder), expected) << folder;
        for (const fs::path& f : expected)
            EXPECT_EQ(hv_test::read_file(share / folder / f), hv_test::read_file(source / f)) << folder << "/" << f;
    }
    EXPECT_TRUE(fs::exists(share / "workflow" / "Snakefile"));
}

TEST_F(Install, InstalledProgramOnThePathRunsTheInstalledExample) {
    const fs::path run = root_ / "example";
    fs::create_directories(run);
    for (const auto& e : fs::directory_iterator(prefix_ / "share" / "harrowvine-seed" / "examples" / "single"))
        fs::copy_file(e.path(), run / e.path().filename());
    // The README's PATH line; the build tree is not on the PATH.
    const std::string path = "PATH=" + hv_test::quoted((prefix_ / "bin").string()) + ":\"$PATH\"";
    const hv_test::program_result found = hv_test::run_program(run, "sh -c 'command -v harrowvine-seed'", "", 60, path);
    EXPECT_EQ(found.out, (prefix_ / "bin" / "harrowvine-seed").string() + "\n");
    const hv_test::program_result r =
        hv_test::run_program(run, "harrowvine-seed map.txt data.txt result.txt", "", 900, path + " OMP_NUM_THREADS=2");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const fs::path golden = fs::path(HV_SOURCE_DIR) / "tests" / "driver" / "golden" / "single-default";
    for (const char* file : {"result.txt", "result.txt.h2.txt"})
        EXPECT_EQ(hv_test::read_file(run / file), hv_test::read_file(golden / file)) << file;
}

// The manual pages of man/: every key of the default settings file has its
// entry in harrowvine-seed's page, every page shows the build's version and
// is clean to the formatter.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "hv_version.h"
#include "tests/support/program_run.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;

// Every page of man/, by name.
std::vector<fs::path> manual_pages() {
    std::vector<fs::path> pages;
    for (const auto& e : fs::directory_iterator(fs::path(HV_SOURCE_DIR) / "man"))
        if (e.path().extension() == ".1") pages.push_back(e.path());
    std::sort(pages.begin(), pages.end());
    return pages;
}

}  // namespace

TEST(ManualPages, EverySettingsKeyIsDocumented) {
    // The program writes the default settings file when there is none.
    const fs::path dir = hv_test::scratch_dir();
    hv_test::run_program(dir, hv_test::quoted(std::string(HV_BINARY_DIR) + "/harrowvine-seed"), "", 120);
    std::istringstream conf(hv_test::read_file(dir / "harrowvine.conf"));
    const std::string page = hv_test::read_file(fs::path(HV_SOURCE_DIR) / "man" / "harrowvine-seed.1");
    int keys = 0;
    for (std::string line; std::getline(conf, line);) {
        if (line.empty() || line[0] != '_') continue;
        std::string key = line.substr(0, line.find(' '));
        ++keys;
        // The default file writes _Permutation_times; the page names the key
        // as matched (any case) and mentions that spelling too.
        if (key == "_Permutation_times") key = "_permutation_times";
        EXPECT_NE(page.find(".BR " + key + " \""), std::string::npos) << key << " has no entry";
    }
    EXPECT_GE(keys, 21) << "default settings file not written in " << dir;
}

TEST(ManualPages, EveryPageShowsTheBuildsVersion) {
    const std::vector<fs::path> pages = manual_pages();
    ASSERT_GE(pages.size(), 6u) << "the pages of the six programs";
    for (const fs::path& page : pages) {
        const std::string text = hv_test::read_file(page);
        const std::string first_line = text.substr(0, text.find('\n'));
        EXPECT_NE(first_line.find(std::string("\"Harrowvine-Seed ") + hv_version + "\""), std::string::npos)
            << page.filename() << ": " << first_line;
    }
}

TEST(ManualPages, EveryPageFormatsWithoutWarnings) {
    const std::vector<fs::path> pages = manual_pages();
    ASSERT_GE(pages.size(), 6u) << "the pages of the six programs";
    if (!hv_test::have_program("groff")) GTEST_SKIP() << "groff is not installed: pages not formatted";
    const fs::path dir = hv_test::scratch_dir();
    for (const fs::path& page : pages) {
        const hv_test::program_result r =
            hv_test::run_program(dir, "groff -man -Tutf8 -ww -z " + hv_test::quoted(page.string()));
        EXPECT_EQ(r.status, 0) << page;
        EXPECT_EQ(r.err, "") << page;
    }
}

// The version is written in one place, the project() line of the build; the
// banner, --version and the manual pages all show that one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "hv_version.h"
#include "tests/driver/driver_test_support.h"

using namespace driver_test;

TEST(Version, BannerAndManualPagesShowTheBuildsVersion) {
    EXPECT_NE(expected_banner.find(std::string("Harrowvine-Seed-") + hv_version + "\n"), std::string::npos)
        << "the expected banner of the tests names another version than the build";
    int pages = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(HV_SOURCE_DIR) / "man")) {
        if (entry.path().extension() != ".1") continue;
        ++pages;
        const std::string text = read_file(entry.path());
        const std::string first_line = text.substr(0, text.find('\n'));
        EXPECT_NE(first_line.find(std::string("\"Harrowvine-Seed ") + hv_version + "\""), std::string::npos)
            << entry.path().filename() << ": " << first_line;
    }
    EXPECT_GT(pages, 0);
}

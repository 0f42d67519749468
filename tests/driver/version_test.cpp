// The version is written in one place, the project() line of the build; the
// banner and --version show that one (the manual pages: tests/project).
#include <gtest/gtest.h>

#include <string>

#include "hv_version.h"
#include "tests/driver/driver_test_support.h"

using namespace driver_test;

TEST(Version, BannerShowsTheBuildsVersion) {
    EXPECT_NE(expected_banner.find(std::string("Harrowvine-Seed-") + hv_version + "\n"), std::string::npos)
        << "the expected banner of the tests names another version than the build";
}

// The tables of one result are put in place all or none: when one table
// cannot be written (its name taken by a folder), no table of the run
// replaces an earlier one and no temporary file is left; a table of an
// earlier run that this result does not have (the epistasis tables after a
// single-locus result) is removed with a note.
#include <gtest/gtest.h>

#include <filesystem>

#include "tools/tables/tests/tables_test_support.h"

using namespace tables_test;
namespace fs = std::filesystem;

namespace {

const std::string program = TABLES_PROGRAM;

std::string tables_run(const std::string& example, const std::string& golden) {
    return program + " --settings /dev/null " + quoted(source("examples/" + example + "/map.txt")) + " " +
           quoted(source("tests/driver/golden/" + golden + "/result.txt")) + " out";
}

std::vector<std::string> temporaries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".partial.") != std::string::npos)
            names.push_back(e.path().filename().string());
    return names;
}

TEST(TablesAllOrNone, AFolderUnderOneTableNameLeavesEveryEarlierTable) {
    const std::string dir = scratch("folder_under_a_name");
    fs::create_directories(dir + "/out/profile.tsv");  // a later table than qtl_effects.tsv
    write_file(dir + "/out/qtl_effects.tsv", "earlier\n");
    const run_result r = run_program(dir, tables_run("single", "single-light"));
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("profile.tsv"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(dir + "/out/qtl_effects.tsv"), "earlier\n");
    EXPECT_FALSE(fs::exists(dir + "/out/selection.tsv"));
    EXPECT_TRUE(fs::is_directory(dir + "/out/profile.tsv"));
    EXPECT_TRUE(temporaries(dir + "/out").empty());
}

TEST(TablesAllOrNone, ATableThisResultDoesNotHaveIsRemovedWithANote) {
    const std::string dir = scratch("earlier_tables");
    ASSERT_EQ(run_program(dir, tables_run("epistasis", "epistasis-light")).status, 0);
    ASSERT_TRUE(fs::exists(dir + "/out/epistasis_effects.tsv"));
    const run_result r = run_program(dir, tables_run("single", "single-light"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::exists(dir + "/out/epistasis_effects.tsv"));
    EXPECT_NE(r.err.find("epistasis_effects.tsv"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(dir + "/out/qtl_effects.tsv"));
    EXPECT_TRUE(temporaries(dir + "/out").empty());
}

}  // namespace

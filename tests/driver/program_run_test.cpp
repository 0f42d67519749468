// The built program run in a scratch directory with piped standard input:
// standard output and exit status compared exactly.
#include <gtest/gtest.h>

#include <string>

#include "tests/driver/driver_test_support.h"

using namespace driver_test;

namespace {

// Answers to the three prompts, then an empty line. The program drops what is left of the third
// name's line, so that newline is gone and the one of the empty line serves as the key press at
// the exit prompt.
const std::string piped_names = "map.txt\ndata.txt\nresult.txt\n\n";

TEST(ProgramRun, EmptyDirectoryGetsTheDefaultFileBannerAndPrompts) {
    const fs::path work = scratch_dir() / "work";
    const run_result r = run_program_binary(work, piped_names);
    EXPECT_EQ(r.status, 255);
    // No map file is put into the directory, so the run ends at the map, after the settings were
    // handled and all three names were asked for.
    EXPECT_EQ(r.out, expected_banner + expected_prompts + missing_map("map.txt") + expected_exit_prompt);
    EXPECT_EQ(read_file(work / "harrowvine.conf"), expected_default_file);
}

TEST(ProgramRun, ExistingSettingsFileIsLeftAsItIs) {
    const fs::path work = scratch_dir() / "work";
    fs::create_directories(work);
    const std::string conf = "# my settings\n_map_epistasis 0\n";
    write_file(work / "harrowvine.conf", conf);
    const run_result r = run_program_binary(work, piped_names);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, expected_banner + expected_prompts + missing_map("map.txt") + expected_exit_prompt);
    // A rewrite with the defaults would lose the comment line and turn _map_epistasis back to 1.
    EXPECT_EQ(read_file(work / "harrowvine.conf"), conf);
}

TEST(ProgramRun, SettingsErrorsAreReportedWithoutTheBanner) {
    const struct {
        const char* conf;
        const char* message;
    } cases[] = {
        {"_SL_QTL 0.2\n", "Invalid option after \"_SL_QTL\" in the config file!"},
        {"_show_F_value 5\n", "Invalid option after \"_show_F_value\" in the config file"},
        {"_permutation_times many\n", "Invalid option after \"_permutation_times\" in the config file!"},
    };
    const fs::path dir = scratch_dir();
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.conf);
        // A directory for each case keeps the settings file of one case out of the next.
        const fs::path work = dir / ("work" + std::to_string(n++));
        fs::create_directories(work);
        write_file(work / "harrowvine.conf", c.conf);
        const run_result r = run_program_binary(work, piped_names);
        EXPECT_EQ(r.status, 255);  // -1 as the shell sees it
        EXPECT_EQ(r.out, std::string(c.message) + "\n" + expected_exit_prompt);
    }
}

TEST(ProgramRun, SettingsFileThatCannotBeCreatedIsReported) {
    const fs::path work = scratch_dir() / "work";
    fs::create_directories(work);
    // The link points into a directory that does not exist, so opening it for reading fails and so
    // does creating its target, whatever rights the user has.
    fs::create_symlink("no-such-dir/harrowvine.conf", work / "harrowvine.conf");
    const run_result r = run_program_binary(work, piped_names);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "Can not create the configuration file \"harrowvine.conf\"!\n" + expected_exit_prompt);
}

TEST(ProgramRun, EmptyOrClosedInputNeverHangs) {
    const fs::path dir = scratch_dir();
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed" : "empty");
        const fs::path work = dir / (closed ? "closed" : "empty");
        const run_result r = run_program_binary(work, "", closed);
        EXPECT_EQ(r.status, 255);
        // With no words to read, the names stay empty and the map message carries an empty name.
        // The exit prompt then meets the end of the input instead of waiting.
        EXPECT_EQ(r.out, expected_banner + expected_prompts + missing_map("") + expected_exit_prompt);
    }
}

}  // namespace

// The console dialogue run in-process on string streams.
#include "driver/program.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "driver/analysis.h"
#include "tests/driver/driver_test_support.h"

using namespace driver_test;

namespace {

class Dialogue : public testing::Test {
protected:
    Dialogue() : dir_(scratch_dir()), cwd_(dir_) {}
    fs::path dir_;
    working_dir cwd_;
};

TEST_F(Dialogue, FullDialogueInAnEmptyDirectory) {
    std::istringstream in("map.txt\ndata.txt\nresult.txt\n\n");
    std::ostringstream out;
    EXPECT_EQ(run_program(in, out), -1);
    EXPECT_EQ(out.str(), expected_banner + expected_prompts + missing_map("map.txt") + expected_exit_prompt);
    EXPECT_EQ(read_file(dir_ / "harrowvine.conf"), expected_default_file);
}

TEST_F(Dialogue, ExitPromptDropsTheThirdNamesLineThenReadsOneCharacter) {
    // The rest of the third name's line is dropped (so that at a terminal the
    // key press waits for a key of its own); the key press is then the first
    // character of the next line.
    std::istringstream in("m d r and more\nrest");
    std::ostringstream out;
    EXPECT_EQ(run_program(in, out), -1);
    std::string left;
    std::getline(in, left);
    EXPECT_EQ(left, "est");
}

TEST_F(Dialogue, SettingsErrorIsReportedWithoutTheBanner) {
    write_file(dir_ / "harrowvine.conf", "_SL_QTL 0.2\n");
    std::istringstream in("xyz");
    std::ostringstream out;
    EXPECT_EQ(run_program(in, out), -1);
    EXPECT_EQ(out.str(), "Invalid option after \"_SL_QTL\" in the config file!\n" + expected_exit_prompt);
    // No prompt was shown, so the key press is the first character.
    std::string left;
    in >> left;
    EXPECT_EQ(left, "yz");
}

TEST_F(Dialogue, EmptyInputNeverWaits) {
    std::istringstream in("");
    std::ostringstream out;
    EXPECT_EQ(run_program(in, out), -1);
    EXPECT_EQ(out.str(), expected_banner + expected_prompts + missing_map("") + expected_exit_prompt);
}

TEST(FileNames, OneWordPerPromptWithAnyWhiteSpaceBetween) {
    const std::string long_name = std::string(5000, 'n') + ".txt";
    std::istringstream in("  \n\tmap.txt\n\n  " + long_name + " result.txt extra\n");
    std::ostringstream out;
    const file_names names = ask_file_names(in, out);
    EXPECT_EQ(names.map_file, "map.txt");
    EXPECT_EQ(names.data_file, long_name);  // read whole, no length limit
    EXPECT_EQ(names.result_file, "result.txt");
    EXPECT_EQ(out.str(), expected_prompts);
}

TEST(FileNames, MissingWordsLeaveEmptyNamesAndAllPromptsAreShown) {
    std::istringstream in("map.txt");
    std::ostringstream out;
    const file_names names = ask_file_names(in, out);
    EXPECT_EQ(names.map_file, "map.txt");
    EXPECT_EQ(names.data_file, "");
    EXPECT_EQ(names.result_file, "");
    EXPECT_EQ(out.str(), expected_prompts);
}

TEST(Banner, ExactText) {
    std::ostringstream out;
    print_banner(out);
    EXPECT_EQ(out.str(), expected_banner);
}

}  // namespace

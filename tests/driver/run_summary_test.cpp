// The summary of an argument-form run: on standard error when it is a
// terminal (the record's summary, after the progress lines), never on
// standard output, and not at all when standard error is a file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "mapping/record_summary.h"
#include "tests/driver/driver_test_support.h"

using namespace driver_test;

namespace {

TEST(RunSummary, OnATerminalAfterAnArgumentFormRun) {
    if (!hv_test::have_program("script")) GTEST_SKIP() << "script(1) is not installed";
    const fs::path dir = scratch_dir();
    const fs::path staged = hv_test::stage_example(
        dir / "staged", "two-environments",
        hv_test::example_settings("two-environments") + "\n_permutation_times 100\n_Gibbs_sample_size 1000\n");
    const std::string seed = "'" + std::string(HV_BINARY_DIR) + "/harrowvine-seed' map.txt data.txt result.txt";

    // Standard error a file: nothing on it.
    const fs::path plain = dir / "plain";
    fs::create_directories(plain);
    for (const char* name : {"map.txt", "data.txt", "harrowvine.conf"}) fs::copy_file(staged / name, plain / name);
    const std::string files = "cd '" + plain.string() + "' && " + seed + " </dev/null >stdout.txt 2>stderr.txt";
    ASSERT_EQ(std::system(files.c_str()), 0);
    EXPECT_EQ(read_file(plain / "stderr.txt"), "");

    // Standard error a terminal (script(1)); standard output a file.
    const fs::path work = dir / "terminal";
    fs::create_directories(work);
    for (const char* name : {"map.txt", "data.txt", "harrowvine.conf"}) fs::copy_file(staged / name, work / name);
    const std::string command = "cd '" + work.string() + "' && script -qec \"" + seed +
                                " </dev/null >stdout.txt\" /dev/null </dev/null >terminal.txt 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(read_file(work / "stdout.txt"), read_file(plain / "stdout.txt")) << "standard output unchanged";

    // The terminal shows the record's summary (its line ends as the
    // terminal writes them), after the last progress line.
    std::string terminal = read_file(work / "terminal.txt");
    std::string lines;  // without the carriage returns
    for (char c : terminal)
        if (c != '\r') lines += c;
    const fs::path cwd = fs::current_path();
    fs::current_path(work);
    const std::string summary = record_summary(read_record("result.txt.record"), "result.txt");
    fs::current_path(cwd);
    ASSERT_GE(lines.size(), summary.size());
    EXPECT_EQ(lines.substr(lines.size() - summary.size()), summary);
    EXPECT_NE(summary.find("QTL Ch1@35.0"), std::string::npos) << summary;
    EXPECT_NE(summary.find("Files: result.txt result.txt.h2.txt result.txt.pred.txt result.txt.record/"),
              std::string::npos)
        << summary;
}

}  // namespace

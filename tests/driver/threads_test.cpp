// The analysis on several threads: the example data sets run through the
// built program with OMP_NUM_THREADS at 1, 2, 3 and unset (every hardware
// thread) must give the same console text, result file and companion files,
// byte for byte, and a failing run the same message. Progress goes to
// standard error only, and only when it is a terminal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/driver/driver_test_support.h"

using namespace driver_test;

namespace {

const std::string piped_names = "map.txt\ndata.txt\nresult.txt\n\n";
const std::string seed_program = hv_test::quoted(std::string(HV_BINARY_DIR) + "/harrowvine-seed");

// Everything one run left behind.
struct threaded_run {
    int status = -1;
    std::string out, err, result, companion, prediction;
};

// Runs the program in a fresh copy `work` of the staged files in `staged`,
// with `threads` as OMP_NUM_THREADS ("" leaves it unset: every hardware
// thread) and HV_TIMING unset.
threaded_run run_with_threads(const fs::path& staged, const fs::path& work, const std::string& threads) {
    fs::remove_all(work);
    fs::create_directories(work);
    for (const char* name : {"map.txt", "data.txt", "harrowvine.conf"}) fs::copy_file(staged / name, work / name);
    const std::string env =
        "env -u OMP_NUM_THREADS -u HV_TIMING" + (threads.empty() ? std::string() : " OMP_NUM_THREADS=" + threads);
    const run_result run = hv_test::run_program(work, seed_program, piped_names, 300, env);
    threaded_run r;
    r.status = run.status;
    r.out = run.out;
    r.err = run.err;
    if (fs::exists(work / "result.txt")) r.result = read_file(work / "result.txt");
    if (fs::exists(work / "result.txt.h2.txt")) r.companion = read_file(work / "result.txt.h2.txt");
    if (fs::exists(work / "result.txt.pred.txt")) r.prediction = read_file(work / "result.txt.pred.txt");
    return r;
}

const std::vector<std::string> every_setting = {"1", "2", "3", ""};

// Whether every line of `err` is a note naming a QTL or pair left out of its
// effect table (no progress, nothing else).
bool only_notes(const std::string& err) {
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);)
        if (line.find(" left out of the effect table: ") == std::string::npos) return false;
    return true;
}

// Runs the staged set at each thread setting of `settings` and compares each
// run with the one-thread run. Returns the one-thread run.
threaded_run expect_same_on_every_thread_count(const fs::path& staged, const fs::path& runs, int status,
                                               const std::vector<std::string>& settings = every_setting) {
    const threaded_run serial = run_with_threads(staged, runs / "threads-1", "1");
    EXPECT_EQ(serial.status, status) << serial.out;
    EXPECT_TRUE(only_notes(serial.err)) << "standard error is not a terminal: no progress\n" << serial.err;
    for (const std::string& threads : settings) {
        if (threads == "1") continue;
        const std::string label = threads.empty() ? "all" : threads;
        const threaded_run r = run_with_threads(staged, runs / ("threads-" + label), threads);
        EXPECT_EQ(r.status, serial.status) << label << " threads";
        EXPECT_EQ(r.out, serial.out) << label << " threads: console text";
        EXPECT_TRUE(r.result == serial.result) << label << " threads: the result file differs";
        EXPECT_TRUE(r.companion == serial.companion) << label << " threads: the companion file differs";
        EXPECT_TRUE(r.prediction == serial.prediction) << label << " threads: the prediction file differs";
        EXPECT_EQ(r.err, serial.err) << label << " threads: the notes differ";
    }
    return serial;
}

struct example_case {
    const char* name;     // also the test's name
    const char* example;  // folder under examples/
    const char* conf;     // settings file
    bool every_setting;   // all thread settings, or 1 and 3 only (a long run)
    const char* extra;    // one more thread setting, or null
};

void PrintTo(const example_case& c, std::ostream* os) { *os << c.name; }

// Light settings keep the runs short; each case takes another path through
// the parallel loops: permutations or false discovery rate, Gibbs sampling
// or the jackknife, with and without environments and epistasis.
const example_case light_cases[] = {
    {"single", "single", "_map_epistasis 0\n_permutation_times 100\n_Gibbs_sample_size 1000\n", true, nullptr},
    {"two_environments", "two-environments", "_map_epistasis 0\n_permutation_times 100\n_Gibbs_sample_size 1000\n",
     true, nullptr},
    {"single_jackknife", "single", "_map_epistasis 0\n_permutation_times 100\n_Gibbs_sample_size 0\n", false, nullptr},
    // 40 threads: more than the 16 interval pairs of the 2D scan, so the
    // responses of each test are split over threads as well.
    {"epistasis", "epistasis", "_map_epistasis 1\n_2D_scan 1\n_permutation_times 100\n_Gibbs_sample_size 1000\n", true,
     "40"},
    {"epistasis_fdr", "epistasis",
     "_map_epistasis 1\n_2D_scan 1\n_permutation_times 0\n_Gibbs_sample_size 1000\n_show_all_peaks 1\n", true, nullptr},
    {"epistasis_with_environments", "two-environments",
     "_map_epistasis 1\n_2D_scan 1\n_permutation_times 100\n_Gibbs_sample_size 1000\n", true, nullptr},
};

}  // namespace

// One test per case, so that the cases can run side by side.
class ThreadsExample : public testing::TestWithParam<example_case> {};

TEST_P(ThreadsExample, GivesTheSameFilesOnAnyThreadCount) {
    const example_case& c = GetParam();
    const fs::path dir = scratch_dir();
    const fs::path staged = hv_test::stage_example(dir / "staged", c.example, c.conf);
    std::vector<std::string> settings = c.every_setting ? every_setting : std::vector<std::string>{"1", "3"};
    if (c.extra != nullptr) settings.push_back(c.extra);
    const threaded_run serial = expect_same_on_every_thread_count(staged, dir, 0, settings);
    EXPECT_NE(serial.result.find("_QTL_effect"), std::string::npos) << "a complete result file";
    EXPECT_FALSE(serial.companion.empty());
    EXPECT_NE(serial.prediction.find("_superior_genotype_increase"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Examples, ThreadsExample, testing::ValuesIn(light_cases),
                         [](const testing::TestParamInfo<example_case>& info) { return std::string(info.param.name); });

TEST(Threads, DefaultSettingsOnTheSingleLocusExample) {
    // 1000 permutations and 20000 Gibbs samples, epistasis off as in the
    // example's own settings file.
    const fs::path dir = scratch_dir();
    const std::string conf = read_file(fs::path(HV_SOURCE_DIR) / "examples" / "single" / "harrowvine.conf");
    ASSERT_NE(conf.find("_Permutation_times 1000\n"), std::string::npos);
    ASSERT_NE(conf.find("_Gibbs_sample_size 20000\n"), std::string::npos);
    const fs::path staged = hv_test::stage_example(dir / "staged", "single", conf);
    const threaded_run serial = expect_same_on_every_thread_count(staged, dir, 0);
    EXPECT_NE(serial.result.find("\n1-4       C1M04-C1M05"), std::string::npos);
}

TEST(Threads, AFailingRunReportsTheSameMessageOnAnyThreadCount) {
    // Four present trait values: the scans run (without permutations), then
    // the jackknife of the effect model has too few deletion samples.
    const fs::path dir = scratch_dir();
    const fs::path staged = hv_test::stage_example(dir / "staged", "single",
                                                   "_map_epistasis 0\n_permutation_times 0\n_Gibbs_sample_size 0\n");
    std::istringstream in(read_file(staged / "data.txt"));
    std::string data, line;
    bool traits = false;
    int kept = 0;
    while (std::getline(in, line)) {
        if (line.rfind("*TraitBegin*", 0) == 0)
            traits = true;
        else if (line.rfind("*TraitEnd*", 0) == 0)
            traits = false;
        else if (traits && line.rfind("L", 0) == 0 && ++kept > 4)
            line = line.substr(0, line.rfind(' ')) + " .;";  // a missing value
        data += line + "\n";
    }
    ASSERT_GT(kept, 4);
    write_file(staged / "data.txt", data);
    const threaded_run serial = expect_same_on_every_thread_count(staged, dir, 255);
    const std::string tail = "Too few jackknife sampling times!\n" + expected_exit_prompt;
    ASSERT_GE(serial.out.size(), tail.size());
    EXPECT_EQ(serial.out.substr(serial.out.size() - tail.size()), tail);
    EXPECT_EQ(serial.result, "") << "no result file after a failure";
}

TEST(Progress, DrawnInPlaceOnATerminalAndNeverOnStandardOutput) {
    // script(1) gives the program a pseudo-terminal; standard input and
    // output are files, so only standard error is the terminal.
    if (!hv_test::have_program("script")) GTEST_SKIP() << "script(1) is not installed";
    const fs::path dir = scratch_dir();
    const fs::path staged = hv_test::stage_example(
        dir / "staged", "epistasis", "_map_epistasis 1\n_2D_scan 1\n_permutation_times 100\n_Gibbs_sample_size 1000\n");
    const threaded_run plain = run_with_threads(staged, dir / "plain", "2");
    ASSERT_EQ(plain.status, 0);
    EXPECT_EQ(plain.err, "");

    const fs::path work = dir / "terminal";
    fs::create_directories(work);
    for (const char* name : {"map.txt", "data.txt", "harrowvine.conf"}) fs::copy_file(staged / name, work / name);
    write_file(work / "stdin.txt", piped_names);
    // The inner command with its redirections, quoted for script's -c.
    const std::string inner = "env -u HV_TIMING OMP_NUM_THREADS=2 '" + std::string(HV_BINARY_DIR) +
                              "/harrowvine-seed' <stdin.txt >stdout.txt";
    const std::string command =
        "cd '" + work.string() + "' && script -qec \"" + inner + "\" /dev/null </dev/null >terminal.txt 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(read_file(work / "stdout.txt"), plain.out) << "standard output as without a terminal";
    EXPECT_TRUE(read_file(work / "result.txt") == plain.result);

    const std::string terminal = read_file(work / "terminal.txt");
    // Every long step starts its line at 0 % and the line is redrawn in
    // place: no line ends, only carriage returns.
    for (const char* step : {"Marker interval selection", "1D genome scan", "Marker interval interaction analysis",
                             "Partial 2D genome scan", "Gibbs sampling"})
        EXPECT_NE(terminal.find(std::string("\r") + step + " 0%"), std::string::npos) << step << " in:\n" << terminal;
    EXPECT_EQ(terminal.find('\n'), std::string::npos);
    // The last step's line is blanked and the cursor back at the line start.
    ASSERT_GE(terminal.size(), 2u);
    EXPECT_EQ(terminal.back(), '\r');
    const std::size_t last = terminal.rfind("\rGibbs sampling");
    ASSERT_NE(last, std::string::npos);
    const std::string clearing = terminal.substr(terminal.find('\r', last + 1));
    EXPECT_EQ(clearing.find_first_not_of(" \r"), std::string::npos) << "only blanks after the last line";
}

TEST(Progress, TimingLinesOnlyOnRequestAndOnlyOnStandardError) {
    const fs::path dir = scratch_dir();
    const fs::path staged = hv_test::stage_example(
        dir / "staged", "single", "_map_epistasis 0\n_permutation_times 100\n_Gibbs_sample_size 1000\n");
    const threaded_run plain = run_with_threads(staged, dir / "plain", "1");
    ASSERT_EQ(plain.status, 0);

    const fs::path work = dir / "timed";
    fs::create_directories(work);
    for (const char* name : {"map.txt", "data.txt", "harrowvine.conf"}) fs::copy_file(staged / name, work / name);
    const run_result timed =
        hv_test::run_program(work, seed_program, piped_names, 300, "env OMP_NUM_THREADS=1 HV_TIMING=1");
    ASSERT_EQ(timed.status, 0);
    EXPECT_EQ(timed.out, plain.out);
    EXPECT_TRUE(read_file(work / "result.txt") == plain.result);
    const std::string err = timed.err;
    // One line per step, in run order, and nothing else (no progress line:
    // standard error is a file).
    std::vector<std::string> steps;
    std::size_t at = 0;
    while (at < err.size()) {
        const std::size_t end = err.find('\n', at);
        ASSERT_NE(end, std::string::npos) << err;
        const std::string line = err.substr(at, end - at);
        ASSERT_EQ(line.rfind("timing: ", 0), 0u) << line;
        const std::size_t colon = line.find(": ", 8);
        ASSERT_NE(colon, std::string::npos) << line;
        EXPECT_EQ(line.substr(line.size() - 2), " s") << line;
        steps.push_back(line.substr(8, colon - 8));
        at = end + 1;
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"Marker interval selection", "1D genome scan", "Gibbs sampling"}));
}

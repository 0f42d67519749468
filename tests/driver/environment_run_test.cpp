// The program's environment: an OMP_NUM_THREADS that is no thread count,
// and standard output into a file that a stopped run leaves readable.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>

#include "tests/driver/driver_test_support.h"

using namespace driver_test;

namespace {

const std::string seed_program = hv_test::quoted(std::string(HV_BINARY_DIR) + "/harrowvine-seed");
const fs::path split_dir = fs::path(HV_SOURCE_DIR) / "tests" / "driver" / "data" / "split";
const std::string quick_conf = "_map_epistasis 0\n_Permutation_times 100\n_Gibbs_sample_size 1000\n";

// The thread count of the run record.
std::string recorded_threads(const fs::path& record) {
    std::istringstream in(read_file(record));
    for (std::string line; std::getline(in, line);)
        if (line.rfind("threads\t", 0) == 0) return line.substr(8);
    return "(none)";
}

TEST(ThreadVariable, ANumberOfNoThreadsMeansOneThreadWithAWarning) {
    const struct {
        const char* value;
        const char* threads;  // in the run record
        bool warned;
    } cases[] = {{"abc", "1", true}, {"0", "1", true},  {"-3", "1", true},
                 {"' '", "1", true}, {"3", "3", false}, {"2,1", "2", false}};
    const fs::path dir = scratch_dir();
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const fs::path work = dir / ("work" + std::to_string(n++));
        hv_test::stage(work, split_dir / "map.txt", split_dir / "data-one-env.txt", quick_conf);
        const run_result r = hv_test::run_program(work, seed_program + " map.txt data.txt r.txt", "", 120,
                                                  std::string("env -u HV_TIMING OMP_NUM_THREADS=") + c.value);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(recorded_threads(work / "r.txt.run.txt"), c.threads);
        if (c.warned) {
            std::string shown = c.value;
            if (shown == "' '") shown = " ";
            EXPECT_EQ(r.err, "harrowvine-seed: OMP_NUM_THREADS \"" + shown +
                                 "\" is no number of threads from 1 to 1024; the run uses 1 thread\n");
        } else {
            EXPECT_EQ(r.err, "");
        }
    }
    // The option wins, and then the variable is not looked at.
    const fs::path work = dir / "option";
    hv_test::stage(work, split_dir / "map.txt", split_dir / "data-one-env.txt", quick_conf);
    const run_result r = hv_test::run_program(work, seed_program + " --threads 2 map.txt data.txt r.txt", "", 120,
                                              "OMP_NUM_THREADS=abc");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(recorded_threads(work / "r.txt.run.txt"), "2");
}

TEST(ConsoleBuffering, AStoppedRunLeavesItsMessagesInAFile) {
    // A run long enough to be stopped half way: its console goes into a
    // file, which must show the messages so far while it runs.
    const fs::path work = scratch_dir() / "work";
    const std::string simulate = hv_test::quoted(std::string(HV_BINARY_DIR) + "/harrowvine-simulate");
    ASSERT_EQ(hv_test::run_program(work, simulate + " --chromosomes 10 --markers 21 --lines 300 --crosses 1200").status,
              0);
    write_file(work / "harrowvine.conf", "_Permutation_times 5000\n_Gibbs_sample_size 50000\n");
    const std::string log = (work / "console.txt").string();
    const std::string pid_file = (work / "pid").string();
    const std::string start = "cd '" + work.string() + "' && (env OMP_NUM_THREADS=1 " + seed_program +
                              " map.txt data.txt r.txt >console.txt 2>/dev/null </dev/null & echo $! >pid)";
    ASSERT_EQ(std::system(start.c_str()), 0);
    std::string text;
    for (int waited = 0; waited < 300 && text.find("......\n") == std::string::npos; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        text = read_file(log);
    }
    const std::string pid = read_file(pid_file);
    ASSERT_FALSE(pid.empty());
    // Still running (the run takes minutes): its messages came line by line.
    const std::string stop = "kill -TERM " + pid.substr(0, pid.find('\n')) + " 2>/dev/null";
    EXPECT_EQ(std::system(stop.c_str()), 0) << "the run ended before it was stopped";
    EXPECT_FALSE(fs::exists(work / "r.txt"));
    EXPECT_EQ(text.rfind(expected_banner, 0), 0u) << "console so far: \"" << text << "\"";
    EXPECT_NE(text.find("......\n"), std::string::npos) << text;
}

}  // namespace

// A single-locus analysis through the built program: the three file names at
// the prompts, the progress messages on the console, and a result file equal
// to the one the library route writes for the same settings; a result file
// that cannot be written ends the run with -1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "mapping/result_writer.h"
#include "tests/mapping/mapping_probe.h"
#include "tests/selection/sim_population.h"
#include "tests/support/program_run.h"
#include "tests/support/scratch.h"

namespace {

using hv_test::read_file;

// Runs the program in `dir` with `input` on standard input; returns its exit
// status and leaves its console output (both streams) in dir/console.txt.
int run_program(const std::string& dir, const std::string& input) {
    const hv_test::program_result r =
        hv_test::run_program(dir, hv_test::quoted(std::string(HV_BINARY_DIR) + "/harrowvine-seed") + " 2>&1", input);
    hv_test::write_file(dir + "/console.txt", r.out);
    return r.status;
}

class ProgramMappingTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = hv_test::scratch_dir().string();
        sim::design d;
        d.markers = {6, 6};
        d.observations = 150;
        d.lines = 40;
        d.qtls = {{0, 2, 1.5, 1.0, 0.0, 0.0}};
        sim::write_files(d, dir + "/sim.map", dir + "/sim.dat");
        std::ofstream(dir + "/harrowvine.conf") << "_map_epistasis 0\n_permutation_times 100\n"
                                                   "_Gibbs_sample_size 1000\n_show_all_peaks 1\n";
        // The same settings for the analysis in this process.
        options.thresholds = threshold_choice::permutation(100);
        options.effects = resampling_choice::gibbs(1000);
        options.show_all_peaks = true;
    }

    std::string dir;
    mapping_options options;
};

TEST_F(ProgramMappingTest, ProgramWritesTheResultFileOfTheLibraryRoute) {
    ASSERT_EQ(run_program(dir, "sim.map\nsim.dat\nresult.txt\n\n"), 0) << read_file(dir + "/console.txt");
    const std::string console = read_file(dir + "/console.txt");
    const std::string messages =
        "Marker interval selection ......\n\n"
        "Marker interval selection complete!\n\n"
        "1D genome scan for single-locus effect QTLs ......\n\n"
        "1D genome scan complete!\n\n"
        "Now perform genetic effect estimation ......\n\n"
        "Computation complete, have fun!\n\n";
    EXPECT_NE(console.find(messages), std::string::npos) << console;
    EXPECT_NE(console.find("Press any key to exit!"), std::string::npos);

    // The same analysis in this process.
    const std::unique_ptr<data> pop = load_population(dir + "/sim.map", dir + "/sim.dat");
    std::ostringstream library_console;
    const std::unique_ptr<MCIM> m = new_mapping(*pop, library_console);
    m->set_options(options);
    run_mapping(*m, library_console);
    write_results(*m, dir + "/library.txt", 4, 15, true, true);
    const std::string result = read_file(dir + "/result.txt");
    EXPECT_EQ(result, read_file(dir + "/library.txt"));
    EXPECT_EQ(read_file(dir + "/result.txt.h2.txt"), read_file(dir + "/library.txt.h2.txt"));
    EXPECT_EQ(result.substr(0, 13), "_trait 1 T1\n\n");
    const std::size_t table = result.find("\n_QTL_effect\nQTL ");
    ASSERT_NE(table, std::string::npos);
    // The QTL at 20 cM of chromosome 1: the end of interval 1-2 or the start of 1-3.
    const std::string row_start = result.substr(result.find('\n', table + 13), 4);
    EXPECT_TRUE(row_start == "\n1-2" || row_start == "\n1-3") << row_start;
}

TEST_F(ProgramMappingTest, UnwritableResultFileEndsTheRunWithMinusOne) {
    EXPECT_EQ(run_program(dir, "sim.map\nsim.dat\nno/such/dir/result.txt\n\n"), 255);
    const std::string console = read_file(dir + "/console.txt");
    EXPECT_NE(console.find("Can not create the result file \"no/such/dir/result.txt\"!\nPress any key to exit!"),
              std::string::npos)
        << console;
}

}  // namespace

// Whole analyses through the built program: the example data sets with light
// settings, the console dialogue, the result file and its companion file.
#include <gtest/gtest.h>

#include <string>

#include "tests/driver/driver_test_support.h"

using namespace driver_test;

namespace {

// The three names answer the three prompts in order. The empty line after them is the key press
// that the exit prompt waits for.
const std::string piped_names = "map.txt\ndata.txt\nresult.txt\n\n";

// The console text of a run without epistasis mapping, from the last prompt to the exit prompt.
// The tests compare the whole output for equality, so one extra or missing message fails them.
const std::string analysis_messages =
    "Marker interval selection ......\n\n"
    "Marker interval selection complete!\n\n"
    "1D genome scan for single-locus effect QTLs ......\n\n"
    "1D genome scan complete!\n\n"
    "Now perform genetic effect estimation ......\n\n"
    "Computation complete, have fun!\n\n";

// Differs from analysis_messages by the two stages between the 1D scan and the effect estimation:
// the interval interaction analysis and the partial 2D scan.
const std::string epistasis_messages =
    "Marker interval selection ......\n\n"
    "Marker interval selection complete!\n\n"
    "1D genome scan for single-locus effect QTLs ......\n\n"
    "1D genome scan complete!\n\n"
    "Marker interval interaction analysis......\n\n"
    "Marker interval interaction analysis complete!\n\n"
    "Partial 2D genome scan for epistasis ......\n\n"
    "Partial 2D genome scan complete!\n\n"
    "Now perform genetic effect estimation ......\n\n"
    "Computation complete, have fun!\n\n";

using hv_test::stage_example;

// The last line must keep its line end, because a test below appends a further setting to this
// text.
const std::string light_conf = "_map_epistasis 0\n_permutation_times 100\n_Gibbs_sample_size 1000\n";

TEST(FullRun, OneEnvironmentWritesTheResultAndCompanionFiles) {
    const fs::path work = scratch_dir() / "work";
    stage_example(work, "single", light_conf);
    const run_result r = run_program_binary(work, piped_names);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, expected_banner + expected_prompts + analysis_messages + expected_exit_prompt);

    const std::string result = read_file(work / "result.txt");
    // rfind with position 0 can match only at the start of the text, so this is a "starts with"
    // check: 0 on a match, npos otherwise.
    EXPECT_EQ(result.rfind("_trait 1 T1\n\n_selected_interval ", 0), 0u);
    // The leading line end in the searched text ties the heading to the start of a line.
    EXPECT_NE(result.find("\n_plot_QTL\n_critical_value "), std::string::npos);
    EXPECT_NE(result.find("\n_QTL_effect\nQTL       interval"), std::string::npos);
    // The strong maternal additive QTL of chromosome 1 lies in its fourth interval.
    EXPECT_NE(result.find("\n1-4       C1M04-C1M05"), std::string::npos);
    EXPECT_EQ(read_file(work / "result.txt.h2.txt").rfind("_trait 1 T1\n", 0), 0u);
    EXPECT_FALSE(temporary_left(work, "result.txt"));
}

TEST(FullRun, SameInputTwiceGivesByteIdenticalFiles) {
    const fs::path dir = scratch_dir();
    std::string results[2], companions[2];
    // Each round has its own folder, run0 and then run1, so the second run can neither reuse nor
    // overwrite the files of the first.
    for (int i = 0; i < 2; ++i) {
        const fs::path work = dir / ("run" + std::to_string(i));
        stage_example(work, "single", light_conf);
        // Stops the test at a failed run, whose missing output must not reach the comparisons
        // below.
        ASSERT_EQ(run_program_binary(work, piped_names).status, 0);
        results[i] = read_file(work / "result.txt");
        companions[i] = read_file(work / "result.txt.h2.txt");
    }
    // Two empty results would also compare equal, so the equality below means something only with
    // this check.
    EXPECT_FALSE(results[0].empty());
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(companions[0], companions[1]);
}

TEST(FullRun, SeveralEnvironmentsGiveTheInteractionTable) {
    const fs::path work = scratch_dir() / "work";
    stage_example(work, "two-environments", light_conf);
    const run_result r = run_program_binary(work, piped_names);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, expected_banner + expected_prompts + analysis_messages + expected_exit_prompt);
    const std::string result = read_file(work / "result.txt");
    // The heads of both environments must stand side by side in one header line, with the P-value
    // column of the first between them.
    EXPECT_NE(result.find("AmE1        P-Value     AmE2"), std::string::npos);
}

TEST(FullRun, EpistasisExampleFindsThePairWithoutMainEffects) {
    const fs::path work = scratch_dir() / "work";
    // light_conf does not fit here: its "_map_epistasis 0" belongs to the runs that print no
    // epistasis stages.
    stage_example(work, "epistasis", "_permutation_times 100\n_Gibbs_sample_size 1000\n");
    const run_result r = run_program_binary(work, piped_names);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, expected_banner + expected_prompts + epistasis_messages + expected_exit_prompt);
    const std::string result = read_file(work / "result.txt");
    // This heading has no space between "_trait" and the number, unlike the "_trait 1 T1" expected
    // without epistasis.
    EXPECT_EQ(result.rfind("_trait1 T1\n\n", 0), 0u);
    EXPECT_NE(result.find("\n_plot_interval_interaction\n"), std::string::npos);
    EXPECT_NE(result.find("\n_plot_epistasis\n"), std::string::npos);
    // The simulated additive-by-additive pair between chromosomes 3 and 4,
    // whose loci carry no main effect.
    const std::size_t table = result.find("\n_epistasis_effect\n");
    // Must stop the test here, since the position found is where the next search starts.
    ASSERT_NE(table, std::string::npos);
    // Searching from the table's heading keeps a row of an earlier table from matching. The label
    // 3-5 means chromosome 3, interval 5, which lies between its markers 5 and 6.
    EXPECT_NE(result.find("\n3-5       C3M05-C3M06", table), std::string::npos);
}

TEST(FullRun, EpistasisWithSeveralEnvironmentsRuns) {
    const fs::path work = scratch_dir() / "work";
    stage_example(work, "two-environments", "_permutation_times 100\n_Gibbs_sample_size 1000\n");
    const run_result r = run_program_binary(work, piped_names);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, expected_banner + expected_prompts + epistasis_messages + expected_exit_prompt);
    const std::string result = read_file(work / "result.txt");
    EXPECT_NE(result.find("\n_QTL_effect\nQTL       interval"), std::string::npos);
    EXPECT_NE(result.find("AmE1"), std::string::npos);
}

TEST(FullRun, ResultFileThatCannotBeWrittenIsReportedBeforeTheAnalysis) {
    const fs::path work = scratch_dir() / "work";
    stage_example(work, "single", light_conf);
    // The folder in the third name does not exist. The closing empty line is still needed, because
    // the exit prompt also appears after a failure.
    const run_result r = run_program_binary(work, "map.txt\ndata.txt\nno-such-dir/result.txt\n\n");
    // An exit status keeps only eight bits, so a program that ends with -1 is seen here as 255.
    EXPECT_EQ(r.status, 255);
    // No analysis message: nothing is computed for a result that cannot be written.
    EXPECT_EQ(r.out, expected_banner + expected_prompts +
                         "Can not create the result file \"no-such-dir/result.txt\"!\n" + expected_exit_prompt);
}

TEST(FullRun, TooFineAScanStepIsRefusedBeforeTheAnalysis) {
    const fs::path work = scratch_dir() / "work";
    // The number in the expected message is 5 * 10 * 10 / 1e-8 = 50000000000. That is beyond a
    // 32-bit integer, so the message also shows that the count does not wrap.
    stage_example(work, "single", light_conf + "_walk_speed 1e-8\n");
    const run_result r = run_program_binary(work, piped_names);
    EXPECT_EQ(r.status, 255);
    // 5 chromosomes of 10 intervals of 10 cM: 5e10 positions.
    EXPECT_EQ(r.out, expected_banner + expected_prompts +
                         "Too many scan positions (50000000000), please increase \"_walk_speed\"!\n" +
                         expected_exit_prompt);
    // A refused run must leave nothing under the result name, not even an empty file.
    EXPECT_FALSE(fs::exists(work / "result.txt"));
}

TEST(FullRun, BadDataFileIsReportedAndNoResultIsWritten) {
    const fs::path work = scratch_dir() / "work";
    stage_example(work, "single", light_conf);
    // Has to come after the staging, as it replaces the good data file with one that holds a
    // single setting and no marker section.
    write_file(work / "data.txt", "_Population IF2RND\n");
    const run_result r = run_program_binary(work, piped_names);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, expected_banner + expected_prompts +
                         "Can not find the key word \"*MarkerBegin*\" in data file!\n" + expected_exit_prompt);
    EXPECT_FALSE(fs::exists(work / "result.txt"));
}

}  // namespace

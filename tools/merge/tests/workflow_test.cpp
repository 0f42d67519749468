// The Snakemake workflow of workflow/ run locally on a data file of three
// traits: the merged files are those of one whole run, byte for byte; a
// change of the data or settings, or a result that the workflow did not
// make, runs it again with the earlier result set aside; no file of a run
// with predictions outlives a run without; bad settings end with a message.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/scratch.h"
#include "tests/support/staging.h"

namespace {

namespace fs = std::filesystem;

using hv_test::read_file;

const char* const fast_settings = "_map_epistasis 1\n_Permutation_times 100\n_Gibbs_sample_size 1000\n";

const fs::path split_data = fs::path(MERGE_SOURCE_DIR) / "tests" / "driver" / "data" / "split";

// The jobs run the program through stdbuf, whose preloaded library comes
// before the sanitizer's runtime in a sanitizer build: that build's check
// of the order is turned off (a normal build ignores the variable).
const char* const asan_with_stdbuf = "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0";

const char* const merged_files[] = {"result.txt", "result.txt.h2.txt", "result.txt.pred.txt", "result.txt.run.txt"};

class Workflow : public testing::Test {
protected:
    void SetUp() override {
        if (!hv_test::have_program("snakemake"))
            GTEST_SKIP() << "snakemake is not installed (Debian package snakemake); CI installs it";
        work = hv_test::scratch_dir();
    }

    // snakemake with the workflow in `dir`, with the map, data and programs
    // and `config` (more KEY=VALUE words) as its settings.
    static hv_test::program_result snakemake(const fs::path& dir, const std::string& config,
                                             const std::string& options = "") {
        return hv_test::run_program(dir,
                                    "snakemake --snakefile '" + std::string(MERGE_SOURCE_DIR) +
                                        "/workflow/Snakefile' --cores 2 " + options +
                                        " --config map=map.txt data=data.txt seed='" + SEED_PROGRAM + "' merge='" +
                                        MERGE_PROGRAM + "' " + config,
                                    "", 900, asan_with_stdbuf);
    }

    // The files of one whole run in `dir` with `settings` (none when empty:
    // the program writes its defaults).
    static void whole_run(const fs::path& dir, const char* settings) {
        hv_test::stage(dir, split_data / "map.txt", split_data / "data-one-env.txt", settings ? settings : "");
        if (!settings) fs::remove(dir / "harrowvine.conf");
        ASSERT_EQ(
            hv_test::run_program(dir, hv_test::quoted(SEED_PROGRAM) + " map.txt data.txt result.txt", "", 900).status,
            0);
    }

    // Whether the result, companion and prediction files in `dir` are those
    // of `whole`, byte for byte (and present in the one where in the other).
    static void expect_whole(const fs::path& dir, const fs::path& whole) {
        for (const char* name : {"result.txt", "result.txt.h2.txt", "result.txt.pred.txt"}) {
            SCOPED_TRACE(name);
            ASSERT_EQ(fs::exists(dir / name), fs::exists(whole / name));
            EXPECT_EQ(read_file(dir / name), read_file(whole / name));
        }
    }

    fs::path work;
};

TEST_F(Workflow, SplitRunAndMergedAreTheWholeRun) {
    whole_run(work / "whole", fast_settings);
    hv_test::stage(work, split_data / "map.txt", split_data / "data-one-env.txt", fast_settings);
    // Two jobs: traits 1-2 and 3.
    const hv_test::program_result r = snakemake(work, "traits_per_job=2");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (const char* group : {"group1", "group2"}) {
        SCOPED_TRACE(group);
        for (const char* name : merged_files) EXPECT_TRUE(fs::exists(work / "pieces" / group / name)) << name;
        // The job's console text is in its log.
        EXPECT_NE(read_file(work / "pieces" / group / "log.txt").find("Computation complete"), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(work / "pieces" / "group3"));
    expect_whole(work, work / "whole");

    // Unchanged inputs: nothing to do, and the result is kept as it is.
    const auto before = fs::last_write_time(work / "result.txt");
    const hv_test::program_result again = snakemake(work, "traits_per_job=2");
    ASSERT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_NE(again.err.find("Nothing to be done"), std::string::npos) << again.err;
    EXPECT_EQ(fs::last_write_time(work / "result.txt"), before);
    EXPECT_FALSE(fs::exists(work / "result.txt.earlier"));

    // Every file a job writes is one of its outputs: Snakemake removes them all.
    const hv_test::program_result gone = snakemake(work, "traits_per_job=2", "--delete-all-output");
    ASSERT_EQ(gone.status, 0) << gone.out << gone.err;
    for (const char* group : {"group1", "group2"})
        for (const char* name : merged_files) EXPECT_FALSE(fs::exists(work / "pieces" / group / name)) << name;
    for (const char* name : merged_files) EXPECT_FALSE(fs::exists(work / name)) << name;
}

// A message of the program on standard error goes to the job's log beside
// its console text.
TEST_F(Workflow, TheJobLogHoldsBothStreams) {
    hv_test::stage(work, split_data / "map.txt", split_data / "data-one-env.txt",
                   std::string(fast_settings) + "_SL_QTLL 0.05\n");
    const hv_test::program_result r = snakemake(work, "traits_per_job=3");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string log = read_file(work / "pieces" / "group1" / "log.txt");
    EXPECT_NE(log.find("unknown key \"_SL_QTLL\""), std::string::npos) << log;
    EXPECT_NE(log.find("Computation complete"), std::string::npos) << log;
}

// A result.txt the workflow did not make (here one of a whole run with other
// settings) is no reason to do nothing: the pieces run, and the old files are
// kept aside in result.txt.earlier/.
TEST_F(Workflow, AResultFromElsewhereIsMadeAgainAndSetAside) {
    whole_run(work / "whole", fast_settings);
    const std::string other = std::string(fast_settings) + "_SL_QTL 0.01\n";
    whole_run(work / "other", other.c_str());
    hv_test::stage(work, split_data / "map.txt", split_data / "data-one-env.txt", fast_settings);
    for (const char* name : merged_files) fs::copy_file(work / "other" / name, work / name);

    const hv_test::program_result r = snakemake(work, "traits_per_job=2");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.err.find("result.txt.earlier/"), std::string::npos) << r.err;
    expect_whole(work, work / "whole");
    for (const char* name : merged_files)
        EXPECT_EQ(read_file(work / "result.txt.earlier" / name), read_file(work / "other" / name)) << name;
}

// A rerun with _superior_genotype_prediction 0 leaves no .pred.txt behind,
// neither in the pieces nor merged. The second trait is the same in every
// line: its job, with no trait to map, writes empty pieces (and no
// prediction file to put an old one's place).
TEST_F(Workflow, ARerunWithoutPredictionKeepsNoPredictionFile) {
    const fs::path data = split_data / "data-constant-t2.txt";
    hv_test::stage(work, split_data / "map.txt", data, fast_settings);
    const hv_test::program_result first = snakemake(work, "traits_per_job=1");
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    ASSERT_TRUE(fs::exists(work / "result.txt.pred.txt"));
    for (const char* group : {"group1", "group2", "group3"})
        ASSERT_TRUE(fs::exists(work / "pieces" / group / "result.txt.pred.txt")) << group;

    const std::string without = std::string(fast_settings) + "_superior_genotype_prediction 0\n";
    const fs::path whole = work / "whole";
    hv_test::stage(whole, split_data / "map.txt", data, without);
    ASSERT_EQ(
        hv_test::run_program(whole, hv_test::quoted(SEED_PROGRAM) + " map.txt data.txt result.txt", "", 900).status, 0);
    hv_test::write_file(work / "harrowvine.conf", without);
    const hv_test::program_result r = snakemake(work, "traits_per_job=1");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_FALSE(fs::exists(whole / "result.txt.pred.txt"));
    expect_whole(work, whole);
    for (const char* group : {"group1", "group2", "group3"})
        EXPECT_FALSE(fs::exists(work / "pieces" / group / "result.txt.pred.txt")) << group;
}

// Without harrowvine.conf every job runs in its group's folder, where the
// program writes its defaults; the merged files are those of a whole run
// that wrote them.
TEST_F(Workflow, RunsWithoutASettingsFile) {
    whole_run(work / "whole", nullptr);
    hv_test::stage(work, split_data / "map.txt", split_data / "data-one-env.txt", "");
    fs::remove(work / "harrowvine.conf");
    const hv_test::program_result r = snakemake(work, "traits_per_job=2");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    expect_whole(work, work / "whole");
    EXPECT_EQ(read_file(work / "pieces" / "group1" / "harrowvine.conf"), read_file(work / "whole" / "harrowvine.conf"));
    EXPECT_FALSE(fs::exists(work / "harrowvine.conf"));

    // Settings written by the user afterwards are new settings: all is run again.
    hv_test::write_file(work / "harrowvine.conf", fast_settings);
    whole_run(work / "fast", fast_settings);
    const hv_test::program_result again = snakemake(work, "traits_per_job=2");
    ASSERT_EQ(again.status, 0) << again.out << again.err;
    expect_whole(work, work / "fast");
}

// Bad workflow settings end before any job with one line that names the
// setting, and no Python traceback.
TEST_F(Workflow, BadSettingsEndWithAMessage) {
    hv_test::stage(work, split_data / "map.txt", split_data / "data-one-env.txt", fast_settings);
    struct bad_case {
        const char* config;
        const char* message;
    };
    const bad_case cases[] = {
        {"traits_per_job=abc", "traits_per_job must be a whole number of at least 1, not \"abc\""},
        {"traits_per_job=0", "traits_per_job must be a whole number of at least 1, not \"0\""},
        {"threads=-2", "threads must be a whole number of at least 1, not \"-2\""},
        {"mem_mb=1.5", "mem_mb must be a whole number of at least 1, not \"1.5\""},
        {"data=missing.txt", "the data file \"missing.txt\" does not exist"},
        {"settings=missing.conf", "the settings file \"missing.conf\" does not exist"},
        {"merge=no-such-program", "merge: \"no-such-program\" is not an executable program"},
    };
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.config);
        const hv_test::program_result r = snakemake(work, c.config);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find(std::string("harrowvine workflow: ") + c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Traceback"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("File \""), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(work / "pieces" / "group1"));
    }
}

}  // namespace

// The Snakemake workflow of workflow/ run locally on a data file of three
// traits: the merged files are those of one whole run, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/program_run.h"
#include "tests/support/scratch.h"
#include "tests/support/staging.h"

namespace {

namespace fs = std::filesystem;

using hv_test::read_file;

// Runs the seed program once over all traits and then lets Snakemake split the same inputs into
// jobs and merge them; both ways must give the same files.
TEST(Workflow, SplitRunAndMergedAreTheWholeRun) {
    if (!hv_test::have_program("snakemake"))
        GTEST_SKIP() << "snakemake is not installed (Debian package snakemake); CI installs it";
    const fs::path work = hv_test::scratch_dir();
    fs::create_directories(work / "whole");
    const fs::path split = fs::path(MERGE_SOURCE_DIR) / "tests" / "driver" / "data" / "split";
    // The workflow runs in `work` and the reference run in `whole` below it, each with its own
    // copy of the same inputs and settings.
    for (const fs::path& dir : {work, work / "whole"})
        hv_test::stage(dir, split / "map.txt", split / "data-one-env.txt",
                       "_map_epistasis 1\n_Permutation_times 100\n_Gibbs_sample_size 1000\n");
    const std::string bin = fs::path(SEED_PROGRAM).parent_path().string();
    const std::string seed = hv_test::quoted(SEED_PROGRAM);
    ASSERT_EQ(hv_test::run_program(work / "whole", seed + " map.txt data.txt result.txt", "", 900).status, 0);
    // Two jobs: traits 1-2 and 3.
    const hv_test::program_result r = hv_test::run_program(
        work,
        "snakemake --snakefile '" + std::string(MERGE_SOURCE_DIR) +
            "/workflow/Snakefile' --cores 2 --quiet --config map=map.txt data=data.txt traits_per_job=2 seed='" +
            SEED_PROGRAM + "' merge='" + MERGE_PROGRAM + "'",
        "", 900);
    // The output of Snakemake is added to the failure message, since the cause may lie in any of
    // its jobs.
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // Three traits at two per job make two groups, the second with one trait only; a third folder
    // would mean a job without traits.
    EXPECT_TRUE(fs::exists(work / "pieces" / "group1" / "result.txt"));
    EXPECT_TRUE(fs::exists(work / "pieces" / "group2" / "result.txt"));
    EXPECT_FALSE(fs::exists(work / "pieces" / "group3"));
    for (const char* name : {"result.txt", "result.txt.h2.txt", "result.txt.pred.txt"}) {
        SCOPED_TRACE(name);
        // A file must be missing in both places or in neither before the texts are compared.
        ASSERT_EQ(fs::exists(work / name), fs::exists(work / "whole" / name));
        EXPECT_EQ(read_file(work / name), read_file(work / "whole" / name));
    }
}

}  // namespace

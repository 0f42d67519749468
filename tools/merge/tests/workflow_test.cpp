// The Snakemake workflow of workflow/ run locally on a data file of three
// traits: the merged files are those of one whole run, byte for byte.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Workflow, SplitRunAndMergedAreTheWholeRun) {
    if (shell("command -v snakemake >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "snakemake is not installed (Debian package snakemake); CI installs it";
    const fs::path work = fs::path(MERGE_WORK_DIR) / "Workflow.SplitRunAndMergedAreTheWholeRun";
    fs::remove_all(work);
    fs::create_directories(work / "whole");
    const fs::path split = fs::path(MERGE_SOURCE_DIR) / "tests" / "driver" / "data" / "split";
    for (const fs::path& dir : {work, work / "whole"}) {
        fs::copy_file(split / "map.txt", dir / "map.txt");
        fs::copy_file(split / "data-one-env.txt", dir / "data.txt");
        std::ofstream(dir / "harrowvine.conf") << "_map_epistasis 1\n_Permutation_times 100\n_Gibbs_sample_size 1000\n";
    }
    const std::string bin = fs::path(SEED_PROGRAM).parent_path().string();
    ASSERT_EQ(shell("cd '" + (work / "whole").string() + "' && '" + SEED_PROGRAM +
                    "' map.txt data.txt result.txt >/dev/null"),
              0);
    // Two jobs: traits 1-2 and 3.
    const std::string command = "cd '" + work.string() + "' && snakemake --snakefile '" + MERGE_SOURCE_DIR +
                                "/workflow/Snakefile' --cores 2 --quiet --config map=map.txt data=data.txt "
                                "traits_per_job=2 seed='" + SEED_PROGRAM + "' merge='" + MERGE_PROGRAM +
                                "' >snakemake.log 2>&1";
    ASSERT_EQ(shell(command), 0) << read_file(work / "snakemake.log");
    EXPECT_TRUE(fs::exists(work / "pieces" / "group1" / "result.txt"));
    EXPECT_TRUE(fs::exists(work / "pieces" / "group2" / "result.txt"));
    EXPECT_FALSE(fs::exists(work / "pieces" / "group3"));
    for (const char* name : {"result.txt", "result.txt.h2.txt", "result.txt.pred.txt"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(fs::exists(work / name), fs::exists(work / "whole" / name));
        EXPECT_EQ(read_file(work / name), read_file(work / "whole" / name));
    }
}

}  // namespace

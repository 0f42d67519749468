// The workflow of workflow/ sent to a real Slurm scheduler: one node on this
// machine, started for the test by slurm_node.sh in the test's folder (its own
// munge key, slurm.conf and ports) and stopped at its end. The command of
// workflow/README.md, as written there, maps the traits as Slurm jobs named by
// group and merges them into the files of one whole run; a job cancelled in a
// later run fails that run without leaving the earlier result in place, its
// log shows how far it got, and the next run redoes only that job.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;

using hv_test::read_file;

const std::string source_dir = MERGE_SOURCE_DIR;
const std::string bin_dir = fs::path(SEED_PROGRAM).parent_path().string();

// The scheduler of one test: started by the constructor, stopped by the
// destructor (also when an assertion ends the test).
class slurm_node {
public:
    explicit slurm_node(const fs::path& dir) : dir_(dir) {
        const hv_test::program_result r =
            hv_test::run_program(dir_.parent_path() / "starting", start_command(), "", 120);
        up_ = r.status == 0;
        error_ = r.out + r.err;
    }
    ~slurm_node() { hv_test::run_program(dir_.parent_path() / "stopping", script() + " stop '" + dir_.string() + "'"); }
    slurm_node(const slurm_node&) = delete;
    slurm_node& operator=(const slurm_node&) = delete;

    bool up() const { return up_; }
    const std::string& error() const { return error_; }
    // What a command needs in front of it to use this scheduler (and the
    // USER Snakemake 7 reads, which a CI shell may lack).
    // In a sanitizer build the jobs' stdbuf preloads its library before the
    // sanitizer's runtime: that build's check of the order is turned off.
    std::string environment() const {
        return "SLURM_CONF='" + (dir_ / "slurm.conf").string() +
               "' USER=$(id -un) ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0";
    }

private:
    static std::string script() { return "bash '" + source_dir + "/tools/merge/tests/slurm_node.sh'"; }
    // Started with this process's id: the scheduler also stops when a time
    // limit ends the test before the destructor runs.
    std::string start_command() const {
        return script() + " start '" + dir_.string() + "' " + std::to_string(::getpid());
    }

    fs::path dir_;
    bool up_ = false;
    std::string error_;
};

// One job as scontrol shows it: JobId, JobName, JobState, MinMemoryNode,
// TimeLimit and the other fields of its line.
using slurm_job = std::map<std::string, std::string>;

std::vector<slurm_job> jobs(const slurm_node& node, const fs::path& dir) {
    const hv_test::program_result r = hv_test::run_program(dir, "scontrol -o show job", "", 60, node.environment());
    std::vector<slurm_job> all;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        slurm_job job;
        std::istringstream fields(line);
        for (std::string field; fields >> field;) {
            const std::size_t eq = field.find('=');
            if (eq != std::string::npos) job[field.substr(0, eq)] = field.substr(eq + 1);
        }
        if (job.count("JobId")) all.push_back(job);
    }
    std::sort(all.begin(), all.end(), [](const slurm_job& a, const slurm_job& b) {
        return std::stol(a.at("JobId")) < std::stol(b.at("JobId"));
    });
    return all;
}

// The jobs after the first `skip` ones, by name: their states.
std::multimap<std::string, std::string> states(const std::vector<slurm_job>& all, std::size_t skip = 0) {
    std::multimap<std::string, std::string> named;
    for (std::size_t i = skip; i < all.size(); ++i) named.emplace(all[i].at("JobName"), all[i].at("JobState"));
    return named;
}

// Waits until `done` holds, checking five times a second; false after
// `seconds`.
bool wait_for(const std::function<bool()>& done, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return true;
}

// The Snakemake 7 Slurm command of workflow/README.md as written there.
std::string readme_slurm_command() {
    const std::string readme = read_file(source_dir + "/workflow/README.md");
    const std::size_t at = readme.find("### Snakemake 7 (`--slurm`)");
    const std::size_t start = readme.find("\nsnakemake ", at);
    const std::size_t end = readme.find("\n```", start);
    if (at == std::string::npos || start == std::string::npos || end == std::string::npos) return "";
    return readme.substr(start + 1, end - start - 1);
}

// `command` as a user copies it, with the source tree and the build folder in
// place of the /path/to/ names.
std::string with_paths(std::string command) {
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{"/path/to/build", bin_dir}, {"/path/to/harrowvine-seed", source_dir}}) {
        for (std::size_t p; (p = command.find(from)) != std::string::npos;) command.replace(p, from.size(), to);
    }
    return command;
}

// Small settings for the first run; slow ones (about three seconds a trait)
// for the run with a job to cancel while it runs.
const char* const fast_settings = "_map_epistasis 1\n_Permutation_times 100\n_Gibbs_sample_size 1000\n";
const char* const slow_settings = "_map_epistasis 1\n_2D_scan 1\n_Permutation_times 5000\n_Gibbs_sample_size 50000\n";

TEST(WorkflowSlurm, RunsThroughTheSchedulerAndRedoesOnlyACancelledJob) {
    for (const char* program : {"snakemake", "munged", "slurmctld", "slurmd", "sbatch", "scontrol"})
        if (!hv_test::have_program(program))
            GTEST_SKIP() << program << " is not installed (Debian packages slurm-wlm, munge and snakemake)";
    const fs::path work = hv_test::scratch_dir();
    const slurm_node node(work / "slurm");
    ASSERT_TRUE(node.up()) << node.error();
    const std::string env = node.environment();
    // Snakemake may outlast a plain TERM while it cancels its jobs.
    const std::string bounded = "timeout -k 10 540 ";

    // Three traits with the QTLs of the first; markers enough for the slow
    // settings to take a few seconds per trait.
    const fs::path data = work / "data";
    ASSERT_EQ(hv_test::run_program(data,
                                   hv_test::quoted(SIMULATE_PROGRAM) +
                                       " --markers 16 --spacing 5 --lines 200 --crosses 600 --traits 3"
                                       " --other-traits shared --qtl 1:30:0.8:0.8:0:0",
                                   "", 120)
                  .status,
              0);
    const auto whole_run = [&](const fs::path& dir, const char* settings) {
        fs::create_directories(dir);
        for (const char* name : {"map.txt", "data.txt"})
            fs::copy_file(data / name, dir / name, fs::copy_options::overwrite_existing);
        hv_test::write_file(dir / "harrowvine.conf", settings);
        ASSERT_EQ(
            hv_test::run_program(dir, hv_test::quoted(SEED_PROGRAM) + " map.txt data.txt result.txt", "", 600).status,
            0);
    };
    const auto expect_whole = [&](const fs::path& whole) {
        for (const char* name : {"result.txt", "result.txt.h2.txt", "result.txt.pred.txt"}) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(fs::exists(whole / name));
            EXPECT_EQ(read_file(data / name), read_file(whole / name));
        }
    };
    whole_run(work / "whole-fast", fast_settings);
    hv_test::write_file(data / "harrowvine.conf", fast_settings);

    // The README's command as written: two jobs (traits 1-2 and 3) with the
    // workflow's default memory and time; the merge runs here, not as a job.
    const std::string written = readme_slurm_command();
    ASSERT_FALSE(written.empty());
    EXPECT_NE(read_file(source_dir + "/README.md").find(written), std::string::npos)
        << "README.md gives another Slurm command than workflow/README.md";
    const std::string command = with_paths(written);
    ASSERT_NE(command.find("--profile " + source_dir + "/workflow/profiles/slurm-snakemake7"), std::string::npos)
        << command;
    const hv_test::program_result first = hv_test::run_program(data, bounded + command, "", 600, env);
    ASSERT_EQ(first.status, 0) << command << "\n" << first.out << first.err;
    const std::vector<slurm_job> after_first = jobs(node, data);
    EXPECT_EQ(states(after_first), (std::multimap<std::string, std::string>{{"harrowvine_group1", "COMPLETED"},
                                                                            {"harrowvine_group2", "COMPLETED"}}));
    for (const slurm_job& job : after_first) {
        EXPECT_EQ(job.at("MinMemoryNode"), "2000M");
        EXPECT_EQ(job.at("TimeLimit"), "01:00:00");
        EXPECT_EQ(job.at("WorkDir"), data.string());
        EXPECT_EQ(job.at("Partition"), "debug");
    }
    expect_whole(work / "whole-fast");
    EXPECT_NE(read_file(data / "pieces" / "group1" / "log.txt").find("Computation complete"), std::string::npos);

    // New settings: three jobs, with memory, time and partition from the
    // workflow settings. Group 2 is cancelled once its log shows it at work; the run
    // fails (no second try) after the other two are done, and the earlier
    // merged result is no longer where a current one would be.
    hv_test::write_file(data / "harrowvine.conf", slow_settings);
    const std::string slow_run = "snakemake --snakefile '" + source_dir + "/workflow/Snakefile' --profile '" +
                                 source_dir +
                                 "/workflow/profiles/slurm-snakemake7' --config map=map.txt data=data.txt "
                                 "traits_per_job=1 mem_mb=300 runtime=10 slurm_partition=other seed='" +
                                 SEED_PROGRAM + "' merge='" + MERGE_PROGRAM + "'";
    const fs::path status_file = work / "second.status";
    const std::string background = "(cd '" + data.string() + "' && " + env + " " + bounded + slow_run +
                                   " --restart-times 0 >'" + (work / "second.out").string() + "' 2>&1; echo $? >'" +
                                   status_file.string() + "') &";
    ASSERT_EQ(std::system(background.c_str()), 0);
    const fs::path log2 = data / "pieces" / "group2" / "log.txt";
    std::string group2_id;
    const bool running = wait_for(
        [&] {
            if (read_file(log2).find("Marker interval selection") == std::string::npos) return false;
            const std::vector<slurm_job> now = jobs(node, data);
            for (std::size_t i = after_first.size(); i < now.size(); ++i)
                if (now[i].at("JobName") == "harrowvine_group2" && now[i].at("JobState") == "RUNNING")
                    group2_id = now[i].at("JobId");
            return !group2_id.empty() && now.size() >= after_first.size() + 3;
        },
        180);
    ASSERT_TRUE(running) << read_file(work / "second.out");
    ASSERT_EQ(hv_test::run_program(work / "cancel", "scancel " + group2_id, "", 60, env).status, 0);
    ASSERT_TRUE(wait_for([&] { return fs::exists(status_file) && !read_file(status_file).empty(); }, 600));
    const std::string second_out = read_file(work / "second.out");
    EXPECT_NE(read_file(status_file), "0\n") << second_out;
    EXPECT_NE(second_out.find("CANCELLED"), std::string::npos) << second_out;
    EXPECT_FALSE(fs::exists(data / "result.txt"));
    EXPECT_EQ(read_file(data / "result.txt.earlier" / "result.txt"), read_file(work / "whole-fast" / "result.txt"));
    // Written line by line: the cancelled job's log has what it printed.
    EXPECT_NE(read_file(log2).find("Marker interval selection"), std::string::npos);
    const std::vector<slurm_job> after_second = jobs(node, data);
    EXPECT_EQ(states(after_second, after_first.size()),
              (std::multimap<std::string, std::string>{{"harrowvine_group1", "COMPLETED"},
                                                       {"harrowvine_group2", "CANCELLED"},
                                                       {"harrowvine_group3", "COMPLETED"}}));
    for (std::size_t i = after_first.size(); i < after_second.size(); ++i) {
        EXPECT_EQ(after_second[i].at("MinMemoryNode"), "300M");
        EXPECT_EQ(after_second[i].at("TimeLimit"), "00:10:00");
        EXPECT_EQ(after_second[i].at("Partition"), "other");
    }
    const std::string piece1 = read_file(data / "pieces" / "group1" / "result.txt");
    ASSERT_FALSE(piece1.empty());

    // The same command again: only group 2 is sent, and the merged files are
    // those of a whole run with the new settings.
    const hv_test::program_result third = hv_test::run_program(data, bounded + slow_run, "", 600, env);
    ASSERT_EQ(third.status, 0) << third.out << third.err;
    EXPECT_EQ(states(jobs(node, data), after_second.size()),
              (std::multimap<std::string, std::string>{{"harrowvine_group2", "COMPLETED"}}));
    EXPECT_EQ(read_file(data / "pieces" / "group1" / "result.txt"), piece1);
    whole_run(work / "whole-slow", slow_settings);
    expect_whole(work / "whole-slow");
}

}  // namespace

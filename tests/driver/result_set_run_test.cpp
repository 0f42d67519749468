// The files of a run under hostile conditions: the result files put in place
// all or none, stale files of an earlier run removed with a note, a failed
// rerun that leaves a good earlier result and its record alone, output
// names refused before the analysis.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "driver/analysis.h"
#include "tests/driver/driver_test_support.h"

using namespace driver_test;

namespace {

// Runs the built program in scratch folders and checks what a run leaves behind: exit status,
// console text, standard error, the names in the folder and the contents of the result and its
// records. Cases stage a map, a data file and settings, start the program through the shell, then
// compare the folder with its earlier state or with an expected list. One case calls finish_run
// in-process instead, and another stops a live process to change the folder halfway. Several cases
// need two or three runs in the same folder, in order, because the later run is judged by what it
// does to the files of the earlier one.
const std::string quick_conf = "_map_epistasis 0\n_Permutation_times 100\n_Gibbs_sample_size 1000\n";
const fs::path split_dir = fs::path(HV_SOURCE_DIR) / "tests" / "driver" / "data" / "split";

// The arguments are pasted unquoted into a shell command, so they must be words the shell leaves
// alone. The run gets 120 seconds.
run_result seed(const fs::path& work, const std::string& args, const std::string& input = "") {
    return hv_test::run_program(work, hv_test::quoted(std::string(HV_BINARY_DIR) + "/harrowvine-seed") + " " + args,
                                input, 120);
}

// The first value of the run record's lines of `kind`.
std::string record_value(const fs::path& record, const std::string& kind) {
    std::istringstream in(read_file(record));
    // The tab after the kind keeps a longer kind with the same beginning from matching. What
    // follows that tab is returned whole, so for a line "trait", tab, "1", tab, "T1" the value is
    // "1", tab, "T1".
    for (std::string line; std::getline(in, line);)
        if (line.rfind(kind + "\t", 0) == 0) return line.substr(kind.size() + 1);
    // A line with an empty value gives "", so this text tells an absent line apart from it.
    return "(none)";
}

// The names in `dir`, sorted.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    // Directory iteration has no fixed order; without the sort, comparing two listings could fail
    // on equal folders.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(ResultSetRun, AFolderUnderAnOutputNameIsRefusedBeforeTheAnalysisAndNothingChanges) {
    const char* const folders[] = {"r.txt", "r.txt.h2.txt", "r.txt.pred.txt", "r.txt.run.txt", "r.txt.failed.run.txt"};
    for (const char* folder : folders) {
        SCOPED_TRACE(folder);
        const fs::path work = scratch_dir() / folder;
        hv_test::stage(work, split_dir / "map.txt", split_dir / "data-one-env.txt", quick_conf);
        // When the folder takes the name r.txt itself, no earlier result can stand there, so the
        // file is written for the other four names.
        if (std::string(folder) != "r.txt") write_file(work / "r.txt", "an earlier result\n");
        fs::create_directories(work / folder);
        // Listed after the folder is made, so the comparison below also catches a failure record
        // or a temporary file left by the refused run.
        const std::vector<std::string> before = names_in(work);
        const run_result r = seed(work, "map.txt data.txt r.txt");
        EXPECT_EQ(r.status, 255);
        const std::string message = std::string("The result file \"") + folder + "\" is a folder!";
        // No progress message: the analysis never started.
        EXPECT_EQ(r.out, expected_banner + message + "\n");
        EXPECT_EQ(r.err, "harrowvine-seed: " + message + "\n");
        EXPECT_EQ(names_in(work), before);
        if (std::string(folder) != "r.txt") {
            EXPECT_EQ(read_file(work / "r.txt"), "an earlier result\n");
        }
    }
}

TEST(ResultSetRun, ANameTooLongForItsTemporaryFilesIsRefusedBeforeTheAnalysis) {
    const fs::path work = scratch_dir() / "work";
    hv_test::stage(work, split_dir / "map.txt", split_dir / "data-one-env.txt", quick_conf);
    // With the 7 characters of ".h2.txt" the name has 247, still within the 255 bytes Linux file
    // systems commonly allow; it is the longer temporary name that does not fit.
    const std::string name(240, 'r');
    const run_result r = seed(work, "map.txt data.txt " + name);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, expected_banner + "Can not create the result file \"" + name + ".h2.txt\"!\n");
    EXPECT_EQ(names_in(work), (std::vector<std::string>{"data.txt", "harrowvine.conf", "map.txt"}));
}

TEST(ResultSetRun, APredictionFileOfAnEarlierRunGoesWithANote) {
    // A whole run, and a piece whose only trait cannot be mapped (it writes
    // files without blocks): without prediction neither keeps the old file.
    const struct {
        const char* name;
        const char* data;
        // A non-empty value ends with a blank because the file names are appended directly to it.
        const char* args;
    } cases[] = {{"whole", "data-one-env.txt", ""}, {"unmappable", "data-constant-t2.txt", "--traits 2 "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path work = scratch_dir() / c.name;
        hv_test::stage(work, split_dir / "map.txt", split_dir / c.data, quick_conf);
        ASSERT_EQ(seed(work, std::string(c.args) + "map.txt data.txt r.txt").status, 0);
        // Prediction is on unless the settings turn it off. Without this check the later absence
        // of the file would prove nothing.
        ASSERT_TRUE(fs::exists(work / "r.txt.pred.txt"));
        write_file(work / "harrowvine.conf", quick_conf + "_superior_genotype_prediction 0\n");
        const run_result r = seed(work, std::string(c.args) + "map.txt data.txt r.txt");
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_FALSE(fs::exists(work / "r.txt.pred.txt"));
        // Standard error is compared whole, so a second note or a warning would fail here too.
        EXPECT_EQ(r.err, "NOTE: removed \"r.txt.pred.txt\" of an earlier run, which this run does not write\n");
        EXPECT_EQ(hv_test::temporary_files(work), std::vector<std::string>{});
    }
}

TEST(ResultSetRun, AFailedRerunLeavesTheGoodResultAndItsRecord) {
    const fs::path work = scratch_dir() / "work";
    hv_test::stage(work, split_dir / "map.txt", split_dir / "data-one-env.txt", quick_conf);
    ASSERT_EQ(seed(work, "map.txt data.txt res.txt").status, 0);
    const std::string result = read_file(work / "res.txt");
    const std::string record = read_file(work / "res.txt.run.txt");

    // The trait name is misspelt on purpose: the run fails after a good result already exists
    // under the same name.
    const run_result typo = seed(work, "--traits Triat1 map.txt data.txt res.txt");
    EXPECT_EQ(typo.status, 255);
    EXPECT_EQ(read_file(work / "res.txt"), result);
    // The failure goes to a record of its own, so the record that describes the good result must
    // stay byte for byte the same.
    EXPECT_EQ(read_file(work / "res.txt.run.txt"), record);
    const fs::path failed = work / "res.txt.failed.run.txt";
    EXPECT_EQ(record_value(failed, "exit_status"), "255");
    // Finding the text at position 0 means the message starts with it; whatever follows is left
    // open.
    EXPECT_EQ(record_value(failed, "message").rfind("The trait \"Triat1\" of --traits is not in the data file", 0), 0u)
        << record_value(failed, "message");

    // The good piece still merges.
    const std::string merge = hv_test::quoted(std::string(HV_BINARY_DIR) + "/harrowvine-merge");
    const run_result merged = hv_test::run_program(work, merge + " whole.txt res.txt");
    EXPECT_EQ(merged.status, 0) << merged.out << merged.err;

    // A run that succeeds again takes the failed record away, with a note.
    const run_result again = seed(work, "map.txt data.txt res.txt");
    ASSERT_EQ(again.status, 0);
    EXPECT_FALSE(fs::exists(failed));
    // The failed record is the only leftover to be named: the result and its record are written
    // anew by this run.
    EXPECT_EQ(again.err, "NOTE: removed \"res.txt.failed.run.txt\" of an earlier run, which this run does not write\n");
    EXPECT_EQ(record_value(work / "res.txt.run.txt", "exit_status"), "0");
}

TEST(ResultSetRun, ARecordThatCannotBeWrittenIsReportedAsAFailure) {
    // The record's name taken by a folder once the names were checked: the
    // message comes back to be reported, whether the run succeeded or not.
    const fs::path work = scratch_dir() / "work";
    fs::create_directories(work / "r.txt.run.txt");
    fs::create_directories(work / "r.txt.failed.run.txt");
    // The request below holds a relative name, which has to resolve inside the work folder.
    working_dir here(work);
    for (const int status : {0, 255}) {
        SCOPED_TRACE(status);
        run_log log;
        // Set by hand in place of the name checks, which would have refused these folders before
        // finish_run was reached.
        log.armed = true;
        analysis_request request;
        request.result_file = "r.txt";
        std::ostringstream err;
        const std::string message = finish_run(log, request, status, status ? "a failure" : "", err);
        // Status 0 aims at "r.txt.run.txt" and 255 at "r.txt.failed.run.txt"; both are folders
        // here, so both passes must return a message.
        EXPECT_EQ(message,
                  std::string("The result file \"r.txt.") + (status ? "failed." : "") + "run.txt\" is a folder!");
    }
    // Not armed (the names never passed their checks): nothing is written.
    run_log log;
    analysis_request request;
    request.result_file = "other.txt";
    std::ostringstream err;
    EXPECT_EQ(finish_run(log, request, 255, "a failure", err), "");
    EXPECT_FALSE(fs::exists(work / "other.txt.failed.run.txt"));
}

TEST(ResultSetRun, ARecordTakenByAFolderDuringTheRunEndsItWithStatus255) {
    // The run is held (SIGSTOP) at its first progress message, after the
    // checks of the names, while a folder takes the record's name.
    const fs::path work = scratch_dir() / "work";
    const std::string simulate = hv_test::quoted(std::string(HV_BINARY_DIR) + "/harrowvine-simulate");
    ASSERT_EQ(hv_test::run_program(work, simulate + " --chromosomes 10 --markers 21 --lines 300 --crosses 1200").status,
              0);
    write_file(work / "harrowvine.conf", quick_conf);
    // The outer "&" lets std::system return at once while the subshell waits for the program. env
    // replaces itself with the program, so the number in the pid file is the program's own and
    // signals reach it directly. The subshell writes the status file after the program has ended.
    const std::string start = "cd '" + work.string() + "' && (env OMP_NUM_THREADS=1 " +
                              hv_test::quoted(std::string(HV_BINARY_DIR) + "/harrowvine-seed") +
                              " map.txt data.txt r.txt >out.txt 2>err.txt </dev/null & echo $! >pid; wait $!; "
                              "echo $? >status) &";
    ASSERT_EQ(std::system(start.c_str()), 0);
    std::string pid;
    // The shell creates the file before it writes the number, so an empty read means try again,
    // for about 5 seconds at most.
    for (int i = 0; i < 500 && pid.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        pid = read_file(work / "pid");
    }
    ASSERT_FALSE(pid.empty());
    pid = pid.substr(0, pid.find('\n'));
    bool held = false;
    for (int i = 0; i < 3000 && !held; ++i) {
        // Progress messages end in these dots. Seeing one shows that the name checks are over; the
        // program must still be running when the signal is sent, which is why the simulated data
        // set is large.
        if (read_file(work / "out.txt").find("......\n") != std::string::npos) {
            held = std::system(("kill -STOP " + pid).c_str()) == 0;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ASSERT_TRUE(held) << read_file(work / "out.txt");
    fs::create_directories(work / "r.txt.run.txt");
    ASSERT_EQ(std::system(("kill -CONT " + pid).c_str()), 0);
    std::string status;
    // The wait is for text, not for the file to exist, since the redirection creates it empty. It
    // lasts about 60 seconds at most.
    for (int i = 0; i < 6000 && status.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        status = read_file(work / "status");
    }
    EXPECT_EQ(status, "255\n");
    const std::string message = "The result file \"r.txt.run.txt\" is a folder!";
    const std::string out = read_file(work / "out.txt");
    // Compares the tail of the output. The minimum keeps the subtraction from wrapping around when
    // the output is shorter than the message: with 10 bytes of output the substring starts at 0.
    EXPECT_EQ(out.substr(out.size() - std::min(out.size(), message.size() + 1)), message + "\n");
    EXPECT_EQ(read_file(work / "err.txt"), "harrowvine-seed: " + message + "\n");
}

TEST(ResultSetRun, EndOfInputAtTheFirstQuestionWritesNoRecord) {
    const fs::path work = scratch_dir() / "work";
    fs::create_directories(work);
    write_file(work / "harrowvine.conf", quick_conf);
    // Neither input leads to an existing map file: the first gives an empty name, the second names
    // a file not yet staged.
    for (const char* input : {"", "map.txt\n"}) {
        SCOPED_TRACE(input);
        const run_result r = run_program_binary(work, input);
        EXPECT_EQ(r.status, 255);
        EXPECT_NE(r.out.find("Can not open the map file \"" + std::string(*input ? "map.txt" : "") + "\" !\n"),
                  std::string::npos)
            << r.out;
        // Both passes share the folder, so a record left by the first would also show up in the
        // second.
        EXPECT_EQ(names_in(work), std::vector<std::string>{"harrowvine.conf"});
    }
    // With the map and data files there, a missing result name is refused
    // before the analysis.
    hv_test::stage(work, split_dir / "map.txt", split_dir / "data-one-env.txt", quick_conf);
    // Input ends after the second name, which leaves the result name empty.
    const run_result r = run_program_binary(work, "map.txt\ndata.txt\n");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out,
              expected_banner + expected_prompts + "Can not create the result file \"\"!\n" + expected_exit_prompt);
    // With no result name there is nothing to name a failure record after, and the folder keeps
    // just the staged files.
    EXPECT_EQ(names_in(work), (std::vector<std::string>{"data.txt", "harrowvine.conf", "map.txt"}));
}

}  // namespace

// The argument form (harrowvine-seed [OPTIONS] MAP DATA RESULT) through the
// built program: the same files as the dialogue, its options and their
// errors, the trait selection, the checks of the output names, the run
// record and the unknown-key warning.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hv_version.h"
#include "tests/driver/driver_test_support.h"

using namespace driver_test;

namespace {

// Ends in a newline so that more settings lines can follow it directly. The keys need not be in
// the program's own spelling: "_Permutation_times 100" here is expected back in the run record as
// "_permutation_times" with the value 100.
const std::string light_conf = "_Permutation_times 100\n_Gibbs_sample_size 1000\n_show_all_peaks 1\n";

using cli_result = hv_test::program_result;

// Runs the built program in `work` with the arguments `args` (a shell word
// list) and `input` on standard input; `environment` goes in front.
cli_result run_cli(const fs::path& work, const std::string& args, const std::string& input = "",
                   const std::string& environment = "") {
    // Only the program path is quoted. `args` goes to the shell as it stands, so a test can pass a
    // redirection such as "0<&-" or an empty word ''. `environment` is shell text too:
    // "OMP_NUM_THREADS=2" and "umask 022 &&" both work in front of the command.
    return hv_test::run_program(work, "'" + std::string(HV_BINARY_DIR) + "/harrowvine-seed' " + args, input, 120,
                                environment);
}

// An example in `work` with its own settings and `extra_settings` after them.
void stage(const fs::path& work, const std::string& example, const std::string& extra_settings) {
    hv_test::stage_example(work, example, hv_test::example_settings(example) + extra_settings);
}

// The three-trait data set of tests/driver/data/split (with one or two
// environments) as map.txt and data.txt.
void stage_traits(const fs::path& work, const std::string& data_file, const std::string& settings) {
    // The path starts from the source tree, so it does not depend on the folder the tests are
    // started in.
    const fs::path from = fs::path(HV_SOURCE_DIR) / "tests" / "driver" / "data" / "split";
    hv_test::stage(work, from / "map.txt", from / data_file, settings);
}

// Works on its own copy of the text and removes every occurrence of `part`. The search starts
// again from the beginning after each erase, so an occurrence formed by joining the two sides goes
// too. `part` must not be empty: find would return 0 each time, nothing would be erased and the
// loop would not end.
std::string without(std::string text, const std::string& part) {
    for (std::size_t at; (at = text.find(part)) != std::string::npos;) text.erase(at, part.size());
    return text;
}

// The lines of a run record that start with `kind` and a tab, without it.
std::vector<std::string> record_lines(const fs::path& record, const std::string& kind) {
    std::vector<std::string> lines;
    std::istringstream in(read_file(record));
    // rfind with position 0 is a "starts with" test. The tab in the prefix keeps longer kinds
    // apart: "setting" does not pick up a "settings_file" line. Further tabs stay in the value, so
    // "setting\t_max_decimal\t4" gives "_max_decimal\t4".
    for (std::string line; std::getline(in, line);)
        if (line.rfind(kind + "\t", 0) == 0) lines.push_back(line.substr(kind.size() + 1));
    return lines;
}

// Runs the same example in two separate folders, once through the dialogue and once with
// arguments, and compares output and files byte for byte. The dialogue's output is the reference.
TEST(ScriptedRun, GivesTheFilesOfTheDialogueWithoutPromptsOrKeyWait) {
    for (const char* example : {"single", "two-environments", "epistasis"}) {
        SCOPED_TRACE(example);
        const fs::path dir = scratch_dir() / example;
        stage(dir / "dialogue", example, light_conf);
        stage(dir / "script", example, light_conf);
        // Three lines answer the questions for the map, data and result names; the empty line
        // after them answers the wait for a key at the end.
        const run_result d = run_program_binary(dir / "dialogue", "map.txt\ndata.txt\nresult.txt\n\n");
        // Standard input is closed: the argument form never reads it.
        const cli_result s = run_cli(dir / "script", "map.txt data.txt result.txt 0<&-");
        ASSERT_EQ(d.status, 0) << d.out;
        ASSERT_EQ(s.status, 0) << s.out << s.err;
        // The dialogue's output with its prompts taken out must be exactly what the argument form
        // prints, so a difference in the banner or a progress line fails here too.
        EXPECT_EQ(s.out, without(without(d.out, expected_prompts), expected_exit_prompt));
        EXPECT_EQ(s.err, "");
        EXPECT_EQ(read_file(dir / "script" / "result.txt"), read_file(dir / "dialogue" / "result.txt"));
        EXPECT_EQ(read_file(dir / "script" / "result.txt.h2.txt"), read_file(dir / "dialogue" / "result.txt.h2.txt"));
    }
}

// Status 2 is kept for wrong arguments; a run that starts and then fails gives 255 in the other
// tests.
TEST(ScriptedRun, WrongArgumentsGiveTheUsageAndStatus2WithoutTouchingAnything) {
    // Covers too few and too many names, unknown options, options without their value, and bad
    // numbers and lists. "3-1" is a range that runs backwards, and "--traits=-1" tries the joined
    // spelling. 99999999999999999 is too large for a 32-bit int but fits in 64 bits. "--help" is
    // accepted only when it stands alone.
    const char* const cases[] = {
        "map.txt",
        "map.txt data.txt",
        "a b c d",
        "--bogus a b c",
        "--threads 0 a b c",
        "--threads 2x a b c",
        "--threads",
        "--config",
        "--traits 3-1 a b c",
        "--traits 0 a b c",
        "--traits 1,,2 a b c",
        "--traits 1- a b c",
        "--traits -1 a b c",
        "--traits=-1 a b c",
        "--traits 99999999999999999 a b c",
        "--traits '' a b c",
        "--help a b c",
    };
    const fs::path dir = scratch_dir();
    int n = 0;
    for (const char* args : cases) {
        SCOPED_TRACE(args);
        // A new folder for each case, so that the check for an empty folder sees what this case
        // wrote and nothing from an earlier one.
        const fs::path work = dir / ("work" + std::to_string(n++));
        const cli_result r = run_cli(work, args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        // The newline in front of "Usage" requires the usage to start a line of its own with
        // something before it, namely the message about the wrong argument.
        EXPECT_NE(
            r.err.find("\nUsage: harrowvine-seed [--config FILE] [--threads N] [--traits LIST] MAP DATA RESULT\n"),
            std::string::npos)
            << r.err;
        // Stricter than looking for a result file: the default harrowvine.conf, which a started
        // run writes, must be absent as well.
        EXPECT_TRUE(fs::is_empty(work)) << "a file was written";
    }
}

TEST(ScriptedRun, HelpVersionAndWrongArgumentsStartNoDialogue) {
    const fs::path dir = scratch_dir();
    const cli_result help = run_cli(dir / "help", "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: harrowvine-seed\n", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("harrowvine.conf"), std::string::npos);
    EXPECT_EQ(help.err, "");
    const cli_result version = run_cli(dir / "version", "--version");
    EXPECT_EQ(version.status, 0);
    // Compares the whole output, so nothing may be printed beside the version line. The number
    // comes from hv_version.h and needs no change here when the version does.
    EXPECT_EQ(version.out, std::string("harrowvine-seed ") + hv_version + "\n");
    // Neither wrote a settings file: they do not start the dialogue.
    EXPECT_FALSE(fs::exists(dir / "help" / "harrowvine.conf"));
    EXPECT_FALSE(fs::exists(dir / "version" / "harrowvine.conf"));

    int n = 0;
    // "--help" and "--version" are each valid alone but refused together, and a single "-" is not
    // taken as a request for the dialogue.
    for (const char* args : {"map.txt", "--verbose", "--help --version", "-"}) {
        SCOPED_TRACE(args);
        const fs::path work = dir / ("wrong" + std::to_string(n++));
        const cli_result r = run_cli(work, args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        // Looks for the second line of the usage, which is indented to stand under the first.
        EXPECT_NE(r.err.find("\n       harrowvine-seed [--help | --version]\n"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(work / "harrowvine.conf"));
    }

    // Without arguments it is the console dialogue.
    const cli_result dialogue = run_cli(dir / "dialogue", "", "missing-map.txt\nd.txt\nr.txt\n\n");
    EXPECT_EQ(dialogue.status, 255);
    // The banner opens with a line of 74 asterisks; finding it at position 0 shows that the
    // dialogue really started.
    EXPECT_EQ(dialogue.out.rfind(std::string(74, '*') + "\n", 0), 0u);
    EXPECT_NE(dialogue.out.find("Can not open the map file \"missing-map.txt\" !\nPress any key to exit!\n"),
              std::string::npos);
    // The dialogue writes the default settings file even though the run then stops at the missing
    // map. This is the counterpart of the checks above that no such file appears.
    EXPECT_TRUE(fs::exists(dir / "dialogue" / "harrowvine.conf"));
}

TEST(ScriptedRun, FailuresGoToStandardOutputAndStandardError) {
    const fs::path work = scratch_dir() / "work";
    const cli_result r = run_cli(work, "missing.txt data.txt result.txt");
    EXPECT_EQ(r.status, 255);
    // Standard output carries the banner and the message, with no prompts and no wait for a key.
    // Standard error repeats the message after the program's name, so it can still be found when
    // standard output is thrown away.
    EXPECT_EQ(r.out, expected_banner + missing_map("missing.txt"));
    EXPECT_EQ(r.err, "harrowvine-seed: " + missing_map("missing.txt"));
    // Without --config the settings file of the folder is written, as in the dialogue.
    EXPECT_EQ(read_file(work / "harrowvine.conf"), expected_default_file);
    EXPECT_FALSE(fs::exists(work / "result.txt"));
}

TEST(ScriptedRun, ConfigOptionReadsTheNamedFileAndAMissingOneIsAnError) {
    const fs::path work = scratch_dir() / "work";
    stage(work, "single", "");
    // The folder's own file would stop the run: it is not read.
    write_file(work / "harrowvine.conf", "_SL_QTL 5\n");
    fs::create_directories(work / "conf");
    write_file(work / "conf" / "light.conf", "_map_epistasis 0\n" + light_conf);
    const cli_result r = run_cli(work, "--config conf/light.conf map.txt data.txt result.txt");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // The record keeps the path as it was given on the command line, not made absolute.
    EXPECT_EQ(record_lines(work / "result.txt.run.txt", "settings_file"), std::vector<std::string>{"conf/light.conf"});
    const auto settings = record_lines(work / "result.txt.run.txt", "setting");
    EXPECT_NE(std::find(settings.begin(), settings.end(), "_permutation_times\t100"), settings.end());

    const fs::path empty = scratch_dir() / "empty";
    // Uses the joined form "--config=FILE", where the run above used two separate words; both
    // spellings are covered.
    const cli_result missing = run_cli(empty, "--config=none.conf map.txt data.txt result.txt");
    EXPECT_EQ(missing.status, 255);
    // No banner is expected here, unlike for a missing map: the settings file is opened before the
    // banner is printed.
    EXPECT_EQ(missing.out, "Can not open the settings file \"none.conf\"!\n");
    EXPECT_EQ(missing.err, "harrowvine-seed: Can not open the settings file \"none.conf\"!\n");
    EXPECT_TRUE(fs::is_empty(empty)) << "something was written in place of the missing settings file";
}

TEST(ScriptedRun, ThreadsOptionWinsOverTheEnvironment) {
    const fs::path work = scratch_dir() / "work";
    stage(work, "single", light_conf);
    const cli_result r = run_cli(work, "--threads 3 map.txt data.txt result.txt", "", "OMP_NUM_THREADS=2");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(record_lines(work / "result.txt.run.txt", "threads"), std::vector<std::string>{"3"});
    // The second run shows that OMP_NUM_THREADS does count when the option is absent; without it,
    // the first check could pass with the variable simply ignored. It writes to another name so
    // that both results can be compared.
    const cli_result plain = run_cli(work, "map.txt data.txt other.txt", "", "OMP_NUM_THREADS=2");
    ASSERT_EQ(plain.status, 0);
    EXPECT_EQ(record_lines(work / "other.txt.run.txt", "threads"), std::vector<std::string>{"2"});
    // One run used 3 threads and the other 2: the result must not depend on the number of threads.
    EXPECT_EQ(read_file(work / "result.txt"), read_file(work / "other.txt"));
}

TEST(ScriptedRun, CalibratedOptionSetsTheKeyForTheRunAlone) {
    const fs::path work = scratch_dir() / "work";
    stage(work, "two-environments", "_map_epistasis 1\n" + light_conf);
    // Kept for two uses: to show that the option leaves the settings file as it was, and as the
    // base of the file that carries the key.
    const std::string conf = read_file(work / "harrowvine.conf");
    const cli_result r = run_cli(work, "--calibrated map.txt data.txt result.txt");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const auto settings = record_lines(work / "result.txt.run.txt", "setting");
    // This key is recorded after all the others, so it is the last setting line.
    EXPECT_EQ(settings.back(), "_calibrated_tests\t1");
    EXPECT_EQ(read_file(work / "harrowvine.conf"), conf);
    // The key in the file does the same.
    write_file(work / "harrowvine.conf", conf + "_calibrated_tests 1\n");
    const cli_result k = run_cli(work, "map.txt data.txt keyed.txt");
    ASSERT_EQ(k.status, 0) << k.out << k.err;
    EXPECT_EQ(read_file(work / "keyed.txt"), read_file(work / "result.txt"));
    // The option and the key must also agree in what they write to standard error, not only in the
    // result.
    EXPECT_EQ(k.err, r.err);
}

// The blocks of a result or companion file, one per "_trait" line.
std::vector<std::string> blocks(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        // The match begins at the newline before "_trait", and adding 1 leaves that newline with
        // the block that ends. In "_trait 1\nx\n_trait 2\ny\n" the match is at 10, so the first
        // block is the 11 characters 0 to 10 and the second starts at 11. A "_trait" at `at`
        // itself has no newline after `at` in front of it, so it is not found again and the loop
        // moves on. The blocks joined give back the whole text, and an empty text gives none.
        std::size_t next = text.find("\n_trait", at);
        next = next == std::string::npos ? text.size() : next + 1;
        out.push_back(text.substr(at, next - at));
        at = next;
    }
    return out;
}

TEST(ScriptedRun, EachTraitOfASelectionHasTheBlocksOfTheWholeRun) {
    // Every analysis class, with missing values that differ between the
    // traits: a trait's blocks must not depend on the traits run before it.
    const struct {
        const char* name;
        const char* data;
        const char* settings;
    } cases[] = {
        {"single", "data-one-env.txt", "_map_epistasis 0\n"},
        {"epistasis", "data-one-env.txt", "_map_epistasis 1\n"},
        {"environments", "data-two-env.txt", "_map_epistasis 0\n"},
        {"environments-epistasis", "data-two-env.txt", "_map_epistasis 1\n"},
        {"jackknife-fdr", "data-one-env.txt",
         "_map_epistasis 1\n_2D_scan 0\n_Permutation_times 0\n"
         "_Gibbs_sample_size 0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path work = scratch_dir() / c.name;
        // The case's own lines come after light_conf. The "jackknife-fdr" case sets the
        // permutation and Gibbs keys a second time, to 0, and so needs the later line of a key to
        // be the one that counts.
        stage_traits(work, c.data, light_conf + c.settings);
        ASSERT_EQ(run_cli(work, "map.txt data.txt whole.txt").status, 0);
        const std::vector<std::string> whole = blocks(read_file(work / "whole.txt"));
        const std::vector<std::string> whole_h2 = blocks(read_file(work / "whole.txt.h2.txt"));
        const std::vector<std::string> whole_pred = blocks(read_file(work / "whole.txt.pred.txt"));
        // These stop the test before the blocks are indexed: the picks below use positions 0 to 2
        // without a check of their own.
        ASSERT_EQ(whole.size(), 3u);
        ASSERT_EQ(whole_h2.size(), 3u);
        ASSERT_EQ(whole_pred.size(), 3u);
        // One trait alone, by number and by name, and the last two by a range.
        const struct {
            const char* list;
            // Positions counted from 0, while the list counts from 1: "2-3" is {1, 2}. They stand
            // in the order of the data file, not of the list, so "T3,1" expects trait 1 before
            // trait 3.
            std::vector<int> traits;
        } picks[] = {{"1", {0}}, {"T2", {1}}, {"3", {2}}, {"2-3", {1, 2}}, {"T3,1", {0, 2}}};
        for (const auto& pick : picks) {
            SCOPED_TRACE(pick.list);
            // Every pick writes to part.txt again, so its files must be compared before the next
            // run.
            const cli_result r = run_cli(work, std::string("--traits ") + pick.list + " map.txt data.txt part.txt");
            ASSERT_EQ(r.status, 0) << r.out << r.err;
            std::string want, want_h2, want_pred;
            for (int t : pick.traits) {
                // The expected file is just the chosen blocks of the whole run, one after the
                // other; a part run may add no heading or numbering of its own.
                want += whole[static_cast<std::size_t>(t)];
                want_h2 += whole_h2[static_cast<std::size_t>(t)];
                want_pred += whole_pred[static_cast<std::size_t>(t)];
            }
            EXPECT_EQ(read_file(work / "part.txt"), want);
            EXPECT_EQ(read_file(work / "part.txt.h2.txt"), want_h2);
            EXPECT_EQ(read_file(work / "part.txt.pred.txt"), want_pred);
        }
    }
}

TEST(ScriptedRun, UnknownTraitsAreRefusedBeforeAnyWork) {
    const struct {
        const char* list;
        // A range that runs past the end names the first trait that is missing: "2-9" with 3
        // traits reports 4, not 9. One bad entry refuses the whole list, although T1 in "T1,t9"
        // exists.
        const char* message;
    } cases[] = {
        {"4", "The trait 4 of --traits is not in the data file \"data.txt\", which has 3 traits!"},
        {"2-9", "The trait 4 of --traits is not in the data file \"data.txt\", which has 3 traits!"},
        {"T1,t9", "The trait \"t9\" of --traits is not in the data file \"data.txt\" (did you mean \"T1\"?)!"},
    };
    const fs::path work = scratch_dir() / "work";
    stage_traits(work, "data-one-env.txt", light_conf);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        const cli_result r = run_cli(work, std::string("--traits ") + c.list + " map.txt data.txt result.txt");
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, expected_banner + c.message + "\n");
        EXPECT_EQ(r.err, std::string("harrowvine-seed: ") + c.message + "\n");
        EXPECT_FALSE(fs::exists(work / "result.txt"));
    }
}

TEST(SafeFiles, AResultNameThatIsAnInputIsRefusedAndTheInputKept) {
    const struct {
        const char* form;    // "dialogue" or the arguments before the names
        const char* result;  // the result name given
        // The names are spelled differently from the inputs on purpose: "./data.txt", a path
        // through "sub/.." and a symbolic link all lead to an input file, so comparing the names
        // as text would miss them.
        const char* message;
    } cases[] = {
        {"", "map.txt", "The result file \"map.txt\" is the same file as the map file!"},
        {"", "./data.txt", "The result file \"./data.txt\" is the same file as the data file!"},
        {"", "link.txt", "The result file \"link.txt\" is the same file as the data file!"},
        {"", "sub/../harrowvine.conf",
         "The result file \"sub/../harrowvine.conf\" is the same file as the settings file!"},
        {"--config my.conf", "my.conf", "The result file \"my.conf\" is the same file as the settings file!"},
        {"", "link", "The result file \"link.h2.txt\" is the same file as the data file!"},
        {"dialogue", "data.txt", "The result file \"data.txt\" is the same file as the data file!"},
    };
    const fs::path dir = scratch_dir();
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        const fs::path work = dir / ("work" + std::to_string(n++));
        stage(work, "single", light_conf);
        // The folder has to exist, or the path "sub/../harrowvine.conf" would not lead to the
        // settings file.
        fs::create_directories(work / "sub");
        // A relative link target is resolved from the folder of the link, so this points to the
        // data.txt in `work` wherever the test runs.
        fs::create_symlink("data.txt", work / "link.txt");
        // The companion file of the result "link" would be the data file.
        fs::create_symlink("data.txt", work / "link.h2.txt");
        write_file(work / "my.conf", light_conf);
        const std::string result = c.result;
        const std::string map_before = read_file(work / "map.txt");
        const std::string data_before = read_file(work / "data.txt");
        const std::string conf_before = read_file(work / "harrowvine.conf");
        std::string out;
        int status = 0;
        if (std::string(c.form) == "dialogue") {
            const run_result r = run_program_binary(work, "map.txt\ndata.txt\n" + result + "\n\n");
            out = r.out;
            status = r.status;
            // In the dialogue the refusal comes after all the prompts, since the result name is
            // the last answer, and is followed by the wait for a key.
            EXPECT_EQ(out, expected_banner + expected_prompts + c.message + "\n" + expected_exit_prompt);
        } else {
            const cli_result r = run_cli(work, std::string(c.form) + " map.txt data.txt " + result);
            status = r.status;
            EXPECT_EQ(r.out, expected_banner + c.message + "\n");
        }
        EXPECT_EQ(status, 255);
        EXPECT_EQ(read_file(work / "map.txt"), map_before);
        EXPECT_EQ(read_file(work / "data.txt"), data_before);
        EXPECT_EQ(read_file(work / "harrowvine.conf"), conf_before);
        EXPECT_FALSE(temporary_left(work, result));
    }
}

TEST(SafeFiles, AFolderThatCannotBeWrittenIsReportedBeforeTheAnalysis) {
    // Root is not held back by the permission bits, so the result file would be created and the
    // expected message would not come.
    if (geteuid() == 0) GTEST_SKIP() << "run as root, who may write into any folder; the check needs another user";
    const fs::path work = scratch_dir() / "work";
    stage(work, "single", light_conf);
    fs::create_directories(work / "locked");
    // Read and execute without write: the folder can be entered and listed, but no file can be
    // created in it.
    fs::permissions(work / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    const cli_result r = run_cli(work, "map.txt data.txt locked/result.txt");
    // Restored before the checks, so that the folder is writable again whatever they find and can
    // be removed with the rest.
    fs::permissions(work / "locked", fs::perms::owner_all);
    EXPECT_EQ(r.status, 255);
    // The output is the banner and the message alone. A progress line between them would mean that
    // the analysis had begun before the folder was tried.
    EXPECT_EQ(r.out, expected_banner + "Can not create the result file \"locked/result.txt\"!\n");
    EXPECT_TRUE(fs::is_empty(work / "locked"));
}

TEST(SafeFiles, AMissingFolderIsReportedBeforeTheAnalysis) {
    // Runs as any user, root included.
    const fs::path work = scratch_dir() / "work";
    stage(work, "single", light_conf);
    const cli_result r = run_cli(work, "map.txt data.txt no/such/result.txt");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, expected_banner + "Can not create the result file \"no/such/result.txt\"!\n");
}

TEST(SafeFiles, RunsThatWriteTheSameResultAtOnceAllSucceed) {
    const fs::path work = scratch_dir() / "work";
    stage(work, "single", light_conf);
    // A run with no other beside it gives the reference for the files that the four runs leave.
    ASSERT_EQ(run_cli(work, "map.txt data.txt alone.txt").status, 0);
    // Four runs at once, each with its own temporary files.
    std::string command = "cd '" + work.string() + "' && for i in 1 2 3 4; do ('" + HV_BINARY_DIR +
                          "/harrowvine-seed' map.txt data.txt result.txt >/dev/null 2>&1; echo $? >status$i) & done; "
                          "wait";
    // A plain "wait" returns 0 whatever the background runs returned, so this shows only that the
    // shell command worked. Each run's own status is in its status file, checked next.
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(read_file(work / ("status" + std::to_string(i))), "0\n") << "run " << i;
    EXPECT_EQ(read_file(work / "result.txt"), read_file(work / "alone.txt"));
    EXPECT_EQ(read_file(work / "result.txt.h2.txt"), read_file(work / "alone.txt.h2.txt"));
    EXPECT_FALSE(temporary_left(work, "result.txt"));
}

TEST(SafeFiles, TheResultFileGetsTheUsualPermissions) {
    const fs::path work = scratch_dir() / "work";
    stage(work, "single", light_conf);
    // The umask is set in the shell that starts the program and is inherited by it, so the
    // expected mode does not depend on the user's own umask.
    ASSERT_EQ(run_cli(work, "map.txt data.txt result.txt", "", "umask 022 &&").status, 0);
    struct stat st {};
    ASSERT_EQ(stat((work / "result.txt").c_str(), &st), 0);
    // An ordinary new file asks for 0666, and a umask of 022 leaves 0644. A file that kept the
    // 0600 which mkstemp gives would fail here. The mask 0777 drops the file type bits.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    ASSERT_EQ(stat((work / "result.txt.h2.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(RunRecord, NamesTheFilesWithSizesAndChecksumsAndEverySetting) {
    const fs::path work = scratch_dir() / "work";
    stage(work, "single", light_conf);
    const cli_result r = run_cli(work, "--threads 2 map.txt data.txt result.txt");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const fs::path record = work / "result.txt.run.txt";
    // The compared text ends at "started" and its tab because the time after it changes with every
    // run. The "1.0" is written out here and does not follow hv_version.
    EXPECT_EQ(read_file(record).rfind("harrowvine-seed run record\nversion\t1.0\nstarted\t", 0), 0u);
    // canonical resolves symbolic links, since the scratch folder may be reached through one while
    // the record holds the resolved path.
    EXPECT_EQ(record_lines(record, "folder"), std::vector<std::string>{fs::canonical(work).string()});
    // Sizes and checksums against the system's own sha256sum.
    const auto files = record_lines(record, "file");
    const char* const roles[][2] = {{"map", "map.txt"},
                                    {"data", "data.txt"},
                                    {"settings", "harrowvine.conf"},
                                    {"result", "result.txt"},
                                    {"companion", "result.txt.h2.txt"},
                                    {"prediction", "result.txt.pred.txt"}};
    ASSERT_EQ(files.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        // sha256sum prints the checksum as 64 hexadecimal digits and then the file name; only the
        // digits are kept.
        const std::string sum = hv_test::run_program(work, std::string("sha256sum ") + roles[i][1]).out.substr(0, 64);
        EXPECT_EQ(files[i], std::string(roles[i][0]) + "\t" + std::to_string(fs::file_size(work / roles[i][1])) + "\t" +
                                sum + "\t" + roles[i][1]);
    }
    const auto settings = record_lines(record, "setting");
    // The exact count also protects the fixed positions 13 and 19 below. A new setting changes
    // this number and may move those positions.
    ASSERT_EQ(settings.size(), 21u);
    EXPECT_EQ(settings.front(), "_SL_filter_marker\t0.05");
    EXPECT_EQ(settings[13], "_permutation_times\t100");
    EXPECT_EQ(settings[19], "_max_decimal\t4");
    // The key the default file does not write is recorded after the others.
    EXPECT_EQ(settings.back(), "_calibrated_tests\t0");
    EXPECT_EQ(record_lines(record, "data_traits"), std::vector<std::string>{"1"});
    EXPECT_EQ(record_lines(record, "trait"), std::vector<std::string>{"1\tT1"});
    EXPECT_EQ(record_lines(record, "threads"), std::vector<std::string>{"2"});
    std::vector<std::string> stages;
    // Drops the field before the first tab and keeps the stage's name. A line without a tab would
    // be kept whole, because npos + 1 is 0.
    for (const std::string& s : record_lines(record, "stage")) stages.push_back(s.substr(s.find('\t') + 1));
    EXPECT_EQ(stages, (std::vector<std::string>{"reading the map and data files", "Marker interval selection",
                                                "1D genome scan for single-locus effect QTLs",
                                                "Now perform genetic effect estimation", "writing the result files"}));
    // The time differs between runs, so only the presence of a single line is checked.
    EXPECT_EQ(record_lines(record, "wall_seconds").size(), 1u);
    EXPECT_EQ(record_lines(record, "exit_status"), std::vector<std::string>{"0"});
    EXPECT_TRUE(record_lines(record, "message").empty());
}

TEST(RunRecord, AFailedRunRecordsItsStatusAndMessage) {
    const fs::path work = scratch_dir() / "work";
    stage(work, "single", light_conf);
    // Replaces the staged data file with a single population line, so reading stops at the missing
    // marker section, after the settings and the map were accepted.
    write_file(work / "data.txt", "_Population IF2RND\n");
    const run_result r = run_program_binary(work, "map.txt\ndata.txt\nresult.txt\n\n");
    ASSERT_EQ(r.status, 255);
    // A failed run's record has a name of its own: RESULT.run.txt stays the
    // record of the result files beside it.
    EXPECT_FALSE(fs::exists(work / "result.txt.run.txt"));
    const fs::path record = work / "result.txt.failed.run.txt";
    EXPECT_EQ(record_lines(record, "exit_status"), std::vector<std::string>{"255"});
    EXPECT_EQ(record_lines(record, "message"),
              std::vector<std::string>{"Can not find the key word \"*MarkerBegin*\" in data file!"});
    EXPECT_FALSE(fs::exists(work / "result.txt"));
}

TEST(SettingsWarning, AnUnknownKeyIsNamedOnStandardErrorOnly) {
    const struct {
        const char* args;  // "" for the dialogue
        const char* conf_name;
        const char* conf;
        // What standard error must begin with. An unknown word after "#" gives no warning, and
        // neither does a line of plain text that does not start with an underscore, so the last
        // case expects nothing.
        const char* warnings;
    } cases[] = {
        {"", "harrowvine.conf", "_Permutaton_times 0\n",
         "harrowvine.conf: unknown key \"_Permutaton_times\" (did you mean \"_permutation_times\"?), ignored\n"},
        {"--config other.conf", "other.conf",
         "# _not_a_key in a comment\n_show_f_valu 0\n_SL_QTL 0.01\n_map_function 1\n",
         "other.conf: unknown key \"_show_f_valu\" (did you mean \"_show_F_value\"?), ignored\n"},
        {"", "harrowvine.conf", "_map_function 0\nConfiguration for QTL Mapping\n", ""},
    };
    const fs::path dir = scratch_dir();
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.conf);
        const fs::path work = dir / ("work" + std::to_string(n++));
        fs::create_directories(work);
        // Only the settings file is put in the folder. Each run therefore ends at the missing map,
        // after the settings were read, which is far enough to see the warnings without an
        // analysis.
        write_file(work / c.conf_name, c.conf);
        cli_result r;
        if (std::string(c.args).empty()) {
            r = run_cli(work, "", "map.txt\ndata.txt\nresult.txt\n\n");
            EXPECT_EQ(r.out, expected_banner + expected_prompts + missing_map("map.txt") + expected_exit_prompt);
        } else {
            r = run_cli(work, std::string(c.args) + " map.txt data.txt result.txt");
            EXPECT_EQ(r.out, expected_banner + missing_map("map.txt"));
            // The argument form also writes the failure message to standard error, after the
            // warnings, so only the beginning is compared here. The `continue` skips the
            // comparison of the whole stream below, which holds for the dialogue alone.
            EXPECT_EQ(r.err.substr(0, std::string(c.warnings).size()), c.warnings);
            continue;
        }
        EXPECT_EQ(r.status, 255);
        // In the dialogue the failure message goes to standard output only, so standard error must
        // hold the warnings and nothing else.
        EXPECT_EQ(r.err, c.warnings);
    }
}

}  // namespace

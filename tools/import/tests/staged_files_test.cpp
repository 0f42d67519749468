// The files of one run put in place all or none: a failure found before the
// first rename and one met after it both leave every name as it was (the
// renames through the set's move, with the interrupting signals held), a
// file of an earlier run named for removal goes in the same step, and an
// interruption before the commit leaves no new file.
#include "tools/import/staged_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "tools/import/tests/import_test_support.h"

using namespace import_test;

namespace {

std::string commit_error(staged::file_set& files) {
    try {
        files.commit();
    } catch (const staged::file_error& e) {
        return e.what();
    }
    return "";
}

// The names in `dir` but the temporary files.
std::vector<std::string> final_names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const std::string& n : files_in(dir))
        if (n.find(".partial.") == std::string::npos) names.push_back(n);
    return names;
}

// A set whose rename number `fail_at` (counted over the renames of a new
// file onto its final name) fails as on a full disk; it notes whether the
// interrupting signals were held at every rename.
class failing_set : public staged::file_set {
public:
    explicit failing_set(int fail_at) : fail_at_(fail_at) {}
    bool held_at_every_rename = true;

protected:
    bool move(const std::string& from, const std::string& to) override {
        sigset_t mask;
        sigprocmask(SIG_BLOCK, nullptr, &mask);
        held_at_every_rename = held_at_every_rename && sigismember(&mask, SIGINT) == 1 &&
                               sigismember(&mask, SIGTERM) == 1 && sigismember(&mask, SIGHUP) == 1;
        if (from.find(".partial.") != std::string::npos && to.find(".partial.") == std::string::npos &&
            ++renames_ == fail_at_) {
            errno = ENOSPC;
            return false;
        }
        return staged::file_set::move(from, to);
    }

private:
    int fail_at_;
    int renames_ = 0;
};

}  // namespace

TEST(StagedFiles, AFailedRenamePutsEveryEarlierFileBackWithTheSignalsHeld) {
    // Earlier files under the first two names (kept aside by hard links)
    // and a stale one; the first, second or third rename fails.
    for (const int fail_at : {1, 2, 3}) {
        SCOPED_TRACE(fail_at);
        const fs::path dir = scratch_dir() / std::to_string(fail_at);
        fs::create_directories(dir);
        write_file(dir / "a.txt", "earlier a\n");
        write_file(dir / "b.txt", "earlier b\n");
        write_file(dir / "stale.txt", "earlier stale\n");
        const std::vector<std::string> before = files_in(dir);
        failing_set files(fail_at);
        files.add((dir / "a.txt").string(), "new a\n");
        files.add((dir / "b.txt").string(), "new b\n");
        files.add((dir / "c.txt").string(), "new c\n");
        files.remove_with_commit((dir / "stale.txt").string());
        const std::string names[] = {"a.txt", "b.txt", "c.txt"};
        EXPECT_EQ(commit_error(files),
                  (dir / names[fail_at - 1]).string() + ": the file can not be put in place: No space left on device");
        EXPECT_TRUE(files.held_at_every_rename);
        EXPECT_EQ(files_in(dir), before);
        EXPECT_EQ(read_file(dir / "a.txt"), "earlier a\n");
        EXPECT_EQ(read_file(dir / "b.txt"), "earlier b\n");
        EXPECT_EQ(read_file(dir / "stale.txt"), "earlier stale\n");
    }
    sigset_t mask;
    sigprocmask(SIG_BLOCK, nullptr, &mask);
    EXPECT_EQ(sigismember(&mask, SIGINT), 0);
}

TEST(StagedFiles, AnInterruptionBeforeTheCommitLeavesNoNewFile) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path dir = scratch_dir();
    write_file(dir / "a.txt", "earlier a\n");
    for (const int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        EXPECT_EXIT(
            {
                staged::file_set files;
                files.add((dir / "a.txt").string(), "new a\n");
                raise(sig);  // as a run is interrupted between two pictures
                files.add((dir / "b.txt").string(), "new b\n");
                files.commit();
            },
            ::testing::KilledBySignal(sig), "");
        EXPECT_EQ(files_in(dir), std::vector<std::string>{"a.txt"});
        EXPECT_EQ(read_file(dir / "a.txt"), "earlier a\n");
    }
}

TEST(StagedFiles, AllAreInPlaceAfterTheCommitAndAStaleFileIsGone) {
    const fs::path dir = scratch_dir();
    write_file(dir / "a.txt", "earlier a\n");
    write_file(dir / "c.txt", "earlier c, not written again\n");
    fs::create_directory(dir / "d.txt");  // a folder is never removed
    std::vector<std::string> removed;
    {
        staged::file_set files;
        const std::string temp = files.add((dir / "a.txt").string(), "new a\n");
        EXPECT_EQ(temp.rfind((dir / "a.txt.partial.").string(), 0), 0u) << temp;
        EXPECT_EQ(read_file(temp), "new a\n");
        files.add((dir / "b.txt").string(), "new b\n");
        files.remove_with_commit((dir / "c.txt").string());
        files.remove_with_commit((dir / "d.txt").string());
        files.remove_with_commit((dir / "never.txt").string());
        // Nothing changes before the commit.
        EXPECT_EQ(read_file(dir / "a.txt"), "earlier a\n");
        EXPECT_FALSE(fs::exists(dir / "b.txt"));
        removed = files.commit();
    }
    EXPECT_EQ(removed, std::vector<std::string>{(dir / "c.txt").string()});
    EXPECT_EQ(read_file(dir / "a.txt"), "new a\n");
    EXPECT_EQ(read_file(dir / "b.txt"), "new b\n");
    EXPECT_EQ(files_in(dir), (std::vector<std::string>{"a.txt", "b.txt", "d.txt"}));
}

TEST(StagedFiles, AFailureBeforeOrAfterTheFirstRenameLeavesEveryNameAsItWas) {
    struct failure_case {
        const char* what;
        void (*spoil)(const fs::path& dir, staged::file_set& files);  // after every file was added
        std::string reason;
    };
    const failure_case cases[] = {
        {"the last name is taken by a folder",
         [](const fs::path& dir, staged::file_set&) { fs::create_directory(dir / "c.txt"); },
         "c.txt: the name is taken by a folder"},
        {"a name is taken by a named pipe",
         [](const fs::path& dir, staged::file_set&) { ASSERT_EQ(mkfifo((dir / "b.txt").c_str(), 0600), 0); },
         "b.txt: the name is taken by something other than a regular file"},
        // Found only at the third rename, after two files were put in place:
        // they are taken back, the earlier a.txt restored.
        {"the last temporary file is gone",
         [](const fs::path&, staged::file_set& files) { fs::remove(files.temporary(2)); },
         "c.txt: the file can not be put in place: No such file or directory"},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = scratch_dir() / std::to_string(&c - cases);
        fs::create_directories(dir);
        write_file(dir / "a.txt", "earlier a\n");
        write_file(dir / "stale.txt", "earlier stale\n");
        std::vector<std::string> before;
        {
            staged::file_set files;
            files.add((dir / "a.txt").string(), "new a\n");
            files.add((dir / "b.txt").string(), "new b\n");
            files.add((dir / "c.txt").string(), "new c\n");
            files.remove_with_commit((dir / "stale.txt").string());
            c.spoil(dir, files);
            before = final_names(dir);
            EXPECT_EQ(commit_error(files), (dir / c.reason).string());
            EXPECT_EQ(final_names(dir), before);
        }
        // The temporary files go with the set.
        EXPECT_EQ(files_in(dir), before);
        EXPECT_EQ(read_file(dir / "a.txt"), "earlier a\n");
        EXPECT_EQ(read_file(dir / "stale.txt"), "earlier stale\n");
    }
}

TEST(StagedFiles, AFileThatCannotBeCreatedLeavesNothing) {
    const fs::path dir = scratch_dir();
    staged::file_set files;
    try {
        files.add((dir / "absent" / "a.txt").string(), "text");
        ADD_FAILURE() << "no error";
    } catch (const staged::file_error& e) {
        EXPECT_EQ(e.file(), (dir / "absent" / "a.txt").string());
        EXPECT_EQ(e.reason(), "the file can not be created: No such file or directory");
    }
    EXPECT_TRUE(files_in(dir).empty());
}

// The one writer of every set of files put in place all or none: each
// failure names its file, its step and the system's reason and leaves every
// name as it was with no temporary file; a failed rename puts back an
// earlier file kept aside by a hard link without leaving the link behind;
// only a regular file goes under a retired name; the interrupting signals are
// held from the first file staged until the commit.
#include "mapping/file_commit.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/scratch.h"

namespace fs = std::filesystem;
using hv_test::read_file;
using hv_test::write_file;

namespace {

// Every entry of the folder with its text, "NAME=TEXT" sorted; folders as
// "NAME/", links as "NAME->TARGET", anything else as "NAME?".
std::vector<std::string> contents(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        const fs::file_status st = fs::symlink_status(e.path());
        if (fs::is_symlink(st))
            out.push_back(name + "->" + fs::read_symlink(e.path()).string());
        else if (fs::is_directory(st))
            out.push_back(name + "/");
        else if (fs::is_regular_file(st))
            out.push_back(name + "=" + read_file(e.path()));
        else
            out.push_back(name + "?");
    }
    std::sort(out.begin(), out.end());
    return out;
}

file_commit::fill_function text(const std::string& t) {
    return [t](std::ostream& os) { os << t; };
}

// Renames through std::rename but the `fail_at`-th rename of a new file onto
// its final name, which fails with ENOSPC.
file_commit::move_function failing_at(int fail_at, int& count) {
    return [fail_at, &count](const std::string& from, const std::string& to) {
        if (from.find(".partial.") != std::string::npos && to.find(".partial.") == std::string::npos &&
            ++count == fail_at) {
            errno = ENOSPC;
            return false;
        }
        return std::rename(from.c_str(), to.c_str()) == 0;
    };
}

bool held(int sig) {
    sigset_t mask;
    sigprocmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, sig) == 1;
}

}  // namespace

TEST(FileCommit, EachFailureNamesItsFileStepAndReasonAndLeavesEveryNameAsItWas) {
    struct failure_case {
        const char* what;
        std::function<void(const fs::path& dir)> spoil;  // before the set is staged
        std::string file;                                // in `dir`
        commit_step step;
        std::string reason;
        int fail_at = 0;  // the rename of a new file that fails (0: none)
        std::function<void(file_commit&, const fs::path& dir)> extra = {};  // one more file staged
    };
    const failure_case cases[] = {
        {"a folder", [](const fs::path& d) { fs::create_directory(d / "b.txt"); }, "b.txt", commit_step::folder, ""},
        {"a link to a folder",
         [](const fs::path& d) {
             fs::create_directory(d / "sub");
             fs::create_directory_symlink("sub", d / "b.txt");
         },
         "b.txt", commit_step::folder, ""},
        {"a named pipe", [](const fs::path& d) { ASSERT_EQ(mkfifo((d / "b.txt").c_str(), 0600), 0); }, "b.txt",
         commit_step::not_a_file, ""},
        {"one name spelled twice", [](const fs::path&) {}, "./a.txt", commit_step::named_twice, "", 0,
         [](file_commit& f, const fs::path& d) { f.stage((d / "./a.txt").string(), text("again")); }},
        // The earlier a.txt is kept aside by a hard link: the second link goes
        // when a.txt is not replaced, and is put back when it was.
        {"a full disk at the first rename", [](const fs::path&) {}, "a.txt", commit_step::rename,
         "No space left on device", 1},
        {"a full disk at the third rename", [](const fs::path&) {}, "c.txt", commit_step::rename,
         "No space left on device", 3},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = hv_test::scratch_dir(std::to_string(&c - cases));
        write_file(dir / "a.txt", "earlier a");
        write_file(dir / "stale.txt", "earlier stale");
        c.spoil(dir);
        const std::vector<std::string> before = contents(dir);
        int renames = 0;
        file_commit files(failing_at(c.fail_at, renames));
        files.stage((dir / "a.txt").string(), text("new a"));
        files.stage((dir / "b.txt").string(), text("new b"));
        files.stage((dir / "c.txt").string(), text("new c"));
        if (c.extra) c.extra(files, dir);
        files.retire((dir / "stale.txt").string());
        try {
            files.commit();
            ADD_FAILURE() << "no failure reported";
        } catch (const file_commit_error& e) {
            EXPECT_EQ(e.file(), (dir / c.file).string());
            EXPECT_EQ(e.step(), c.step);
            EXPECT_EQ(e.reason(), c.reason);
        }
        EXPECT_EQ(contents(dir), before);
        EXPECT_EQ(files.size(), 0u);  // the set is given up
    }
}

TEST(FileCommit, AFileThatCannotBeCreatedOrWrittenLeavesNoTemporaryFile) {
    const fs::path dir = hv_test::scratch_dir();
    write_file(dir / "a.txt", "earlier a");
    {
        file_commit files;
        files.stage((dir / "b.txt").string(), text("new b"));
        try {
            files.stage((dir / "absent" / "c.txt").string(), text("new c"));
            ADD_FAILURE() << "no failure reported";
        } catch (const file_commit_error& e) {
            EXPECT_EQ(e.file(), (dir / "absent" / "c.txt").string());
            EXPECT_EQ(e.step(), commit_step::create);
            EXPECT_EQ(e.reason(), "No such file or directory");
        }
        EXPECT_EQ(contents(dir), std::vector<std::string>{"a.txt=earlier a"});
    }
    // A text whose making fails: its exception passes, nothing is left.
    file_commit files;
    files.stage((dir / "b.txt").string(), text("new b"));
    EXPECT_THROW(files.stage((dir / "a.txt").string(), [](std::ostream&) { throw std::string("no text"); }),
                 std::string);
    EXPECT_EQ(contents(dir), std::vector<std::string>{"a.txt=earlier a"});
    EXPECT_FALSE(held(SIGINT));
}

TEST(FileCommit, OnlyARegularFileGoesUnderARetiredName) {
    const fs::path dir = hv_test::scratch_dir();
    write_file(dir / "a.txt", "earlier a");
    write_file(dir / "old.txt", "earlier old");
    write_file(dir / "kept.txt", "kept");
    fs::create_symlink("kept.txt", dir / "link.txt");
    fs::create_directory(dir / "folder.txt");
    ASSERT_EQ(mkfifo((dir / "pipe.txt").c_str(), 0600), 0);
    file_commit files;
    files.stage((dir / "a.txt").string(), text("new a"));
    for (const char* name : {"old.txt", "link.txt", "folder.txt", "pipe.txt", "never.txt", "a.txt"})
        files.retire((dir / name).string());
    EXPECT_EQ(files.commit(), std::vector<std::string>{(dir / "old.txt").string()});
    EXPECT_EQ(contents(dir), (std::vector<std::string>{"a.txt=new a", "folder.txt/", "kept.txt=kept",
                                                       "link.txt->kept.txt", "pipe.txt?"}));
}

TEST(FileCommit, ALinkIsReplacedAsAnEntryOfItsOwnAndWhatItLeadsToIsLeftAlone) {
    // link.txt leads to a.txt, but a rename replaces the link: the set
    // writes two files, not one twice.
    const fs::path dir = hv_test::scratch_dir();
    write_file(dir / "a.txt", "earlier a");
    write_file(dir / "b.txt", "earlier b");
    fs::create_symlink("a.txt", dir / "link.txt");
    fs::create_symlink("b.txt", dir / "other.txt");
    file_commit files;
    files.stage((dir / "a.txt").string(), text("new a"));
    files.stage((dir / "link.txt").string(), text("new link"));
    files.stage((dir / "other.txt").string(), text("new other"));
    files.commit();
    EXPECT_EQ(contents(dir),
              (std::vector<std::string>{"a.txt=new a", "b.txt=earlier b", "link.txt=new link", "other.txt=new other"}));
}

TEST(FileCommit, TheSignalsAreHeldFromTheFirstFileStagedUntilTheCommit) {
    const fs::path dir = hv_test::scratch_dir();
    ASSERT_FALSE(held(SIGINT));
    bool held_at_rename = false;
    file_commit files([&](const std::string& from, const std::string& to) {
        held_at_rename = held(SIGINT) && held(SIGTERM) && held(SIGHUP);
        return std::rename(from.c_str(), to.c_str()) == 0;
    });
    files.stage((dir / "a.txt").string(), text("new a"));
    EXPECT_TRUE(held(SIGINT));
    files.commit();
    EXPECT_TRUE(held_at_rename);
    EXPECT_FALSE(held(SIGINT));
    EXPECT_EQ(read_file(dir / "a.txt"), "new a");
}

TEST(FileCommit, AnInterruptionBetweenTwoFilesLeavesNoNewFile) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path dir = hv_test::scratch_dir();
    write_file(dir / "a.txt", "earlier a");
    EXPECT_EXIT(
        {
            file_commit files;
            files.stage((dir / "a.txt").string(), text("new a"));
            raise(SIGTERM);
            files.stage((dir / "b.txt").string(), text("new b"));
            files.commit();
        },
        ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_EQ(contents(dir), std::vector<std::string>{"a.txt=earlier a"});
}

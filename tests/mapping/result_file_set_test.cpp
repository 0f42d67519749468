// The files of one result put in place all or none: a target that cannot be
// written leaves every earlier file as it was and no temporary file behind; a
// failure after the first rename puts the earlier files back; a file of an
// earlier run the set no longer writes goes in the same step.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "input/data.h"
#include "mapping/mcim.h"
#include "mapping/result_writer.h"
#include "selection/mk_slct.h"
#include "tests/support/scratch.h"

namespace fs = std::filesystem;
using hv_test::read_file;
using hv_test::temporary_files;
using hv_test::write_file;

namespace {

// A set whose rename number `fail_at` (counted from 1 over the renames of a
// new file onto its final name) fails, as a full or vanished folder would make it.
class failing_set : public result_file_set {
public:
    explicit failing_set(int fail_at) : fail_at_(fail_at) {}

protected:
    bool move(const std::string& from, const std::string& to) override {
        if (from.find(".partial.") != std::string::npos && to.find(".partial.") == std::string::npos &&
            ++renames_ == fail_at_)
            return false;
        return result_file_set::move(from, to);
    }

private:
    int fail_at_;
    int renames_ = 0;
};

// The folder's files and their texts, "NAME=TEXT" sorted; folders as "NAME/".
std::vector<std::string> contents(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        out.push_back(fs::is_directory(e.path()) ? name + "/" : name + "=" + read_file(e.path()));
    }
    std::sort(out.begin(), out.end());
    return out;
}

void fill_three(result_file_set& set, const fs::path& dir) {
    set.add_text((dir / "r.txt").string(), "new result");
    set.add_text((dir / "r.txt.h2.txt").string(), "new h2");
    set.add_text((dir / "r.txt.pred.txt").string(), "new pred");
}

TEST(ResultFileSet, AFolderUnderALaterNameLeavesTheEarlierFilesAsTheyWere) {
    const fs::path dir = hv_test::scratch_dir();
    write_file(dir / "r.txt", "old result");
    fs::create_directories(dir / "r.txt.h2.txt");
    const std::vector<std::string> before = contents(dir);
    result_file_set set;
    fill_three(set, dir);
    try {
        set.place();
        ADD_FAILURE() << "no failure reported";
    } catch (const std::string& message) {
        EXPECT_EQ(message, "The result file \"" + (dir / "r.txt.h2.txt").string() + "\" is a folder!");
    }
    EXPECT_EQ(contents(dir), before);
}

TEST(ResultFileSet, AFailedRenamePutsEveryEarlierFileBack) {
    // Old files under the first two names and none under the third; the
    // rename of the second or third new file fails.
    for (const int fail_at : {1, 2, 3}) {
        SCOPED_TRACE(fail_at);
        const fs::path dir = hv_test::scratch_dir(std::to_string(fail_at));
        write_file(dir / "r.txt", "old result");
        write_file(dir / "r.txt.h2.txt", "old h2");
        fs::create_symlink("r.txt", dir / "link.txt");
        const std::vector<std::string> before = contents(dir);
        failing_set set(fail_at);
        fill_three(set, dir);
        try {
            set.place();
            ADD_FAILURE() << "no failure reported";
        } catch (const std::string& message) {
            const std::string names[] = {"r.txt", "r.txt.h2.txt", "r.txt.pred.txt"};
            EXPECT_EQ(message, "Can not write the result file \"" +
                                   (dir / names[static_cast<std::size_t>(fail_at - 1)]).string() + "\"!");
        }
        EXPECT_EQ(contents(dir), before);
        EXPECT_EQ(fs::read_symlink(dir / "link.txt"), "r.txt");
    }
}

TEST(ResultFileSet, ARetiredFileGoesInTheSameStepWithANote) {
    const fs::path dir = hv_test::scratch_dir();
    write_file(dir / "r.txt", "old result");
    write_file(dir / "r.txt.pred.txt", "old pred");
    {
        // A failure puts the retired file back too.
        failing_set set(2);
        set.add_text((dir / "r.txt").string(), "new result");
        set.add_text((dir / "r.txt.h2.txt").string(), "new h2");
        set.retire((dir / "r.txt.pred.txt").string());
        std::ostringstream notes;
        EXPECT_THROW(set.place(&notes), std::string);
        EXPECT_EQ(notes.str(), "");
        EXPECT_EQ(contents(dir), (std::vector<std::string>{"r.txt.pred.txt=old pred", "r.txt=old result"}));
    }
    result_file_set set;
    set.add_text((dir / "r.txt").string(), "new result");
    set.add_text((dir / "r.txt.h2.txt").string(), "new h2");
    set.retire((dir / "r.txt.pred.txt").string());
    set.retire((dir / "never.txt").string());
    std::ostringstream notes;
    set.place(&notes);
    EXPECT_EQ(notes.str(), "NOTE: removed \"" + (dir / "r.txt.pred.txt").string() +
                               "\" of an earlier run, which this run does not write\n");
    EXPECT_EQ(contents(dir), (std::vector<std::string>{"r.txt.h2.txt=new h2", "r.txt=new result"}));

    // A folder under a retired name is not an earlier run's file: it stays.
    fs::create_directories(dir / "r.txt.pred.txt");
    result_file_set again;
    again.add_text((dir / "r.txt").string(), "third");
    again.retire((dir / "r.txt.pred.txt").string());
    std::ostringstream quiet;
    again.place(&quiet);
    EXPECT_EQ(quiet.str(), "");
    EXPECT_TRUE(fs::is_directory(dir / "r.txt.pred.txt"));
}

TEST(ResultFileSet, ATemporaryThatCannotBeMadeLeavesNoOtherTemporaryBehind) {
    // 240 characters: the result file's temporary name (255 characters) can
    // be made, the companion's (262) cannot.
    const fs::path dir = hv_test::scratch_dir();
    const std::string name = (dir / std::string(240, 'n')).string();
    data pop;
    MCIM m(std::make_unique<mk_slct>(pop), pop);
    try {
        write_results(m, name, 4, 15, true, true);
        ADD_FAILURE() << "no failure reported";
    } catch (const std::string& message) {
        EXPECT_EQ(message, "Can not create the result file \"" + name + ".h2.txt\"!");
    }
    EXPECT_EQ(temporary_files(dir), std::vector<std::string>{});
    EXPECT_TRUE(fs::is_empty(dir));
    // The same check before any work names the same file.
    EXPECT_THROW(check_result_targets(result_file_names(name, true)), std::string);
    EXPECT_NO_THROW(check_result_targets({name}));
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST(ResultFileSet, EarlierFilesAreReplacedAndNoneKeptAside) {
    const fs::path dir = hv_test::scratch_dir();
    write_file(dir / "r.txt", "old result");
    write_file(dir / "r.txt.pred.txt", "old pred");
    result_file_set set;
    fill_three(set, dir);
    set.place();
    EXPECT_EQ(contents(dir),
              (std::vector<std::string>{"r.txt.h2.txt=new h2", "r.txt.pred.txt=new pred", "r.txt=new result"}));
}

}  // namespace

namespace {

TEST(ResultFileSet, APipeOrALinkToAFolderUnderAResultNameIsRefusedBeforeAnythingIsWritten) {
    struct refusal {
        const char* what;
        void (*make)(const fs::path& target);
        const char* message;  // before and after the name
    };
    const refusal cases[] = {
        {"a named pipe", [](const fs::path& t) { ASSERT_EQ(mkfifo(t.c_str(), 0600), 0); },
         "Can not create the result file \"%\"!"},
        {"a link to a folder",
         [](const fs::path& t) {
             fs::create_directory(t.parent_path() / "sub");
             fs::create_directory_symlink("sub", t);
         },
         "The result file \"%\" is a folder!"},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = hv_test::scratch_dir(std::to_string(&c - cases));
        write_file(dir / "r.txt", "old result");
        c.make(dir / "r.txt.h2.txt");
        const std::string expected = [&] {
            std::string m = c.message;
            return m.replace(m.find('%'), 1, (dir / "r.txt.h2.txt").string());
        }();
        const std::vector<std::string> before = hv_test::temporary_files(dir);
        try {
            check_result_targets(result_file_names((dir / "r.txt").string(), false));
            ADD_FAILURE() << "no failure reported by the check";
        } catch (const std::string& message) {
            EXPECT_EQ(message, expected);
        }
        result_file_set set;
        fill_three(set, dir);
        try {
            set.place();
            ADD_FAILURE() << "no failure reported";
        } catch (const std::string& message) {
            EXPECT_EQ(message, expected);
        }
        EXPECT_EQ(read_file(dir / "r.txt"), "old result");
        EXPECT_FALSE(fs::exists(dir / "r.txt.pred.txt"));
        EXPECT_EQ(hv_test::temporary_files(dir), before);
    }
}

}  // namespace

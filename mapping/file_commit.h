// Files put in place all or none: the one step that decides whether a
// user's earlier files stay, are replaced, or go. The result writer
// (result_writer.h) and the programs beside harrowvine-seed write every file
// of a run through it and only word its failures in their own way.
#pragma once

#include <signal.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

// The step of putting a set of files in place that failed.
enum class commit_step {
    folder,       // the final name is a folder, or a symbolic link to one
    not_a_file,   // the final name is a pipe, a socket or a device
    named_twice,  // two files of the set have the same final name
    create,       // the temporary file cannot be created
    write,        // the temporary file cannot be written or closed
    interrupted,  // an interrupting signal arrived while the files were written
    keep_aside,   // the earlier file under the final name cannot be kept aside
    rename,       // the new file cannot be renamed over its final name
    remove,       // a retired file of an earlier run cannot be removed
};

// Why a set of files could not be put in place: the file (its final name),
// the step, and the system's reason for it (empty where the system gives
// none).
class file_commit_error : public std::runtime_error {
public:
    file_commit_error(std::string file, commit_step step, std::string reason);
    const std::string& file() const { return file_; }
    commit_step step() const { return step_; }
    const std::string& reason() const { return reason_; }

private:
    std::string file_;
    commit_step step_;
    std::string reason_;
};

// Holds back SIGINT, SIGTERM and SIGHUP in the calling thread while it lives;
// a signal held back is delivered (and normally ends the process) when the
// mask is restored. Holds nest when they end in the reverse order.
class held_signals {
public:
    held_signals();
    ~held_signals();
    held_signals(const held_signals&) = delete;
    held_signals& operator=(const held_signals&) = delete;

    // True when one of the held signals arrived meanwhile.
    bool interrupted() const;

private:
    sigset_t held_;
    sigset_t saved_;
};

// The files of one set on their way to their final names.
//
// stage() writes a file at once under a temporary name of its own beside its
// final name (the name with ".partial." and six random characters appended,
// made with mkstemp, with the permissions the umask gives a new file) and
// checks the writing and the closing. From the first stage() until the set is
// committed or discarded the interrupting signals are held (held_signals);
// one that arrived is noticed after each file written and at the commit, and
// then the set is discarded before the signal is let through, so an
// interrupted run leaves no new file.
//
// commit() goes in these steps:
//   1. every final name is checked: a folder (or a link to one), a pipe,
//      socket or device, or a name given twice fails the set before any
//      rename;
//   2. `before_renames`, when given, runs (a companion put in place with the
//      set); when it throws, the set is discarded and the exception passes on;
//   3. the files are renamed over their final names one after the other; an
//      earlier file under a name is kept aside under a temporary name of its
//      own (a hard link, which leaves it in place until the rename, or, where
//      links are not possible, moved aside) until all are in place;
//   4. a retired name (retire()) that holds a regular file loses it in the
//      same step; anything else under it (a folder, a link, a pipe) stays;
//   5. when all are in place the earlier files kept aside are removed.
// A failure in step 3 or 4 puts every earlier file back under its name and
// removes every new one, so the names hold the old files or the new ones.
//
// Every failure throws file_commit_error and discards the set: no temporary file
// is left behind (an earlier file that cannot be put back stays under its
// temporary name rather than be lost).
class file_commit {
public:
    using fill_function = std::function<void(std::ostream&)>;
    // Renames `from` to `to`, true on success with errno telling why not.
    using move_function = std::function<bool(const std::string& from, const std::string& to)>;

    // `move` renames the files of the set (std::rename when not given).
    explicit file_commit(move_function move = {});
    ~file_commit();
    file_commit(const file_commit&) = delete;
    file_commit& operator=(const file_commit&) = delete;

    // Writes the file `target` by `fill` under its temporary name; returns
    // that name. An exception of `fill` discards the set and passes on.
    const std::string& stage(const std::string& target, const fill_function& fill);
    // A name the set no longer writes: a regular file under it goes with the
    // commit. A name the set also stages is not retired.
    void retire(const std::string& target);

    // The number of files staged, and the temporary name of the k-th.
    std::size_t size() const { return files_.size(); }
    const std::string& temporary(std::size_t k) const { return files_.at(k).temp; }

    // Puts the set in place as described above; returns the retired names
    // whose files went.
    std::vector<std::string> commit(const std::function<void()>& before_renames = {});
    // Removes every temporary file and forgets the set.
    void discard();

    // Throws the file_commit_error of step 1 for `target` when it is a folder,
    // a link to one, or no regular file or link.
    static void check_target(const std::string& target);
    // Throws the file_commit_error of the step create when no temporary file can
    // be made beside `target` (one is made and removed again).
    static void check_creatable(const std::string& target);

private:
    struct staged_file {
        std::string target;
        std::string temp;
    };

    [[noreturn]] void fail(const std::string& file, commit_step step, const std::string& reason);

    move_function move_;
    std::vector<staged_file> files_;
    std::vector<std::string> retired_;
    std::optional<held_signals> held_;
};

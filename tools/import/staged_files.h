// The files of one run of a program, put in place all together or not at
// all. Each file is first written under a temporary name of its own beside
// its final name (the name with ".partial." and six random characters
// appended, made with mkstemp, so no file of that kind is taken over and two
// runs never share one). commit() checks every final name before it renames
// the first file; when a rename fails after others were done, the files that
// were there before are put back. A file of an earlier run that this run
// does not write again can be named to be removed in the same step.
// harrowvine-import and harrowvine-merge write their files through it.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace staged {

// Why a file of the set could not be put in place: the file's name and the
// reason ("the name is taken by a folder", "the file can not be
// created: Permission denied").
class file_error : public std::runtime_error {
public:
    file_error(std::string file, std::string reason)
        : std::runtime_error(file + ": " + reason), file_(std::move(file)), reason_(std::move(reason)) {}
    const std::string& file() const { return file_; }
    const std::string& reason() const { return reason_; }

private:
    std::string file_;
    std::string reason_;
};

class file_set {
public:
    file_set() = default;
    file_set(const file_set&) = delete;
    file_set& operator=(const file_set&) = delete;
    // Removes the temporary files of a set that was not committed.
    ~file_set();

    // Writes `text` into a new temporary file beside `target`; returns its
    // name. Throws file_error naming `target` when that file cannot be
    // created or written (none is left behind then).
    const std::string& add(const std::string& target, const std::string& text);

    // `target`, when it is a file (not a folder or anything else), is removed
    // by commit() together with the files put in place.
    void remove_with_commit(const std::string& target);

    // The temporary name of the k-th file added.
    const std::string& temporary(std::size_t k) const { return files_.at(k).temp; }

    // Puts every file added in place and removes the files named by
    // remove_with_commit; returns the names of those that were there and are
    // gone. Throws file_error, with every final name as it was before, when a
    // final name is a folder or no regular file, or when a file cannot be put
    // in place.
    std::vector<std::string> commit();

private:
    struct entry {
        std::string target;
        std::string temp;
    };
    std::vector<entry> files_;
    std::vector<std::string> stale_;
    bool committed_ = false;
};

}  // namespace staged

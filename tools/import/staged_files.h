// The files of one run of a program, put in place all together or not at
// all, through the writer of harrowvine-seed's result files (file_commit.h in
// mapping/, which says how): each file is first written under a temporary
// name of its own beside its final name (the name with ".partial." and six
// random characters appended); commit() checks every final name before it
// renames the first file; when a rename fails after others were done, the
// files that were there before are put back. A file of an earlier run that
// this run does not write again can be named to be removed in the same step.
// Interrupting signals are held from the first file added until the commit
// (or the end of the set), and an interrupted run leaves no new file.
// harrowvine-import, -merge, -tables and -plot write their files through it;
// this class words the failures for them.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "mapping/file_commit.h"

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
    file_set();
    // Removes the temporary files of a set that was not committed.
    virtual ~file_set() = default;
    file_set(const file_set&) = delete;
    file_set& operator=(const file_set&) = delete;

    // Writes `text` into a new temporary file beside `target`; returns its
    // name. Throws file_error naming `target` when that file cannot be
    // created or written; the set is then given up (no temporary file of it
    // is left behind).
    const std::string& add(const std::string& target, const std::string& text);

    // `target`, when it is a regular file (not a folder, a link or anything
    // else), is removed by commit() together with the files put in place.
    void remove_with_commit(const std::string& target);

    // The temporary name of the k-th file added.
    const std::string& temporary(std::size_t k) const { return files_.temporary(k); }

    // Puts every file added in place and removes the files named by
    // remove_with_commit; returns the names of those that were there and are
    // gone. Throws file_error, with every final name as it was before, when a
    // final name is a folder or no regular file, or when a file cannot be put
    // in place.
    std::vector<std::string> commit();

protected:
    // Renames `from` to `to` (std::rename); true on success, errno telling
    // why not. Every rename of the set goes through it.
    virtual bool move(const std::string& from, const std::string& to);

private:
    file_commit files_;
};

}  // namespace staged

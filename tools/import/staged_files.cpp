/*
 * Stages the output files of one run through file_commit and turns its failures into messages for
 * the user. add() hands the text to stage(), commit() puts the files in place, and both catch
 * file_commit_error and throw file_error with the file name and a reason built from the failed
 * step. Renames come back through move(), so a derived class can intercept them.
 */
#include "tools/import/staged_files.h"

#include <cstdio>
#include <ostream>

namespace staged {

namespace {

// The reason of a failure as the programs report it.
std::string reason_of(const file_commit_error& e) {
    // Empty when the error carries no reason of its own, so that no message ends in a bare colon.
    const std::string why = e.reason().empty() ? std::string() : ": " + e.reason();
    switch (e.step()) {
        case commit_step::folder:
            return "the name is taken by a folder";
        case commit_step::not_a_file:
            return "the name is taken by something other than a regular file";
        case commit_step::named_twice:
            return "the file is named twice in one run";
        case commit_step::create:
            return "the file can not be created" + why;
        case commit_step::write:
            return "the file can not be written" + why;
        case commit_step::interrupted:
            return "the run was interrupted";
        case commit_step::keep_aside:
            return "the file there can not be kept while it is replaced" + why;
        case commit_step::rename:
            return "the file can not be put in place" + why;
        case commit_step::remove:
            return "the file of an earlier run can not be removed" + why;
    }
    return e.reason();
}

}  // namespace

// The callback holds this and calls the virtual move(), so an override takes effect; a copied set
// would leave it pointing at the old object.
file_set::file_set() : files_([this](const std::string& from, const std::string& to) { return move(from, to); }) {}

bool file_set::move(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

const std::string& file_set::add(const std::string& target, const std::string& text) {
    try {
        return files_.stage(target, [&text](std::ostream& os) { os << text; });
    } catch (const file_commit_error& e) {
        throw file_error(e.file(), reason_of(e));
    }
}

void file_set::remove_with_commit(const std::string& target) { files_.retire(target); }

std::vector<std::string> file_set::commit() {
    try {
        return files_.commit();
    } catch (const file_commit_error& e) {
        throw file_error(e.file(), reason_of(e));
    }
}

}  // namespace staged

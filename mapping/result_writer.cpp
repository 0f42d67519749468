#include "mapping/result_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "mapping/file_commit.h"
#include "mapping/mcim.h"
#include "mapping/prediction_writer.h"
#include "mapping/result_record.h"

namespace {

std::string write_failure(const std::string& name) { return "Can not write the result file \"" + name + "\"!"; }

std::string create_failure(const std::string& name) { return "Can not create the result file \"" + name + "\"!"; }

std::string folder_failure(const std::string& name) { return "The result file \"" + name + "\" is a folder!"; }

// The message of a result file that cannot be put in place.
std::string failure(const file_commit_error& e) {
    switch (e.step()) {
        case commit_step::folder:
            return folder_failure(e.file());
        case commit_step::not_a_file:
        case commit_step::create:
            return create_failure(e.file());
        default:
            return write_failure(e.file());
    }
}

}  // namespace

std::string heritability_file_name(const std::string& result_name) { return result_name + ".h2.txt"; }

std::string prediction_file_name(const std::string& result_name) { return result_name + ".pred.txt"; }

namespace {

// The record folder of a result (result_record.h): written into a temporary
// folder of its own beside the result file, then put in place in one rename.
class record_folder {
public:
    record_folder(std::string name, std::vector<record_file> files)
        : name_(std::move(name)), files_(std::move(files)) {}
    record_folder(const record_folder&) = delete;
    record_folder& operator=(const record_folder&) = delete;
    ~record_folder() {
        remove_folder(temp_);
        remove_folder(old_);
    }

    // Writes every table into the temporary folder; false on failure.
    bool write() {
        temp_ = name_ + ".partial.XXXXXX";
        if (mkdtemp(&temp_[0]) == nullptr) {
            temp_.clear();
            return false;
        }
        const mode_t mask = umask(0);
        umask(mask);
        if (chmod(temp_.c_str(), 0777 & ~mask) != 0) return false;
        for (const record_file& f : files_) {
            std::ofstream os(temp_ + "/" + f.name, std::ios::binary | std::ios::trunc);
            os << f.text;
            os.close();
            if (!os) return false;
        }
        return true;
    }
    // Puts the written folder under its name in one step: a folder of an
    // earlier run under that name changes places with it (rename with
    // RENAME_EXCHANGE, so runs that write the same result at once each put a
    // whole record in place) and is removed afterwards, or put back by undo.
    // A file of another kind under the name is left alone and fails the
    // write. False on failure, nothing changed.
    bool place() {
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::error_code ec;
            const auto there = std::filesystem::symlink_status(name_, ec);
            if (std::filesystem::exists(there) && !std::filesystem::is_directory(there)) return false;
            if (std::filesystem::exists(there)) {
                if (renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, name_.c_str(), RENAME_EXCHANGE) == 0) {
                    old_ = temp_;  // the earlier record, now under the temporary name
                    temp_.clear();
                    placed_ = true;
                    return true;
                }
                if (errno != ENOENT) return false;
            } else {
                if (renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, name_.c_str(), RENAME_NOREPLACE) == 0) {
                    temp_.clear();
                    placed_ = true;
                    return true;
                }
                if (errno != EEXIST) return false;
            }
            // Another run placed or took away its record meanwhile: look again.
        }
        return false;
    }
    // Takes a placed folder back and puts the earlier one in its place.
    void undo() {
        if (!placed_) return;
        if (!old_.empty() && renameat2(AT_FDCWD, old_.c_str(), AT_FDCWD, name_.c_str(), RENAME_EXCHANGE) == 0) {
            remove_folder(old_);  // now the new record
        } else {
            std::string placed = name_;
            remove_folder(placed);
        }
        placed_ = false;
    }

private:
    static void remove_folder(std::string& path) {
        if (path.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
        path.clear();
    }

    std::string name_;
    std::vector<record_file> files_;
    std::string temp_, old_;
    bool placed_ = false;
};

}  // namespace

void check_result_folder(const std::string& result_name) {
    try {
        file_commit::check_creatable(result_name);
    } catch (const file_commit_error& e) {
        throw failure(e);
    }
}

void check_result_targets(const std::vector<std::string>& names) {
    try {
        for (const std::string& name : names) file_commit::check_target(name);
        for (const std::string& name : names) file_commit::check_creatable(name);
    } catch (const file_commit_error& e) {
        throw failure(e);
    }
}

void result_file_set::add(const std::string& name, fill_function fill) { _files.push_back({name, std::move(fill)}); }

void result_file_set::add_text(const std::string& name, std::string text) {
    add(name, [text = std::move(text)](std::ostream& os) { os << text; });
}

void result_file_set::retire(const std::string& name) { _retired.push_back(name); }

std::vector<std::string> result_file_set::names() const {
    std::vector<std::string> out;
    for (const entry& f : _files) out.push_back(f.name);
    return out;
}

bool result_file_set::move(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

void result_file_set::place(std::ostream* notes, const std::function<void()>& before_renames) {
    std::vector<std::string> removed;
    try {
        // Every target is checked before anything is written.
        for (const entry& f : _files) file_commit::check_target(f.name);
        // Held until the notes are out as well.
        const held_signals held;
        file_commit files([this](const std::string& from, const std::string& to) { return move(from, to); });
        for (const entry& f : _files) files.stage(f.name, f.fill);
        for (const std::string& name : _retired) files.retire(name);
        removed = files.commit(before_renames);
    } catch (const file_commit_error& e) {
        throw failure(e);
    }
    if (notes == nullptr) return;
    for (const std::string& name : removed)
        *notes << "NOTE: removed \"" << name << "\" of an earlier run, which this run does not write\n";
}

std::vector<std::string> result_file_names(const std::string& result_name, bool predict) {
    std::vector<std::string> names{result_name, heritability_file_name(result_name)};
    if (predict) names.push_back(prediction_file_name(result_name));
    return names;
}

void write_results(const MCIM& mapping, const std::string& result_name, int decimals, int width, bool show_plot,
                   bool show_selection, std::ostream* notes) {
    // The predictions are computed before any file is opened (and before
    // the signals are held), so a failure there leaves no file behind.
    const mapping_options& opts = mapping.get_options();
    const bool predict = opts.superior_genotype_prediction;
    result_file_set files;
    files.add(result_name, [&](std::ostream& os) { mapping.output(os, decimals, width, show_selection, show_plot); });
    files.add(heritability_file_name(result_name), [&](std::ostream& os) { mapping.output_heritability(os); });
    if (predict) {
        std::ostringstream text;
        write_predictions(mapping, opts, text);
        files.add_text(prediction_file_name(result_name), text.str());
    } else {
        files.retire(prediction_file_name(result_name));
    }
    // The record of the run (result_record.h) in its folder: written once the
    // files are, and put in place just before them; taken back when they
    // cannot be placed, so the folder holds the old record and files or the
    // new ones.
    const std::string record_name = record_folder_name(result_name);
    std::vector<record_file> tables = result_record(mapping);
    // An interruption is let through only once the record is put back or
    // its temporary folder is gone, with the files.
    const held_signals held;
    record_folder record(record_name, std::move(tables));
    try {
        files.place(notes, [&] {
            if (!record.write() || !record.place()) throw write_failure(record_name);
        });
    } catch (...) {
        record.undo();
        throw;
    }
}

void write_text_file(const std::string& name, const std::string& text) {
    try {
        file_commit file;
        file.stage(name, [&](std::ostream& os) { os << text; });
        file.commit();
    } catch (const file_commit_error&) {
        throw "Can not write the file \"" + name + "\"!";
    }
}

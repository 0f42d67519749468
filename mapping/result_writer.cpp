#include "mapping/result_writer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "mapping/mcim.h"
#include "mapping/prediction_writer.h"
#include "mapping/result_record.h"

namespace {

std::string write_failure(const std::string& name) { return "Can not write the result file \"" + name + "\"!"; }

std::string create_failure(const std::string& name) { return "Can not create the result file \"" + name + "\"!"; }

std::string folder_failure(const std::string& name) { return "The result file \"" + name + "\" is a folder!"; }

bool is_folder(const std::string& name) {
    std::error_code ec;
    return std::filesystem::is_directory(name, ec);
}

enum class write_status { done, not_created, not_written };

// Creates a temporary file of its own in the folder of `name` (the name with
// ".partial." and six random characters appended), with the permissions a
// new file gets, and returns its name; empty when it cannot be created.
std::string create_temporary(const std::string& name) {
    std::string temp = name + ".partial.XXXXXX";
    const int fd = mkstemp(&temp[0]);
    if (fd < 0) return std::string();
    // mkstemp makes the file readable by its owner only; the result file is
    // made like any other file, as the umask allows.
    const mode_t mask = umask(0);
    umask(mask);
    const int changed = fchmod(fd, 0666 & ~mask);
    close(fd);
    if (changed != 0) {
        std::remove(temp.c_str());
        return std::string();
    }
    return temp;
}

// Writes `temp` (made by create_temporary) with `fill` and reports whether the
// stream stayed good through writing and closing (a full disk shows at the
// final flush).
template <typename Fill>
write_status write_checked(const std::string& temp, Fill fill) {
    if (temp.empty()) return write_status::not_created;
    std::ofstream os(temp, std::ios::out | std::ios::trunc);
    if (!os) return write_status::not_created;
    fill(os);
    os.close();
    return os.fail() ? write_status::not_written : write_status::done;
}

std::string failure(write_status status, const std::string& name) {
    return status == write_status::not_created ? create_failure(name) : write_failure(name);
}

void remove_temporary(const std::string& temp) {
    if (!temp.empty()) std::remove(temp.c_str());
}

// Keeps the file (or link) `name` aside under a temporary name of its own and
// returns that name, empty when it cannot. A hard link leaves `name` in place
// until the new file is renamed over it; where links are not possible the
// file is moved aside with `move`.
template <typename Move>
std::string keep_aside(const std::string& name, Move move) {
    const std::string aside = create_temporary(name);
    if (aside.empty()) return aside;
    std::remove(aside.c_str());
    if (link(name.c_str(), aside.c_str()) == 0 || move(name, aside)) return aside;
    return std::string();
}

}  // namespace

std::string heritability_file_name(const std::string& result_name) { return result_name + ".h2.txt"; }

std::string prediction_file_name(const std::string& result_name) { return result_name + ".pred.txt"; }

namespace {

// Holds back the interrupting signals while the files are written and renamed,
// so that an interruption leaves either all complete files or no file at all.
class interrupt_guard {
public:
    interrupt_guard() {
        sigemptyset(&held_);
        sigaddset(&held_, SIGINT);
        sigaddset(&held_, SIGTERM);
        sigaddset(&held_, SIGHUP);
        sigprocmask(SIG_BLOCK, &held_, &saved_);
    }
    ~interrupt_guard() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
    interrupt_guard(const interrupt_guard&) = delete;
    interrupt_guard& operator=(const interrupt_guard&) = delete;

    // True when one of the held signals arrived meanwhile; it is delivered,
    // and normally ends the process, when the guard is released.
    bool interrupted() const {
        sigset_t pending;
        sigemptyset(&pending);
        if (sigpending(&pending) != 0) return false;
        return sigismember(&pending, SIGINT) == 1 || sigismember(&pending, SIGTERM) == 1 ||
               sigismember(&pending, SIGHUP) == 1;
    }

private:
    sigset_t held_;
    sigset_t saved_;
};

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
            const std::string path = temp_ + "/" + f.name;
            const write_status status = write_checked(path, [&](std::ostream& os) { os << f.text; });
            if (status != write_status::done) return false;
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
    const std::string temp = create_temporary(result_name);
    if (temp.empty()) throw create_failure(result_name);
    remove_temporary(temp);
}

void check_result_targets(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        if (is_folder(name)) throw folder_failure(name);
    }
    for (const std::string& name : names) check_result_folder(name);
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

namespace {

// A file of the set on its way: its temporary file, and the earlier file
// under its name kept aside while the set is put in place.
struct staged_file {
    std::string name;
    std::string temp;      // the new text; empty once renamed, and for a retired name
    std::string backup;    // the earlier file; empty when there was none
    bool placed = false;   // the new file is under the name
    bool removed = false;  // a retired name, its earlier file gone
};

bool exists_as_entry(const std::string& name) {
    struct stat st {};
    return lstat(name.c_str(), &st) == 0;
}

}  // namespace

void result_file_set::place(std::ostream* notes, const std::function<void()>& before_renames) {
    // 1. Every target is checked before anything is written.
    for (const entry& f : _files) {
        if (is_folder(f.name)) throw folder_failure(f.name);
    }

    const interrupt_guard guard;
    std::vector<staged_file> staged;
    for (const entry& f : _files) staged.push_back({f.name, create_temporary(f.name), "", false, false});
    // Removes the temporary files from `first` on.
    const auto remove_from = [&staged](std::size_t first) {
        for (std::size_t i = first; i < staged.size(); ++i) {
            remove_temporary(staged[i].temp);
            staged[i].temp.clear();
        }
    };

    // 2. The new texts under their temporary names.
    for (std::size_t i = 0; i < staged.size(); ++i) {
        const write_status status = write_checked(staged[i].temp, _files[i].fill);
        if (status != write_status::done) {
            remove_from(0);
            throw failure(status, staged[i].name);
        }
    }
    if (guard.interrupted()) {
        // Interrupted while writing: leave nothing behind; the held signal
        // ends the run when the guard is released.
        remove_from(0);
        throw write_failure(staged.front().name);
    }
    if (before_renames) {
        try {
            before_renames();
        } catch (...) {
            remove_from(0);
            throw;
        }
    }

    // 3. The renames; an earlier file is kept aside until all are in place.
    for (const std::string& name : _retired) {
        if (exists_as_entry(name) && !is_folder(name)) staged.push_back({name, "", "", false, false});
    }
    const auto mover = [this](const std::string& from, const std::string& to) { return move(from, to); };
    // Puts every earlier file back and removes the new ones.
    const auto put_back = [&] {
        for (auto s = staged.rbegin(); s != staged.rend(); ++s) {
            if (!s->backup.empty()) {
                // A backup by hard link of a name still in place is only removed.
                if (s->placed || s->removed || !exists_as_entry(s->name))
                    move(s->backup, s->name);
                else
                    remove_temporary(s->backup);
            } else if (s->placed) {
                std::remove(s->name.c_str());
            }
        }
        remove_from(0);
    };
    for (staged_file& s : staged) {
        if (exists_as_entry(s.name)) {
            s.backup = keep_aside(s.name, mover);
            if (s.backup.empty()) {
                put_back();
                throw write_failure(s.name);
            }
        }
        if (s.temp.empty()) {
            // A retired name: its earlier file goes.
            if (exists_as_entry(s.name) && std::remove(s.name.c_str()) != 0) {
                put_back();
                throw write_failure(s.name);
            }
            s.removed = true;
            continue;
        }
        if (!move(s.temp, s.name)) {
            put_back();
            throw write_failure(s.name);
        }
        s.temp.clear();
        s.placed = true;
    }

    // 4. All are in place: the earlier files go.
    for (const staged_file& s : staged) {
        remove_temporary(s.backup);
        if (s.removed && notes != nullptr)
            *notes << "NOTE: removed \"" << s.name << "\" of an earlier run, which this run does not write\n";
    }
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
    record_folder record(record_name, result_record(mapping));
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
    const std::string temp = create_temporary(name);
    const write_status status = write_checked(temp, [&](std::ostream& os) { os << text; });
    if (status != write_status::done || std::rename(temp.c_str(), name.c_str()) != 0) {
        remove_temporary(temp);
        throw "Can not write the file \"" + name + "\"!";
    }
}

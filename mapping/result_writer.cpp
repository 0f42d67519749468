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

void write_results(const MCIM& mapping, const std::string& result_name, int decimals, int width, bool show_plot,
                   bool show_selection) {
    // The predictions are computed before any file is opened (and before
    // the signals are held), so a failure there leaves no file behind.
    const mapping_options& opts = mapping.get_options();
    const bool predict = opts.superior_genotype_prediction;
    std::string prediction;
    if (predict) {
        std::ostringstream text;
        write_predictions(mapping, opts, text);
        prediction = text.str();
    }

    const interrupt_guard guard;
    // The record of the run, made before any file is opened; declared after
    // the guard, so that its temporary folder is removed before a held
    // signal is delivered.
    record_folder record(record_folder_name(result_name), result_record(mapping));
    struct output_file {
        std::string name, temp;
        std::function<void(std::ostream&)> fill;
    };
    std::vector<output_file> files;
    const auto add = [&files](const std::string& name, std::function<void(std::ostream&)> fill) {
        files.push_back({name, create_temporary(name), std::move(fill)});
    };
    add(result_name, [&](std::ostream& os) { mapping.output(os, decimals, width, show_selection, show_plot); });
    add(heritability_file_name(result_name), [&](std::ostream& os) { mapping.output_heritability(os); });
    if (predict) add(prediction_file_name(result_name), [&](std::ostream& os) { os << prediction; });
    // Removes the temporary files from `first` on.
    const auto remove_from = [&files](std::size_t first) {
        for (std::size_t i = first; i < files.size(); ++i) remove_temporary(files[i].temp);
    };

    for (std::size_t i = 0; i < files.size(); ++i) {
        const write_status status = write_checked(files[i].temp, files[i].fill);
        if (status != write_status::done) {
            remove_from(0);
            throw failure(status, files[i].name);
        }
    }
    if (!record.write()) {
        remove_from(0);
        throw write_failure(record_folder_name(result_name));
    }
    if (guard.interrupted()) {
        // Interrupted while writing: leave nothing behind; the held signal
        // ends the run when the guard is released.
        remove_from(0);
        throw write_failure(result_name);
    }
    if (!record.place()) {
        remove_from(0);
        throw write_failure(record_folder_name(result_name));
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (std::rename(files[i].temp.c_str(), files[i].name.c_str()) != 0) {
            remove_from(i);
            record.undo();
            throw write_failure(files[i].name);
        }
    }
    // Without the prediction, a prediction file of an earlier run under this
    // name would no longer go with the result file.
    const std::string old_prediction = prediction_file_name(result_name);
    std::error_code ec;
    if (!predict && std::filesystem::is_regular_file(old_prediction, ec)) std::remove(old_prediction.c_str());
}

void write_text_file(const std::string& name, const std::string& text) {
    const std::string temp = create_temporary(name);
    const write_status status = write_checked(temp, [&](std::ostream& os) { os << text; });
    if (status != write_status::done || std::rename(temp.c_str(), name.c_str()) != 0) {
        remove_temporary(temp);
        throw "Can not write the file \"" + name + "\"!";
    }
}

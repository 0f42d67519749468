#include "mapping/file_commit.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>

file_commit_error::file_commit_error(std::string file, commit_step step, std::string reason)
    : std::runtime_error(reason.empty() ? file : file + ": " + reason),
      file_(std::move(file)),
      step_(step),
      reason_(std::move(reason)) {}

held_signals::held_signals() {
    sigemptyset(&held_);
    sigaddset(&held_, SIGINT);
    sigaddset(&held_, SIGTERM);
    sigaddset(&held_, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &held_, &saved_);
}

held_signals::~held_signals() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

bool held_signals::interrupted() const {
    sigset_t pending;
    sigemptyset(&pending);
    if (sigpending(&pending) != 0) return false;
    return sigismember(&pending, SIGINT) == 1 || sigismember(&pending, SIGTERM) == 1 ||
           sigismember(&pending, SIGHUP) == 1;
}

namespace {

// The system's reason for the last failure; empty when it gave none.
std::string system_reason(int error) { return error == 0 ? std::string() : std::string(std::strerror(error)); }

// A new empty file `name` + ".partial." + six random characters with the
// permissions a new file gets as the umask allows; empty when it cannot be
// made (errno tells why).
std::string create_temporary(const std::string& name) {
    std::string temp = name + ".partial.XXXXXX";
    const int fd = mkstemp(&temp[0]);
    if (fd < 0) return std::string();
    // mkstemp makes the file readable by its owner only.
    const mode_t mask = umask(0);
    umask(mask);
    const int changed = fchmod(fd, 0666 & ~mask);
    const int saved = errno;
    close(fd);
    if (changed != 0) {
        std::remove(temp.c_str());
        errno = saved;
        return std::string();
    }
    return temp;
}

enum class kind { absent, file, folder, other };

// What is under `name` now. A symbolic link counts as a file (a rename over
// it replaces the link, not what it leads to) unless it leads to a folder.
kind what_is(const std::string& name) {
    struct stat st {};
    if (lstat(name.c_str(), &st) != 0) return kind::absent;
    if (S_ISDIR(st.st_mode)) return kind::folder;
    if (S_ISLNK(st.st_mode)) {
        struct stat target {};
        return stat(name.c_str(), &target) == 0 && S_ISDIR(target.st_mode) ? kind::folder : kind::file;
    }
    return S_ISREG(st.st_mode) ? kind::file : kind::other;
}

bool is_regular_file(const std::string& name) {
    struct stat st {};
    return lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The entry a name stands for, by which two spellings of one name compare
// equal: its folder resolved, the last part as it is (a rename replaces a
// link there rather than what it leads to).
std::filesystem::path where(const std::string& name) {
    const std::filesystem::path p(name);
    std::filesystem::path folder = p.parent_path();
    if (folder.empty()) folder = ".";
    std::error_code ec;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(folder, ec);
    return (ec ? folder : resolved) / p.filename();
}

// A name of the set on its way during the commit.
struct placing {
    std::string name;
    std::string temp;      // the new file; empty once renamed, and for a retired name
    std::string backup;    // the earlier file kept aside; empty when there was none
    bool linked = false;   // the backup is a second link: the earlier file is still under `name`
    bool placed = false;   // the new file is under the name
    bool removed = false;  // a retired name whose file went
};

}  // namespace

file_commit::file_commit(move_function move) : move_(std::move(move)) {
    if (!move_)
        move_ = [](const std::string& from, const std::string& to) {
            return std::rename(from.c_str(), to.c_str()) == 0;
        };
}

file_commit::~file_commit() { discard(); }

void file_commit::discard() {
    for (const staged_file& f : files_)
        if (!f.temp.empty()) std::remove(f.temp.c_str());
    files_.clear();
    retired_.clear();
    held_.reset();
}

void file_commit::fail(const std::string& file, commit_step step, const std::string& reason) {
    // The file is copied first: it may name an entry that discard() drops.
    file_commit_error error(file, step, reason);
    discard();
    throw error;
}

void file_commit::check_target(const std::string& target) {
    switch (what_is(target)) {
        case kind::folder:
            throw file_commit_error(target, commit_step::folder, "");
        case kind::other:
            throw file_commit_error(target, commit_step::not_a_file, "");
        case kind::absent:
        case kind::file:
            break;
    }
}

void file_commit::check_creatable(const std::string& target) {
    const std::string temp = create_temporary(target);
    if (temp.empty()) throw file_commit_error(target, commit_step::create, system_reason(errno));
    std::remove(temp.c_str());
}

const std::string& file_commit::stage(const std::string& target, const fill_function& fill) {
    if (!held_) held_.emplace();
    const std::string temp = create_temporary(target);
    if (temp.empty()) fail(target, commit_step::create, system_reason(errno));
    files_.push_back({target, temp});
    std::ofstream os(temp, std::ios::binary | std::ios::trunc);
    if (!os) fail(target, commit_step::create, system_reason(errno));
    try {
        fill(os);
    } catch (...) {
        os.close();
        discard();
        throw;
    }
    // A full disk shows at the final flush.
    os.close();
    if (os.fail()) fail(target, commit_step::write, "");
    if (held_->interrupted()) fail(target, commit_step::interrupted, "");
    return files_.back().temp;
}

void file_commit::retire(const std::string& target) { retired_.push_back(target); }

std::vector<std::string> file_commit::commit(const std::function<void()>& before_renames) {
    // 1. Every final name is checked before the first rename.
    if (!held_) held_.emplace();
    if (held_->interrupted() && !files_.empty()) fail(files_.front().target, commit_step::interrupted, "");
    std::vector<std::filesystem::path> seen;
    for (const staged_file& f : files_) {
        try {
            check_target(f.target);
        } catch (const file_commit_error& e) {
            fail(e.file(), e.step(), e.reason());
        }
        const std::filesystem::path p = where(f.target);
        for (const std::filesystem::path& q : seen)
            if (q == p) fail(f.target, commit_step::named_twice, "");
        seen.push_back(p);
    }

    // 2. The companion placed with the set.
    if (before_renames) {
        try {
            before_renames();
        } catch (...) {
            discard();
            throw;
        }
    }

    // 3. and 4. The renames and removals, each kept aside until all are done.
    std::vector<placing> steps;
    for (const staged_file& f : files_) steps.push_back({f.target, f.temp, "", false, false, false});
    for (const std::string& name : retired_) {
        bool written = false;
        for (const std::filesystem::path& q : seen) written = written || q == where(name);
        if (!written && is_regular_file(name)) steps.push_back({name, "", "", false, false, false});
    }
    // Puts every earlier file back and removes the new ones, newest first.
    const auto put_back = [&] {
        for (auto s = steps.rbegin(); s != steps.rend(); ++s) {
            if (!s->backup.empty()) {
                if (s->placed || s->removed || !s->linked)
                    move_(s->backup, s->name);  // on failure the earlier file stays under the backup name
                else
                    std::remove(s->backup.c_str());  // a second link of a file still in place
            } else if (s->placed) {
                std::remove(s->name.c_str());
            }
        }
    };
    const auto fail_step = [&](const std::string& name, commit_step step) {
        const std::string reason = system_reason(errno);
        put_back();
        fail(name, step, reason);
    };
    for (placing& s : steps) {
        if (what_is(s.name) == kind::file) {
            s.backup = create_temporary(s.name);
            if (s.backup.empty()) fail_step(s.name, commit_step::keep_aside);
            std::remove(s.backup.c_str());
            errno = 0;
            s.linked = link(s.name.c_str(), s.backup.c_str()) == 0;
            if (!s.linked) {
                errno = 0;
                if (!move_(s.name, s.backup)) {
                    s.backup.clear();
                    fail_step(s.name, commit_step::keep_aside);
                }
            }
        }
        if (s.temp.empty()) {
            // A retired name: its earlier file goes.
            if (s.linked && std::remove(s.name.c_str()) != 0) fail_step(s.name, commit_step::remove);
            s.removed = true;
            continue;
        }
        errno = 0;
        if (!move_(s.temp, s.name)) fail_step(s.name, commit_step::rename);
        s.placed = true;
        for (staged_file& f : files_)
            if (f.temp == s.temp) f.temp.clear();
    }

    // 5. All are in place: the earlier files go.
    std::vector<std::string> removed;
    for (const placing& s : steps) {
        if (!s.backup.empty()) std::remove(s.backup.c_str());
        if (s.removed) removed.push_back(s.name);
    }
    discard();
    return removed;
}

#include "tools/import/staged_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace staged {

namespace {

std::string system_reason() { return std::strerror(errno); }

// A new empty file `name` + `suffix` + six random characters, with the
// permissions a new file gets as the umask allows; empty when it cannot be
// made (errno tells why).
std::string new_file_beside(const std::string& name, const char* suffix) {
    std::string path = name + suffix + "XXXXXX";
    const int fd = mkstemp(&path[0]);
    if (fd < 0) return std::string();
    const mode_t mask = umask(0);
    umask(mask);
    const int changed = fchmod(fd, 0666 & ~mask);
    const int saved = errno;
    close(fd);
    if (changed != 0) {
        std::remove(path.c_str());
        errno = saved;
        return std::string();
    }
    return path;
}

enum class kind { absent, file, folder, other };

// What is under `name` now. A symbolic link counts as a file: a rename over
// it replaces the link, not what it points to.
kind what_is(const std::string& name) {
    struct stat st {};
    if (lstat(name.c_str(), &st) != 0) return kind::absent;
    if (S_ISDIR(st.st_mode)) return kind::folder;
    if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) return kind::file;
    return kind::other;
}

// One step of a commit that can be taken back.
struct step {
    std::string target;
    std::string earlier;  // the file that was under `target`, kept here; empty when there was none
    bool placed = false;  // a new file is under `target`
};

// Keeps the file under `target` under a new name beside it (a second link
// when the file system makes one, else the file moved) and returns that
// name. The file stays under `target` when linked.
std::string keep_earlier(const std::string& target, bool& still_there) {
    std::string kept = new_file_beside(target, ".earlier.");
    if (kept.empty())
        throw file_error(target, "the file there can not be kept while it is replaced: " + system_reason());
    std::remove(kept.c_str());
    still_there = link(target.c_str(), kept.c_str()) == 0;
    if (!still_there && std::rename(target.c_str(), kept.c_str()) != 0)
        throw file_error(target, "the file there can not be kept while it is replaced: " + system_reason());
    return kept;
}

// Puts the files that were there back, newest step first.
void take_back(std::vector<step>& steps) {
    for (auto s = steps.rbegin(); s != steps.rend(); ++s) {
        if (!s->earlier.empty())
            std::rename(s->earlier.c_str(), s->target.c_str());
        else if (s->placed)
            std::remove(s->target.c_str());
    }
}

}  // namespace

file_set::~file_set() {
    if (committed_) return;
    for (const entry& e : files_) std::remove(e.temp.c_str());
}

const std::string& file_set::add(const std::string& target, const std::string& text) {
    const std::string temp = new_file_beside(target, ".partial.");
    if (temp.empty()) throw file_error(target, "the file can not be created: " + system_reason());
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::remove(temp.c_str());
        throw file_error(target, "the file can not be written");
    }
    files_.push_back({target, temp});
    return files_.back().temp;
}

void file_set::remove_with_commit(const std::string& target) { stale_.push_back(target); }

std::vector<std::string> file_set::commit() {
    namespace fs = std::filesystem;
    // Every final name is checked before the first rename.
    std::vector<fs::path> seen;
    for (const entry& e : files_) {
        const kind k = what_is(e.target);
        if (k == kind::folder) throw file_error(e.target, "the name is taken by a folder");
        if (k == kind::other) throw file_error(e.target, "the name is taken by something other than a regular file");
        std::error_code ec;
        const fs::path where = fs::weakly_canonical(e.target, ec);
        for (const fs::path& p : seen)
            if (!ec && p == where) throw file_error(e.target, "the file is named twice in one run");
        seen.push_back(where);
    }
    std::vector<step> steps;
    std::vector<std::string> removed;
    try {
        for (const entry& e : files_) {
            steps.push_back({e.target, "", false});
            bool still_there = false;
            if (what_is(e.target) == kind::file) steps.back().earlier = keep_earlier(e.target, still_there);
            if (std::rename(e.temp.c_str(), e.target.c_str()) != 0)
                throw file_error(e.target, "the file can not be put in place: " + system_reason());
            steps.back().placed = true;
        }
        for (const std::string& target : stale_) {
            if (what_is(target) != kind::file) continue;
            bool still_there = false;
            steps.push_back({target, keep_earlier(target, still_there), false});
            if (still_there && std::remove(target.c_str()) != 0)
                throw file_error(target, "the file of an earlier run can not be removed: " + system_reason());
            removed.push_back(target);
        }
    } catch (const file_error&) {
        take_back(steps);
        throw;
    }
    committed_ = true;
    for (const step& s : steps)
        if (!s.earlier.empty()) std::remove(s.earlier.c_str());
    return removed;
}

}  // namespace staged

// Helpers shared by the fuzz entry functions: a per-process scratch directory
// for input files, the distinction between a user-facing failure message and
// a broken promise of the code, and small checks on the results.
//
// Header-only, so that the fuzz targets and the regression test (which do not
// share a library) compile the same code.
#pragma once

#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace hv_fuzz {

// A broken promise of the code under test, found by an entry function: a
// result that violates an invariant, or a failure message that is empty.
// Entry functions let it escape, so a fuzz target aborts on it (libFuzzer then
// saves the input) and a test sees an exception.
struct violation : std::logic_error {
    using std::logic_error::logic_error;
};

inline void expect(bool ok, const std::string& what) {
    if (!ok) throw violation(what);
}

inline bool finite(double v) { return std::isfinite(v); }

// The bytes of a fuzz input as text.
inline std::string as_text(const std::uint8_t* bytes, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(bytes), size);
}

// A directory under /tmp that belongs to this process alone, named
// /tmp/hv-fuzz-PID-XXXXXX so that a script that started the process can find
// it; removed when the process exits normally.
class scratch_directory {
public:
    scratch_directory() {
        std::string pattern = "/tmp/hv-fuzz-" + std::to_string(static_cast<long>(getpid())) + "-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a scratch directory in /tmp");
        path_ = pattern;
    }
    ~scratch_directory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    scratch_directory(const scratch_directory&) = delete;
    scratch_directory& operator=(const scratch_directory&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

inline const std::string& scratch_dir() {
    static scratch_directory dir;
    return dir.path();
}

// Writes `text` to the file `name` of the scratch directory (replacing it) and
// returns the file's path.
inline std::string write_scratch_file(const char* name, const std::string& text) {
    const std::string path = scratch_dir() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) throw std::runtime_error("cannot write the scratch file " + path);
    return path;
}

// Runs `body`. Returns true when it completes and false when it throws one of
// the two kinds of message the program's driver reports to the user (a
// const char* or a std::string); such a message must not be empty. Anything
// else thrown passes through: the driver would not catch it either.
template <class Body>
bool completes(Body&& body) {
    try {
        body();
        return true;
    } catch (const char* message) {
        expect(message != nullptr && message[0] != '\0', "empty const char* failure message");
    } catch (const std::string& message) {
        expect(!message.empty(), "empty std::string failure message");
    }
    return false;
}

// Lower-cased copy of ASCII text.
inline std::string lower_ascii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// True when the text holds "nan" or "inf" in any letter case, the way a
// non-finite number is written by a text stream.
inline bool has_non_finite_text(const std::string& text) {
    const std::string low = lower_ascii(text);
    return low.find("nan") != std::string::npos || low.find("inf") != std::string::npos;
}

}  // namespace hv_fuzz

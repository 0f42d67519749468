// Running a built program (or any command) from a test: in a folder, with a
// text on standard input, both output streams and the exit status kept.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/support/scratch.h"

namespace hv_test {

// What one run gave: exit status 0..255 (124 when the time ran out, -1 when
// the command did not end normally) and its standard output and error.
struct program_result {
    int status = -1;
    std::string out, err;
};

// Runs the shell command line `command` (a program and its arguments, quoted
// by the caller) in `dir` (created when missing), with `input` on standard
// input, stopped after `timeout_seconds`. `environment` goes in front of it
// all: assignments (`OMP_NUM_THREADS=2`), `env -u NAME`, or a command and
// `&&` (`umask 022 &&`). The streams go through files beside `dir`
// (DIR.stdin, DIR.stdout, DIR.stderr), so that the folder holds only what
// the command wrote. Redirections at the end of `command` win over these
// (`0<&-` closes standard input, `2>&1` joins the streams).
inline program_result run_program(const fs::path& dir, const std::string& command, const std::string& input = "",
                                  int timeout_seconds = 300, const std::string& environment = "") {
    fs::create_directories(dir);
    const fs::path folder = dir.filename().empty() ? dir.parent_path() : dir;
    const std::string base = (folder.parent_path() / folder.filename()).string();
    write_file(base + ".stdin", input);
    const std::string line = "cd '" + folder.string() + "' && " + environment + " <'" + base + ".stdin' >'" + base +
                             ".stdout' 2>'" + base + ".stderr' timeout " + std::to_string(timeout_seconds) + " " +
                             command;
    const int wait_status = std::system(line.c_str());
    program_result r;
    if (wait_status != -1 && WIFEXITED(wait_status)) r.status = WEXITSTATUS(wait_status);
    r.out = read_file(base + ".stdout");
    r.err = read_file(base + ".stderr");
    return r;
}

// Whether `name` is a command on the PATH.
inline bool have_program(const std::string& name) {
    return std::system(("command -v '" + name + "' >/dev/null 2>&1").c_str()) == 0;
}

// `path` in single quotes for a shell command line (paths of the build and
// source trees hold no quote).
inline std::string quoted(const std::string& path) { return "'" + path + "'"; }

}  // namespace hv_test

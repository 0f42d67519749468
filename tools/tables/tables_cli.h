// The command line of harrowvine-tables:
//   harrowvine-tables [--data DATA] [--settings CONF] MAP RESULT [OUTDIR]
//   harrowvine-tables --help | --version
// Reads the map file, a result file of harrowvine-seed and its companion
// RESULT.h2.txt (when there is one) and writes tab-separated tables into
// OUTDIR (default: the current directory); see tables.h.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace TablesCli {

// Exit statuses: a usage error, and a file that cannot be read or written
// or does not fit (-1, seen by the shell as 255).
constexpr int usage_status = 2;
constexpr int failure_status = -1;

extern const char* const usage_line;
extern const char* const help_text;

// Runs the program on the arguments after the program name. Writes the names
// of the files written (or the help or version text) to `out`, messages to
// `err` as "harrowvine-tables: MESSAGE". Returns 0, usage_status or
// failure_status.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace TablesCli

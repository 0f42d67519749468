// The command line of harrowvine-plot:
//   harrowvine-plot MAP RESULT [OUTDIR]
//   harrowvine-plot --help | --version
// Reads the map file and a result file of harrowvine-seed and writes, per
// trait, standalone SVG files into OUTDIR (default: the current directory):
//   traitN_NAME_profile.svg    F profile of the genome scan with the QTLs
//   traitN_NAME_selection.svg  F values of the marker intervals (cofactors)
//   traitN_NAME_pairs.svg      F values of interval pairs (epistasis runs)
//   traitN_NAME_epistasis.svg  heat map of the 2D scan with the pairs
// each when the result file holds the block it draws.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace PlotCli {

// Exit statuses: a usage error, and a file that cannot be read or written
// or does not fit (-1, seen by the shell as 255).
constexpr int usage_status = 2;
constexpr int failure_status = -1;

// The usage line and the --help text.
extern const char* const usage_line;
extern const char* const help_text;

// The command line, read.
struct options {
    std::string map, result, out_dir = ".";
    std::string format = "svg";
    int dpi = 300;
    bool titles = true;
    bool overlay = false;
    bool lod = false;                       // the profile in LOD (from the record)
    bool levels = false;                    // the 10 % and 1 % levels in the profile (from the record)
    std::string chromosomes, traits, data;  // the lists as given; empty: all, no data file
};

// A wrong command line: the message for standard error.
struct usage_fault {
    std::string message;
};

// Reads the arguments after the program name; throws usage_fault.
options parse_options(const std::vector<std::string>& args);

// Runs the program on the arguments after the program name. Writes the names
// of the files written (or the help or version text) to `out`, messages to
// `err` as "harrowvine-plot: MESSAGE". Returns 0, usage_status or
// failure_status.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The file-name part made from a trait: "trait" N "_" NAME, with every
// character of NAME other than letters, digits, '.', '-' and '_' replaced by
// '_'.
std::string file_stem(int number, const std::string& name);

}  // namespace PlotCli

// The console dialogue of the program: settings, banner, the three file names,
// the analysis step and the exit prompt, with the program's only handler of
// thrown messages.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "driver/trait_selection.h"

// The three names typed at the prompts.
struct file_names {
    std::string map_file;
    std::string data_file;
    std::string result_file;
};

// Writes the banner: two lines of 74 asterisks around the program name, two
// credit lines, an empty line and the settings hint.
void print_banner(std::ostream& out);

// Shows each of the three prompts (flushed, no line end) and reads one
// whitespace-delimited word after it, of any length. A word that cannot be
// read (end of input, closed input) leaves that name empty.
file_names ask_file_names(std::istream& in, std::ostream& out);

// Runs the whole dialogue on `in` and `out`: load_settings, banner, names,
// run_analysis, then "Press any key to exit!" and one character read from
// `in` after the rest of the third name's line (end of input counts as the
// key press). Unknown settings keys are reported on standard error, and the
// run record is written beside the result file (analysis.h). A thrown const char* or
// std::string is written to `out` unchanged with a line end. Returns 0 when
// the run completed, -1 when a message was reported.
int run_program(std::istream& in, std::ostream& out);

// The argument form: the three names, the settings file (empty for
// harrowvine.conf of the current folder, written with the defaults when
// missing) and the traits to analyse (empty for all).
struct script_request {
    std::string map_file;
    std::string data_file;
    std::string result_file;
    std::string settings_file;
    std::vector<trait_item> traits;
    bool calibrated = false;  // --calibrated: _calibrated_tests 1 for this run
};

// Runs the analysis of the argument form: settings, banner and the progress
// messages on `out` as in the dialogue, but no prompts and no wait for a key.
// A thrown message is written to `out` in its place and, after
// "harrowvine-seed: ", to `err`. Returns 0 or -1 as run_program does.
int run_script(const script_request& script, std::ostream& out, std::ostream& err);

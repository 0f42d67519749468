// The console dialogue of the program: settings, banner, the three file names,
// the analysis step and the exit prompt, with the program's only handler of
// thrown messages.
#pragma once

#include <istream>
#include <ostream>
#include <string>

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
// `in` (end of input counts as the key press). A thrown const char* or
// std::string is written to `out` unchanged with a line end. Returns 0 when
// the run completed, -1 when a message was reported.
int run_program(std::istream& in, std::ostream& out);

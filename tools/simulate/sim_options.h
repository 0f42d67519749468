// The command line of harrowvine-simulate.
#pragma once

#include "tools/simulate/sim_model.h"

namespace hv_sim {

// The text of --help.
extern const char* const help_text;

// The usage line written to standard error after a wrong option or value.
extern const char* const usage_line;

// Options from the command line; `help` is set when --help is given (the rest
// is then not read). Throws a std::string for an unknown option or a bad value.
Options parse_options(int argc, char** argv, bool& help);

}  // namespace hv_sim

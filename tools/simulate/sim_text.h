// Number formatting and option parsing helpers of the simulator.
#pragma once

#include <string>
#include <vector>

namespace hv_sim {

// Fixed notation with `decimals` decimals; a value that rounds to zero has no sign.
std::string format_fixed(double x, int decimals);

// Fixed notation with up to 4 decimals and no trailing zeros (10, 14.2857).
std::string format_short(double x);

// x rounded to 4 decimals.
double round4(double x);

// An integer of at most 9 digits; throws "invalid integer ..." naming `what`.
long parse_int(const std::string& text, const std::string& what);

// A finite number; throws "invalid number ..." naming `what`.
double parse_double(const std::string& text, const std::string& what);

// The parts of text between separators (a trailing separator gives an empty last part).
std::vector<std::string> split(const std::string& text, char sep);

// Numbers separated by sep.
std::vector<double> parse_list(const std::string& text, char sep, const std::string& what);

}  // namespace hv_sim

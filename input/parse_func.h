// Conversions of file tokens into numbers, in the forgiving style of the
// input files: a token is read as far as it looks like a number, and a token
// that does not start with one reads as 0.
#pragma once

#include <string>

namespace ParseFunc {

// The leading integer of `token`: an optional sign followed by decimal digits
// ("12abc" -> 12, "-3" -> -3, "abc" -> 0). The value saturates at
// +/-(2^62) instead of overflowing, so any result outside the int range
// marks a number too large for an int.
long long leading_int(const std::string& token);

// True when `v` is a count in 1..INT_MAX (lower bound `min_value`).
bool valid_count(long long v, long long min_value);

// The leading decimal number of `token`: an optional sign, digits with an
// optional decimal point, and an optional exponent ("2.5cM" -> 2.5,
// "1e2" -> 100, ".5" -> 0.5). Text without a leading number reads as 0;
// hexadecimal forms, "inf" and "nan" are not numbers here ("0x1A" -> 0).
// A magnitude too large for a double gives +/-infinity.
double leading_double(const std::string& token);

// True when `token` starts with a decimal number of the form above (so
// leading_double reads it, rather than giving 0 for text): "12cM" and ".5" do,
// "nan", "inf", "NA" and "-" do not.
bool starts_with_number(const std::string& token);

// True when the whole of `token` is a decimal number of the form above
// (nothing before or after it: "12abc", "1e", "nan" and "inf" are not);
// its value, as leading_double gives it, goes to `value`.
bool whole_double(const std::string& token, double& value);

}  // namespace ParseFunc

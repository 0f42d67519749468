// Small byte-string helpers shared by the settings, map and data readers.
// No locale handling: every function works on plain bytes.
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace StrFunc {

// Separators of every file line: blank, comma, tab, semicolon, newline.
inline constexpr const char* file_separators = " ,\t;\n";
// Separators of a cross label (mother x father).
inline constexpr const char* cross_separators = "xX-";

// Replaces the content of `tokens` with the tokens of `line` and returns their
// number. A token character is a printable ASCII byte (32..126), tab or newline
// that is not in `separators`; every other byte ends a token. An empty line
// returns 0 and leaves `tokens` untouched.
int tokenize(const std::string& line, const std::string& separators, std::vector<std::string>& tokens);

// Upper-cases the bytes a..z in place and returns the same string.
std::string& to_upper(std::string& s);

// True when the upper-cased copies of a and b are equal.
bool equal_nocase(const std::string& a, const std::string& b);

// Reads whitespace-delimited words from the current position until the first
// file token of a word equals `keyword` (case-insensitively). A word that is a
// lone "#" skips the rest of its line. Returns true with the stream just past
// the word, or false at the end of the stream.
bool find_keyword(std::istream& in, const std::string& keyword);

// The part of `token` before its first '='; empty when there is none.
std::string before_eq(const std::string& token);

// The part of `token` after its last '='; empty when there is none.
std::string after_eq(const std::string& token);

// `text` as a message shows it: every control byte (below 32, and 127) other
// than newline and tab written as \0 (NUL) or \xHH, so that no byte of the
// input cuts or garbles the message; a text longer than `limit` bytes is cut
// there and followed by "... (N bytes)", so a huge cell does not flood the
// console.
std::string shown(const std::string& text, std::size_t limit = std::string::npos);

// The longest input text a message echoes whole (shown's limit for cells and names).
constexpr std::size_t echo_limit = 80;

}  // namespace StrFunc

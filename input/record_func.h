// Record-level reading shared by the map and data readers: keyword values
// taken from the rest of a line, ';'-terminated records, and an allocation-free
// split of a record into token views.
#pragma once

#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace RecordFunc {

// Reads the rest of the current line (optionally upper-cased) and splits it
// with the file separators into `tokens`; returns the token count. When the
// count is 0 the list is left as it was.
int rest_of_line(std::istream& in, std::vector<std::string>& tokens, bool upper = false);

// Reads the next record, the text up to the next ';' (or to the end of the
// stream). Returns false when nothing is left to read.
bool next_record(std::istream& in, std::string& record);

// Splits `record` exactly as StrFunc::tokenize does with the file separators
// " ,\t;\n", but into views of `record` (valid while it lives and is
// unchanged). Replaces the content of `tokens`; returns the token count.
int split(const std::string& record, std::vector<std::string_view>& tokens);

// The same search as StrFunc::find_keyword (whitespace-delimited words, the
// first file token of each compared case-insensitively, a lone "#" skipping
// the rest of its line), reading the stream buffer directly so that long
// blocks of genotype words are passed over quickly. Returns true with the
// stream just past the word, or false (eof and fail set) at the end.
bool find_keyword(std::istream& in, const std::string& keyword);

}  // namespace RecordFunc

// Line-by-line access to a text file for the result-file reader: the current
// line, its number, its white-space separated tokens, number conversion, and
// messages that name the file and the line.
#pragma once

#include <istream>
#include <string>
#include <vector>

class line_cursor {
public:
    // Reads every line of `in` (a final line without a line end counts; a
    // carriage return before the line end is dropped). `file_name` is used in
    // messages only.
    line_cursor(std::istream& in, std::string file_name);

    bool at_end() const { return index_ >= lines_.size(); }
    // The current line; at the end, the empty string.
    const std::string& text() const;
    // Number of the current line, from 1 (one past the last line at the end).
    int number() const { return static_cast<int>(index_) + 1; }
    void advance() { ++index_; }
    // Skips lines that hold only white space.
    void skip_blank_lines();

    // The tokens of the current line, split at blanks and tabs.
    std::vector<std::string> tokens() const;
    // The tokens of the current line after its first `skip` tokens, with a
    // trailing ";" (a token of its own, or glued to the last value) removed.
    // Throws when the line does not end with ";" and `need_semicolon` is set.
    std::vector<std::string> list(std::size_t skip, bool need_semicolon, const char* what) const;

    // Converts a whole token to a number. "nan" and "inf" forms are accepted
    // (a degenerate statistic); anything else that is not entirely a decimal
    // number throws a message naming `what`.
    double number_of(const std::string& token, const char* what) const;
    // Converts a whole token to an int; throws naming `what` otherwise.
    int integer_of(const std::string& token, const char* what) const;
    std::vector<double> numbers_of(const std::vector<std::string>& tokens, const char* what) const;
    std::vector<int> integers_of(const std::vector<std::string>& tokens, const char* what) const;

    // Throws the std::string "The result file "NAME", line N: MESSAGE" (at
    // the end of the file: "..., at the end of the file: MESSAGE").
    [[noreturn]] void fail(const std::string& message) const;

    const std::string& file_name() const { return file_name_; }

private:
    std::vector<std::string> lines_;
    std::size_t index_ = 0;
    std::string file_name_;
};

/*
 * Reads a whole text stream into memory and hands out its current line as text, tokens or numbers.
 * The parsing methods are const and leave the position alone; moving on is a separate step. Errors
 * all go through fail, which adds the file name and the place.
 */
#include "tools/plot/line_cursor.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

line_cursor::line_cursor(std::istream& in, std::string file_name) : file_name_(std::move(file_name)) {
    std::string line;
    while (std::getline(in, line)) {
        // Files with Windows line ends would otherwise keep a carriage return at the end of each
        // line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines_.push_back(line);
    }
}

const std::string& line_cursor::text() const {
    // Static, because the function returns a reference that must outlive the call.
    static const std::string empty;
    return at_end() ? empty : lines_[index_];
}

void line_cursor::skip_blank_lines() {
    while (!at_end() && tokens().empty()) advance();
}

std::vector<std::string> line_cursor::tokens() const {
    std::vector<std::string> out;
    const std::string& s = text();
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && is_blank(s[i])) ++i;
        std::size_t j = i;
        while (j < s.size() && !is_blank(s[j])) ++j;
        if (j > i) out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

std::vector<std::string> line_cursor::list(std::size_t skip, bool need_semicolon, const char* what) const {
    std::vector<std::string> t = tokens();
    if (t.size() < skip) fail(std::string("the line of ") + what + " is incomplete");
    t.erase(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(skip));
    bool closed = false;
    // The semicolon may stand alone or be attached to the last value. With skip 1, "row 1.5 2;"
    // gives "1.5" and "2". It is removed even when need_semicolon is false.
    if (!t.empty() && t.back() == ";") {
        t.pop_back();
        closed = true;
    } else if (!t.empty() && t.back().size() > 1 && t.back().back() == ';') {
        t.back().pop_back();
        closed = true;
    }
    if (need_semicolon && !closed)
        fail(std::string("the line of ") + what + " does not end with \";\" (is the file cut short?)");
    return t;
}

double line_cursor::number_of(const std::string& token, const char* what) const {
    const char* begin = token.c_str();
    char* end = nullptr;
    const double v = std::strtod(begin, &end);
    // The end pointer must reach the end of the token, so "1.5x" is refused. What strtod itself
    // accepts, such as "inf" or "nan", passes.
    if (token.empty() || end != begin + token.size()) fail("\"" + token + "\" is not a number (" + what + ")");
    return v;
}

int line_cursor::integer_of(const std::string& token, const char* what) const {
    const char* begin = token.c_str();
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old value would look
    // like an error. The INT limits matter where long is wider than int.
    errno = 0;
    const long v = std::strtol(begin, &end, 10);
    if (token.empty() || end != begin + token.size() || errno != 0 || v < INT_MIN || v > INT_MAX)
        fail("\"" + token + "\" is not a whole number (" + what + ")");
    return static_cast<int>(v);
}

std::vector<double> line_cursor::numbers_of(const std::vector<std::string>& tokens, const char* what) const {
    std::vector<double> out;
    out.reserve(tokens.size());
    for (const std::string& t : tokens) out.push_back(number_of(t, what));
    return out;
}

std::vector<int> line_cursor::integers_of(const std::vector<std::string>& tokens, const char* what) const {
    std::vector<int> out;
    out.reserve(tokens.size());
    for (const std::string& t : tokens) out.push_back(integer_of(t, what));
    return out;
}

// Never returns, and callers rely on that. It throws a std::string, so a handler for
// std::exception does not catch it.
void line_cursor::fail(const std::string& message) const {
    if (at_end()) throw "The result file \"" + file_name_ + "\", at the end of the file: " + message;
    throw "The result file \"" + file_name_ + "\", line " + std::to_string(number()) + ": " + message;
}

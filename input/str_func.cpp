/*
 * Splits text into tokens, changes and compares its case, finds a keyword in a stream and prepares
 * input text for messages. The keyword search builds on the rest: a word taken from the stream
 * goes through tokenize, and its first token is upper-cased before the comparison. Nothing is kept
 * between calls; results go to the caller's strings, list and stream position.
 */
#include "input/str_func.h"

#include <limits>

namespace StrFunc {

int tokenize(const std::string& line, const std::string& separators, std::vector<std::string>& tokens) {
    // A line of separators alone gets past this return and clears the list, yet also gives 0, so
    // callers must go by the count.
    if (line.empty()) return 0;
    tokens.clear();

    // Token alphabet: printable ASCII plus tab and newline, minus the separators.
    bool in_set[256] = {};
    for (int c = 32; c <= 126; ++c) in_set[c] = true;
    in_set[static_cast<unsigned char>('\t')] = true;
    in_set[static_cast<unsigned char>('\n')] = true;
    for (unsigned char c : separators) in_set[c] = false;

    std::string current;
    bool in_token = false;
    // The unsigned type keeps bytes above 127 from becoming negative indexes into in_set.
    for (unsigned char c : line) {
        if (in_set[c]) {
            current.push_back(static_cast<char>(c));
            in_token = true;
        } else if (in_token) {
            tokens.push_back(current);
            current.clear();
            in_token = false;
        }
    }
    // A token that runs to the end of the line has no separator to close it: in "a,b" the "b" is
    // added here.
    if (in_token) tokens.push_back(current);
    return static_cast<int>(tokens.size());
}

std::string& to_upper(std::string& s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

bool equal_nocase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    std::string ua = a, ub = b;
    return to_upper(ua) == to_upper(ub);
}

bool find_keyword(std::istream& in, const std::string& keyword) {
    std::string key = keyword;
    to_upper(key);
    std::string word;
    std::vector<std::string> tokens;
    while (in >> word) {
        // A word such as ",;" has no token, and tokens[0] would not exist.
        if (tokenize(word, file_separators, tokens) == 0) continue;
        std::string first = tokens[0];
        to_upper(first);
        if (first == "#") {
            // The extraction leaves the newline after "#" unread, so a "#" that ends its line
            // skips nothing of the next one.
            in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
            continue;
        }
        if (first == key) return true;
    }
    return false;
}

std::string before_eq(const std::string& token) {
    const auto p = token.find('=');
    return p == std::string::npos ? std::string() : token.substr(0, p);
}

std::string after_eq(const std::string& token) {
    const auto p = token.rfind('=');
    return p == std::string::npos ? std::string() : token.substr(p + 1);
}

std::string shown(const std::string& text, std::size_t limit) {
    static const char hex[] = "0123456789ABCDEF";
    const std::size_t kept = text.size() > limit ? limit : text.size();
    std::string out;
    out.reserve(kept + 16);
    for (std::size_t i = 0; i < kept; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == 0) {
            out += "\\0";
        } else if ((c < 32 && c != '\n' && c != '\t') || c == 127) {
            out += "\\x";
            // The two halves of the byte index the digits: 27 is 1 * 16 + 11 and gives \x1B.
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    if (kept < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

}  // namespace StrFunc

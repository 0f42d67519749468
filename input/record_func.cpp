#include "input/record_func.h"

#include "input/str_func.h"

namespace RecordFunc {

int rest_of_line(std::istream& in, std::vector<std::string>& tokens, bool upper) {
    std::string line;
    std::getline(in, line);
    if (upper) StrFunc::to_upper(line);
    return StrFunc::tokenize(line, StrFunc::file_separators, tokens);
}

bool next_record(std::istream& in, std::string& record) { return static_cast<bool>(std::getline(in, record, ';')); }

namespace {
// A token byte under the file separators: printable ASCII other than blank,
// ',' and ';' (tab and newline are separators too; every other byte ends a
// token).
constexpr bool token_byte(unsigned char c) { return c >= 33 && c <= 126 && c != ',' && c != ';'; }
}  // namespace

int split(const std::string& record, std::vector<std::string_view>& tokens) {
    tokens.clear();
    const char* const base = record.data();
    const std::size_t n = record.size();
    std::size_t i = 0;
    while (i < n) {
        while (i < n && !token_byte(static_cast<unsigned char>(base[i]))) ++i;
        if (i == n) break;
        const std::size_t start = i;
        while (i < n && token_byte(static_cast<unsigned char>(base[i]))) ++i;
        tokens.emplace_back(base + start, i - start);
    }
    return static_cast<int>(tokens.size());
}

namespace {
// White space as formatted input of the classic locale sees it.
constexpr bool space_byte(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

bool find_keyword(std::istream& in, const std::string& keyword) {
    std::string key = keyword;
    StrFunc::to_upper(key);
    std::streambuf* sb = in.rdbuf();
    constexpr int eof = std::char_traits<char>::eof();
    while (true) {
        int c = sb->sgetc();
        while (c != eof && space_byte(c)) c = sb->snextc();
        if (c == eof) {
            in.setstate(std::ios::eofbit | std::ios::failbit);
            return false;
        }
        // The word's first token, compared (upper-cased) with the keyword as
        // it is read: its length, and whether it still equals the keyword's
        // beginning.
        std::size_t length = 0;
        bool prefix = true;
        bool hash = false;
        enum { before, inside, after } state = before;
        for (; c != eof && !space_byte(c); c = sb->snextc()) {
            const bool tok = token_byte(static_cast<unsigned char>(c));
            if (tok && state != after) {
                const char u = upper(static_cast<char>(c));
                prefix = prefix && length < key.size() && key[length] == u;
                hash = length == 0 && u == '#';
                ++length;
                state = inside;
            } else if (!tok && state == inside) {
                state = after;
            }
        }
        if (length == 0) continue;
        if (hash && length == 1) {
            while (c != eof && c != '\n') c = sb->snextc();
            if (c != eof) sb->sbumpc();
            continue;
        }
        if (prefix && length == key.size()) return true;
    }
}

}  // namespace RecordFunc

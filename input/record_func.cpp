#include "input/record_func.h"

#include "input/str_func.h"

namespace RecordFunc {

int rest_of_line(std::istream& in, std::vector<std::string>& tokens, bool upper) {
    std::string line;
    std::getline(in, line);
    if (upper) StrFunc::to_upper(line);
    return StrFunc::tokenize(line, StrFunc::file_separators, tokens);
}

bool next_record(std::istream& in, std::string& record) {
    return static_cast<bool>(std::getline(in, record, ';'));
}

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

}  // namespace RecordFunc

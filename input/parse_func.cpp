#include "input/parse_func.h"

#include <charconv>
#include <climits>
#include <cstdlib>

namespace ParseFunc {

namespace {
bool is_digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

long long leading_int(const std::string& token) {
    constexpr long long cap = 1LL << 62;
    std::size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
        negative = token[i] == '-';
        ++i;
    }
    long long v = 0;
    for (; i < token.size() && is_digit(token[i]); ++i) {
        const int digit = token[i] - '0';
        v = v <= (cap - digit) / 10 ? v * 10 + digit : cap;
    }
    return negative ? -v : v;
}

bool valid_count(long long v, long long min_value) { return v >= min_value && v <= INT_MAX; }

namespace {
// Reads the leading decimal number of `token` into `value` (0 when there is
// none); returns the number of characters it takes.
std::size_t parse_decimal(const std::string& token, double& value) {
    const char* const begin = token.data();
    const char* const end = begin + token.size();
    const char* p = begin;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    value = 0.0;
    // A number starts with a digit, or with a point followed by a digit.
    const bool starts = p != end && (is_digit(*p) || (*p == '.' && p + 1 != end && is_digit(p[1])));
    if (!starts) return 0;

    double v = 0.0;
    const auto res = std::from_chars(p, end, v, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // from_chars leaves v alone when the value over- or underflows; the
        // matched text is a plain decimal, so strtod gives the rounded
        // infinity or the tiny value.
        const std::string matched(p, res.ptr);
        v = std::strtod(matched.c_str(), nullptr);
    }
    value = negative ? -v : v;
    return static_cast<std::size_t>(res.ptr - begin);
}
}  // namespace

double leading_double(const std::string& token) {
    double v = 0.0;
    parse_decimal(token, v);
    return v;
}

bool starts_with_number(const std::string& token) {
    double v = 0.0;
    return parse_decimal(token, v) > 0;
}

bool whole_double(const std::string& token, double& value) {
    return !token.empty() && parse_decimal(token, value) == token.size();
}

}  // namespace ParseFunc

/*
 * Turns numbers into report text and option text into numbers. format_short and parse_list build
 * on format_fixed, split and parse_double, and the parsers throw a std::string that names the
 * option.
 */
#include "tools/simulate/sim_text.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <sstream>

namespace hv_sim {

std::string format_fixed(double x, int decimals) {
    std::ostringstream os;
    os << std::fixed << std::setprecision(decimals) << x;
    std::string s = os.str();
    // A value that rounds to zero is written without a sign.
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
}

std::string format_short(double x) {
    std::string s = format_fixed(x, 4);
    if (s.find('.') != std::string::npos) {
        // 10 passes through "10.0000" and "10." to "10"; the check for a point keeps the zeros of
        // whole numbers.
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.') s.pop_back();
    }
    return s;
}

double round4(double x) { return std::round(x * 1e4) / 1e4; }

long parse_int(const std::string& text, const std::string& what) {
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it, so an old error would look like a new
    // one.
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || v > 999999999L || v < -999999999L)
        throw "invalid integer \"" + text + "\" for " + what;
    return v;
}

double parse_double(const std::string& text, const std::string& what) {
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // isfinite refuses "inf" and "nan" as well as overflow.
    if (text.empty() || *end != '\0' || !std::isfinite(v)) throw "invalid number \"" + text + "\" for " + what;
    return v;
}

std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream is(text);
    while (std::getline(is, part, sep)) parts.push_back(part);
    // getline yields nothing after a final separator: "a,b," needs this third, empty part. Empty
    // text gives no parts.
    if (!text.empty() && text.back() == sep) parts.push_back("");
    return parts;
}

std::vector<double> parse_list(const std::string& text, char sep, const std::string& what) {
    std::vector<double> v;
    for (const std::string& p : split(text, sep)) v.push_back(parse_double(p, what));
    return v;
}

}  // namespace hv_sim

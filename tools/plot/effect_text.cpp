/*
 * Turns loci, table rows and numbers into short texts, with fixed() as the shared number format.
 */
#include "tools/plot/effect_text.h"

#include <cstdio>
#include <cstdlib>

namespace EffectText {

std::string fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string s = buf;
    // -0.04 with one decimal prints as "-0.0", which reads back as zero and loses its sign; "-0.1"
    // keeps it.
    if (s[0] == '-' && std::strtod(s.c_str(), nullptr) == 0) s.erase(0, 1);
    return s;
}

std::string locus(const locus_head& h) {
    std::string s = h.label + " (" + h.flanks + ") at " + fixed(h.position, 1) + " cM";
    if (h.has_range) s += ", support interval " + fixed(h.lower, 1) + "-" + fixed(h.upper, 1) + " cM";
    return s;
}

std::string cells(const effect_table& table, const effect_row& row) {
    std::string s;
    if (table.titles.size() != row.cells.size()) {
        for (const std::string& c : row.cells) s += (s.empty() ? "" : " ") + c;
        return s;
    }
    for (std::size_t i = 0; i < row.cells.size(); ++i) {
        const std::string& t = table.titles[i];
        // These titles qualify the effect before them and stay on its line; other titles start a
        // new one.
        const bool continues = t == "SE" || t == "P-Value";
        if (i > 0) s += continues ? ", " : "\n";
        s += t + " " + row.cells[i];
    }
    return s;
}

}  // namespace EffectText

/*
 * Reads the title line of an effect table once into a layout, then cuts rows into named effects
 * with it. The constructor matches titles to effects, counts the cells each effect takes and works
 * out the common order; values() walks a row by those counts and arranges the result by that
 * order. A title or row that does not fit ends in a thrown message with file name and line.
 */
#include "tools/tables/effect_cells.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The index of a name is its place in the common order and goes into the rank, so reordering this
// list reorders the output.
const char* const kinds[] = {"Am", "Ae", "Dm", "De", "AmAm", "AeAe", "AmAe", "AeAm"};
constexpr int kind_count = 8;

// The single-locus writer's titles of Am, Ae, Dm and De.
std::string common_name(const std::string& title) {
    if (title == "A_m") return "Am";
    if (title == "A_Em") return "Ae";
    if (title == "D_m") return "Dm";
    if (title == "D_Em") return "De";
    return title;
}

int kind_index(const std::string& name) {
    for (int k = 0; k < kind_count; ++k)
        if (name == kinds[k]) return k;
    return -1;
}

bool all_digits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// strtod stops at the first character it cannot use, so a cell passes only when nothing is left
// over: "1.5" does, "1.5-2" leaves "-2" and does not.
bool is_number(const std::string& s) {
    if (s.empty()) return false;
    char* end = nullptr;
    std::strtod(s.c_str(), &end);
    return *end == '\0';
}

}  // namespace

void effect_layout::fail(int line, const std::string& message) const {
    throw "The result file \"" + file_name_ + "\", line " + std::to_string(line) + ": " + message;
}

effect_layout::effect_layout(const effect_table& table, bool epistasis_layout, const std::string& file_name, int line)
    : file_name_(file_name) {
    const std::vector<std::string>& t = table.titles;
    std::vector<int> follow;  // cells after the estimate named by the titles
    bool any_environment = false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == "SE" || t[i] == "P-Value") {
            if (groups_.empty()) fail(line, "the title \"" + t[i] + "\" comes before any effect title");
            if (t[i] == "SE") groups_.back().has_se = true;
            // follow and groups_ grow together, so back() of both means the same effect.
            ++follow.back();
            continue;
        }
        group g;
        const std::string name = common_name(t[i]);
        int k = kind_index(name);
        if (k < 0) {
            // An environment form: the effect name, "E" and the environment number.
            for (std::size_t cut = name.size(); cut-- > 1;) {
                // "AmE12" splits at index 2 into the effect "Am" and environment 12.
                if (name[cut] == 'E' && all_digits(name.substr(cut + 1)) && kind_index(name.substr(0, cut)) >= 0) {
                    k = kind_index(name.substr(0, cut));
                    g.environment = std::atoi(name.c_str() + cut + 1);
                    break;
                }
            }
            // Environment 0 is refused too, since 0 marks a main effect in a group.
            if (k < 0 || g.environment < 1) fail(line, "\"" + t[i] + "\" is not the title of an effect");
            any_environment = true;
        }
        g.effect = std::string(kinds[k]) + (g.environment > 0 ? "E" : "");
        // The million puts environment forms after the main effects, whose ranks end at 70000: De
        // is 30000, AmE2 1000002, AeE1 1010001. The effects stay apart as long as environment
        // numbers are below 10000.
        g.rank = (g.environment > 0 ? 1000000 : 0) + k * 10000 + g.environment;
        groups_.push_back(g);
        follow.push_back(0);
    }
    for (std::size_t i = 0; i < groups_.size(); ++i) {
        group& g = groups_[i];
        // The epistasis writer with environments writes a standard error
        // after every main-effect estimate but no "SE" title over it.
        if (epistasis_layout && any_environment && g.environment == 0 && !g.has_se) {
            g.has_se = true;
            // Only the p-value title was counted so far; the untitled cell has to enter the count
            // for the check and cells_ below.
            ++follow[i];
        }
        if (follow[i] != (g.has_se ? 2 : 1))
            fail(line, "the effect \"" + g.effect +
                           "\" is not followed by the titles of its standard error "
                           "and p-value");
        cells_ += 1 + static_cast<std::size_t>(follow[i]);
    }
    for (std::size_t i = 0; i < groups_.size(); ++i) order_.push_back(i);
    std::stable_sort(order_.begin(), order_.end(),
                     [this](std::size_t a, std::size_t b) { return groups_[a].rank < groups_[b].rank; });
    // Equal ranks are neighbours after the sort, so comparing each with the one before finds a
    // repeated effect.
    for (std::size_t i = 1; i < order_.size(); ++i)
        if (groups_[order_[i]].rank == groups_[order_[i - 1]].rank)
            fail(line, "the effect \"" + groups_[order_[i]].effect + "\" has two sets of titles");
}

std::vector<effect_value> effect_layout::values(const effect_row& row) const {
    // This has to come first: the reads by at++ below rely on the row having exactly cells_ cells.
    if (row.cells.size() != cells_)
        fail(row.line, "the row has " + std::to_string(row.cells.size()) +
                           " value cells where the titles of "
                           "its table call for " +
                           std::to_string(cells_) + " (numbers too wide for their cells run together)");
    for (const std::string& c : row.cells)
        if (!is_number(c)) fail(row.line, "\"" + c + "\" is not a number");
    std::vector<effect_value> in_file;
    std::size_t at = 0;
    for (const group& g : groups_) {
        effect_value v;
        v.effect = g.effect;
        v.environment = g.environment;
        v.estimate = row.cells[at++];
        v.se = g.has_se ? row.cells[at++] : "NA";
        v.p = row.cells[at++];
        in_file.push_back(v);
    }
    std::vector<effect_value> out;
    for (std::size_t i : order_) out.push_back(in_file[i]);
    return out;
}

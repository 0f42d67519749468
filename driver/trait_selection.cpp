/*
 * Turns the text of a --traits list into trait indices in two steps. parse_trait_list looks at the
 * text alone and yields number ranges counted from 1, or names. select_traits then matches these
 * items against a loaded population and yields indices counted from 0. Faults of form are thrown
 * by the first step, items that match no trait by the second.
 */
#include "driver/trait_selection.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "driver/near_names.h"
#include "input/data.h"
#include "input/str_func.h"

namespace {

bool all_digits(const std::string& text) {
    // The unsigned char parameter matters: std::isdigit is undefined for the negative values a
    // plain char may hold.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// A number of digits; a number too large for an int is refused (it would
// otherwise be read as another number).
int to_number(const std::string& digits) {
    long long v = 0;
    for (char c : digits) {
        v = v * 10 + (c - '0');
        // Testing after each digit keeps v small enough that the next v * 10 cannot overflow a
        // long long, however many digits follow.
        if (v > INT_MAX) throw "--traits: the trait number \"" + digits + "\" is too large";
    }
    return static_cast<int>(v);
}

// An item of digits and dashes only that is no number and no range ("1-",
// "-1", "1--3"): a range written wrongly, not a name.
bool looks_like_range(const std::string& item) {
    return std::all_of(item.begin(), item.end(), [](unsigned char c) { return std::isdigit(c) != 0 || c == '-'; }) &&
           std::any_of(item.begin(), item.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// The trait named `name`: the one of that exact name, else the first whose
// name differs only in letter case; -1 when there is none.
int find_trait(const data& pop, const std::string& name) {
    const int n = pop.get_trait_num();
    // The exact pass must finish first: with traits "Yield" and "yield", the name "yield" gives 1,
    // not 0.
    for (int t = 0; t < n; ++t)
        if (pop.get_trait_name(t) == name) return t;
    for (int t = 0; t < n; ++t)
        if (StrFunc::equal_nocase(pop.get_trait_name(t), name)) return t;
    return -1;
}

}  // namespace

std::vector<trait_item> parse_trait_list(const std::string& list) {
    std::vector<trait_item> items;
    std::size_t from = 0;
    while (true) {
        const std::size_t comma = list.find(',', from);
        const std::string item = list.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        // This also catches an empty list and a trailing comma, since "1," leaves an empty last
        // item.
        if (item.empty()) throw std::string("--traits: empty item in \"" + list + "\"");
        trait_item parsed;
        // Only the first dash splits: "1--3" leaves "-3", which is not all digits, so it is
        // refused further down, while "plant-height" ends up as a name.
        const std::size_t dash = item.find('-');
        if (all_digits(item)) {
            parsed.first = parsed.last = to_number(item);
        } else if (dash != std::string::npos && all_digits(item.substr(0, dash)) && all_digits(item.substr(dash + 1))) {
            parsed.first = to_number(item.substr(0, dash));
            parsed.last = to_number(item.substr(dash + 1));
            if (parsed.first > parsed.last) throw "--traits: the range \"" + item + "\" runs backwards";
        } else if (looks_like_range(item)) {
            throw "--traits: \"" + item + "\" is no trait number and no range FIRST-LAST";
        } else {
            parsed.name = item;
        }
        // Testing first is enough for a range, as last is not below it here.
        if (parsed.name.empty() && parsed.first < 1) throw "--traits: traits are counted from 1, not \"" + item + "\"";
        items.push_back(parsed);
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return items;
}

std::vector<int> select_traits(const std::vector<trait_item>& items, const data& pop, const std::string& data_file) {
    const int n = pop.get_trait_num();
    // One flag per trait makes overlaps harmless and the result ascending: "3,1-2,2" gives 0, 1,
    // 2.
    std::vector<bool> chosen(static_cast<std::size_t>(n), false);
    for (const trait_item& item : items) {
        if (!item.name.empty()) {
            const int found = find_trait(pop, item.name);
            if (found < 0) {
                std::vector<std::string> names;
                for (int t = 0; t < n; ++t) names.push_back(pop.get_trait_name(t));
                throw "The trait \"" + item.name + "\" of --traits is not in the data file \"" + data_file +
                    "\" (did you mean \"" + closest_name(item.name, names) + "\"?)!";
            }
            chosen[static_cast<std::size_t>(found)] = true;
            continue;
        }
        if (item.last > n) {
            // Names the first number that is missing: with 4 traits, "3-7" reports 5 and "6-7"
            // reports 6.
            throw "The trait " + std::to_string(std::max(item.first, n + 1)) +
                " of --traits is not in the data file \"" + data_file + "\", which has " + std::to_string(n) +
                (n == 1 ? " trait!" : " traits!");
        }
        // parse_trait_list ensures first >= 1 and the check above last <= n, so t - 1 stays within
        // chosen.
        for (int t = item.first; t <= item.last; ++t) chosen[static_cast<std::size_t>(t - 1)] = true;
    }
    std::vector<int> kept;
    for (int t = 0; t < n; ++t)
        if (chosen[static_cast<std::size_t>(t)]) kept.push_back(t);
    return kept;
}

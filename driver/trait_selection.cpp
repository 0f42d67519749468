/*
 * Resolves a trait list in two steps, so that its syntax can be checked without a population.
 * parse_trait_list cuts the text at the commas and sorts each item into number, range or name;
 * select_traits then checks the items against the population and marks the matches in one flag per
 * trait. List numbers start at 1, while the returned indices start at 0.
 */
#include "driver/trait_selection.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "input/data.h"

namespace {

bool all_digits(const std::string& text) {
    // Empty text is no number, so "-5" and "2-" are taken as names. The unsigned char parameter
    // matters because isdigit is undefined for negative values.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// A number of digits; numbers too large for an int count as INT_MAX, which
// no data file reaches.
int to_number(const std::string& digits) {
    long long v = 0;
    for (char c : digits) {
        v = v * 10 + (c - '0');
        // Checked after each digit, so v never grows far enough to overflow, however long the
        // text.
        if (v > INT_MAX) return INT_MAX;
    }
    return static_cast<int>(v);
}

}  // namespace

std::vector<trait_item> parse_trait_list(const std::string& list) {
    std::vector<trait_item> items;
    std::size_t from = 0;
    while (true) {
        const std::size_t comma = list.find(',', from);
        const std::string item = list.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        // Also catches a trailing comma: "1," leaves an empty last item. Blanks are not trimmed,
        // so " 2" is a name.
        if (item.empty()) throw std::string("--traits: empty item in \"" + list + "\"");
        trait_item parsed;
        const std::size_t dash = item.find('-');
        if (all_digits(item)) {
            parsed.first = parsed.last = to_number(item);
        } else if (dash != std::string::npos && all_digits(item.substr(0, dash)) && all_digits(item.substr(dash + 1))) {
            parsed.first = to_number(item.substr(0, dash));
            parsed.last = to_number(item.substr(dash + 1));
            if (parsed.first > parsed.last) throw "--traits: the range \"" + item + "\" runs backwards";
        } else {
            parsed.name = item;
        }
        if (parsed.name.empty() && parsed.first < 1) throw "--traits: traits are counted from 1, not \"" + item + "\"";
        items.push_back(parsed);
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return items;
}

std::vector<int> select_traits(const std::vector<trait_item>& items, const data& pop, const std::string& data_file) {
    const int n = pop.get_trait_num();
    std::vector<bool> chosen(static_cast<std::size_t>(n), false);
    for (const trait_item& item : items) {
        if (!item.name.empty()) {
            int found = -1;
            for (int t = 0; t < n && found < 0; ++t)
                if (pop.get_trait_name(t) == item.name) found = t;
            if (found < 0)
                throw "The trait \"" + item.name + "\" of --traits is not in the data file \"" + data_file + "\"!";
            chosen[static_cast<std::size_t>(found)] = true;
            continue;
        }
        if (item.last > n) {
            // Names the first missing number: with 4 traits, 2-9 reports 5 and 7-9 reports 7.
            throw "The trait " + std::to_string(std::max(item.first, n + 1)) +
                " of --traits is not in the data file \"" + data_file + "\", which has " + std::to_string(n) +
                (n == 1 ? " trait!" : " traits!");
        }
        // The bounds hold because parsing refuses a first number below 1 and the test above a last
        // one beyond n.
        for (int t = item.first; t <= item.last; ++t) chosen[static_cast<std::size_t>(t - 1)] = true;
    }
    std::vector<int> kept;
    for (int t = 0; t < n; ++t)
        if (chosen[static_cast<std::size_t>(t)]) kept.push_back(t);
    return kept;
}

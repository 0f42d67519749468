/*
 * Computes a case-blind edit distance with a single row of the usual table, and scans a list of
 * names for the one with the smallest distance.
 */
#include "driver/near_names.h"

#include <algorithm>
#include <cctype>
#include <limits>

std::size_t edit_distance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            const bool same = std::toupper(static_cast<unsigned char>(a[i - 1])) ==
                              std::toupper(static_cast<unsigned char>(b[j - 1]));
            // Here row[j] still belongs to the shorter prefix of `a`, row[j - 1] is already
            // updated, and `diagonal` holds the old row[j - 1]. "tread" against "thread" gives 1.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string closest_name(const std::string& word, const std::vector<std::string>& names) {
    std::string best;
    std::size_t best_distance = std::numeric_limits<std::size_t>::max();
    for (const std::string& name : names) {
        const std::size_t d = edit_distance(word, name);
        // Strict comparison keeps the earlier of equal names; no distance is too large to win.
        if (d < best_distance) {
            best = name;
            best_distance = d;
        }
    }
    return best;
}

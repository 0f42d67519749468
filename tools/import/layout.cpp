/*
 * Joins the markers of a genotype set to map positions and shapes them into chromosomes that a map
 * file can hold. build_layout takes the placements, from place_by_map or built elsewhere, and
 * groups, sorts, thins and checks them in that order. A placement refers to its marker by index,
 * so each step must be given the same genotype set. Dropped markers are collected by name and
 * logged, while a distance over the limit throws and ends the layout.
 */
#include "tools/import/layout.h"

#include <algorithm>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "tools/import/import_error.h"

namespace hv_import {

namespace {

// Largest distance, and largest first-marker position, of a map file (cM).
constexpr double max_distance = 200;
// Distances below this are written as 0 (the map file has 6 decimals).
constexpr double same_position = 0.5e-6;

std::string cm(double v) {
    std::ostringstream s;
    s.setf(std::ios::fixed);
    s.precision(1);
    s << v;
    return s.str();
}

std::size_t missing_calls(const std::string& calls) {
    return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), code_missing));
}

// One marker per bin: the one with the fewest missing calls.
std::vector<placement> thin(const genotype_set& set, const std::vector<placement>& sorted, double bin,
                            std::vector<std::string>& thinned) {
    // Relies on `sorted` being in ascending position. A bin is measured from its first marker, not
    // from the one kept: with a bin of 0.5, the positions 0, 0.3, 0.6 and 0.9 form the bins {0,
    // 0.3} and {0.6, 0.9}. Kept markers of neighbouring bins, such as 0.3 and 0.6, can therefore
    // lie closer than the bin width.
    std::vector<placement> kept;
    std::size_t i = 0;
    while (i < sorted.size()) {
        std::size_t end = i + 1;
        while (end < sorted.size() && sorted[end].position - sorted[i].position < bin) ++end;
        std::size_t best = i;
        for (std::size_t k = i + 1; k < end; ++k) {
            if (missing_calls(set.calls[sorted[k].marker]) < missing_calls(set.calls[sorted[best].marker])) best = k;
        }
        for (std::size_t k = i; k < end; ++k) {
            if (k != best) thinned.push_back(set.markers[sorted[k].marker]);
        }
        kept.push_back(sorted[best]);
        // `end` is at least i + 1, so the loop moves on even when a marker is alone in its bin.
        i = end;
    }
    return kept;
}

}  // namespace

std::size_t map_layout::markers() const {
    std::size_t n = 0;
    for (const auto& c : chromosomes) n += c.markers.size();
    return n;
}

std::string name_list(const std::vector<std::string>& names) {
    constexpr std::size_t shown = 20;
    std::string s;
    for (std::size_t i = 0; i < names.size() && i < shown; ++i) s += (i ? ", " : "") + names[i];
    // With 23 names, 20 are written and then "and 3 more".
    if (names.size() > shown) s += " and " + std::to_string(names.size() - shown) + " more";
    return s;
}

void report_left_out(std::ostream& log, const std::string& what, const std::vector<std::string>& names) {
    if (names.empty()) return;
    log << what << ": " << names.size() << (names.size() == 1 ? " marker" : " markers")
        << ", left out: " << name_list(names) << '\n';
}

std::vector<placement> place_by_map(const genotype_set& set, const map_table& map, std::ostream& log) {
    std::unordered_map<std::string, std::size_t> index;
    // emplace keeps the first index if a name comes twice.
    for (std::size_t m = 0; m < set.markers.size(); ++m) index.emplace(set.markers[m], m);
    std::vector<placement> placed;
    std::vector<std::string> not_in_set;
    std::unordered_set<std::size_t> found;
    for (const auto& e : map.entries) {
        const auto it = index.find(e.marker);
        if (it == index.end()) {
            not_in_set.push_back(e.marker);
            continue;
        }
        found.insert(it->second);
        // The origin is written now, while the table row is at hand, because build_layout needs it
        // for errors found after sorting.
        placed.push_back({it->second, e.chromosome, e.position,
                          map.file + ", row " + std::to_string(e.row) + ", column " + map.position_column});
    }
    std::vector<std::string> not_in_map;
    // Walking the set instead of the hash index keeps the reported names in the set's own order.
    for (std::size_t m = 0; m < set.markers.size(); ++m) {
        if (!found.count(m)) not_in_map.push_back(set.markers[m]);
    }
    report_left_out(log, set.file + ": not in the map table " + map.file, not_in_map);
    report_left_out(log, map.file + ": not in " + set.file, not_in_set);
    return placed;
}

map_layout build_layout(const genotype_set& set, std::vector<placement> placements, double bin, std::ostream& log) {
    map_layout layout;
    std::unordered_map<std::string, std::size_t> chr_index;
    for (auto& p : placements) {
        // The current size is the index a new chromosome would get; a known name keeps its old
        // one. Placements on 2, 1, 2 give chromosome 2 index 0 and chromosome 1 index 1.
        const auto it = chr_index.emplace(p.chromosome, layout.chromosomes.size());
        if (it.second) layout.chromosomes.push_back({p.chromosome, {}});
        layout.chromosomes[it.first->second].markers.push_back(std::move(p));
    }
    std::vector<std::string> thinned, alone, stacked;
    std::vector<chromosome_layout> kept;
    for (auto& c : layout.chromosomes) {
        std::stable_sort(c.markers.begin(), c.markers.end(),
                         [](const placement& a, const placement& b) { return a.position < b.position; });
        if (bin > 0) c.markers = thin(set, c.markers, bin, thinned);
        // Tested after thinning, so a chromosome whose markers all fall into one bin is dropped
        // here too. Skipping it also skips the distance checks: a lone marker at 500 cM is
        // reported, not refused.
        if (c.markers.size() < 2) {
            for (const auto& p : c.markers) alone.push_back(set.markers[p.marker] + " (chromosome " + c.name + ")");
            continue;
        }
        const placement& first = c.markers.front();
        if (first.position > max_distance) {
            throw import_error(first.origin + ": the first marker of chromosome " + c.name + ", " +
                               set.markers[first.marker] + ", lies at " + cm(first.position) +
                               " cM; a map file takes first positions up to 200 cM");
        }
        for (std::size_t k = 1; k < c.markers.size(); ++k) {
            const double d = c.markers[k].position - c.markers[k - 1].position;
            // Sorting keeps d from being negative. Markers at 10 and 10.0000004 cM are 0.4e-6
            // apart and count as stacked; they are only reported and stay in the layout.
            if (d < same_position) stacked.push_back(set.markers[c.markers[k].marker]);
            if (d > max_distance) {
                throw import_error(c.markers[k].origin + ": the marker " + set.markers[c.markers[k].marker] + " lies " +
                                   cm(d) + " cM from the marker before it on chromosome " + c.name + ", " +
                                   set.markers[c.markers[k - 1].marker] + "; a map file takes distances up to 200 cM");
            }
        }
        kept.push_back(std::move(c));
    }
    std::ostringstream bin_text;
    bin_text << "closer than " << bin << " cM to a marker kept (--bin)";
    report_left_out(log, bin_text.str(), thinned);
    report_left_out(log, "the only marker of its chromosome", alone);
    if (!stacked.empty()) {
        log << stacked.size() << (stacked.size() == 1 ? " marker lies" : " markers lie")
            << " at the position of the marker before it; harrowvine-seed reads such a distance of 0 as 0.1 cM: "
            << name_list(stacked) << '\n';
    }
    layout.chromosomes.swap(kept);
    // Thrown after the reports, so that the log already tells where the markers went.
    if (layout.chromosomes.empty()) throw import_error(no_chromosome_left);
    return layout;
}

}  // namespace hv_import

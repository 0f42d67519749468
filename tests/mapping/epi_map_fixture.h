// Test support for the epistasis mapping classes: the seed experiments with
// additive-by-additive epistatic pairs of epi_population.h, a stand-in
// interaction selector with preset scan pairs, and loci and pairs placed by
// hand (a test puts them in a mapping object with edit_result.h).
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "input/data.h"
#include "input/population_loader.h"
#include "mapping/mcim_i.h"
#include "selection/mk_slct.h"
#include "selection/pair_selector.h"
#include "tests/mapping/epi_population.h"

namespace episim {

// A stand-in for the interaction selector: the interval selection of mk_slct
// (with the columns of `kind`, which the mapping object takes as its own)
// and, as its pair_selector, preset scan pairs and pair cofactors and a count
// of interaction selections.
struct preset_selector : mk_slct, pair_selector {
    explicit preset_selector(const data& pop, columns kind = columns::plain) : mk_slct(pop, kind) {}

    void select_interaction() override { ++*select_calls; }
    void get_scan_pairs(std::vector<std::array<std::vector<int>, 2>>& out) const override { out = pairs; }
    // With preset cofactors for a trait: replaces out with them and returns
    // true (and records the pair); otherwise false.
    bool get_pair_cofactors(int t, int g1, int g2, Mat& out) const override {
        cofactor_calls->push_back({t, g1, g2});
        out.clear();
        if (t >= static_cast<int>(cofactors.size()) || cofactors[t].empty()) return false;
        out = cofactors[t];
        return true;
    }

    std::vector<std::array<std::vector<int>, 2>> pairs;  // per trait
    std::vector<Mat> cofactors;                          // per trait; empty: none
    std::shared_ptr<int> select_calls = std::make_shared<int>(0);
    std::shared_ptr<std::vector<std::array<int, 3>>> cofactor_calls =
        std::make_shared<std::vector<std::array<int, 3>>>();
};

// Every pair of intervals g1 < g2 with g2 - g1 > 1 (a full 2D scan).
inline std::array<std::vector<int>, 2> all_pairs(const std::vector<int>& intervals) {
    std::array<std::vector<int>, 2> out;
    for (std::size_t i = 0; i < intervals.size(); ++i)
        for (std::size_t j = i + 1; j < intervals.size(); ++j)
            if (intervals[j] - intervals[i] > 1) {
                out[0].push_back(intervals[i]);
                out[1].push_back(intervals[j]);
            }
    return out;
}

// Every interval g (global number of its left marker) of a map.
inline std::vector<int> map_intervals(const data& pop) {
    std::vector<int> out;
    for (int g = 1; g <= pop.get_total_marker(); ++g)
        if (!pop.is_last_marker(g)) out.push_back(g);
    return out;
}

// A locus placed by hand: interval g, x cM into it, support interval lo-hi,
// no scan index, no columns.
inline ::locus place(int g, double x, double lo = 0, double hi = 0) { return ::locus{g, x, lo, hi, -1, Mat()}; }

// A pair of two loci placed by hand, without columns.
inline epistatic_pair placed_pair(const ::locus& a, const ::locus& b) {
    epistatic_pair p;
    p.loci = {a, b};
    return p;
}

}  // namespace episim

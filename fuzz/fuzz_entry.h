// Entry functions of the fuzz targets, one per reader and one for a whole
// single-locus analysis. Each takes arbitrary bytes, runs the code on them the
// way the program does, and accepts two outcomes: the run completes and its
// results keep their invariants, or it stops with a non-empty failure message
// (const char* or std::string, what the driver reports). Anything else - a
// sanitizer report, another exception type, a hang, or a hv_fuzz::violation
// thrown here - is a finding.
//
// The fuzz targets (fuzz_*.cpp) call these from LLVMFuzzerTestOneInput; the
// regression test (tests/driver/fuzz_regression_test.cpp) feeds the saved
// inputs of fuzz/regressions/<target>/ through the same functions.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "driver/settings.h"
#include "fuzz/fuzz_support.h"
#include "input/data.h"
#include "input/data_reader.h"
#include "input/genet_func.h"
#include "input/map_reader.h"
#include "input/population_loader.h"
#include "mapping/analysis_variant.h"
#include "mapping/mcim.h"
#include "selection/mk_slct.h"

namespace hv_fuzz {

// ---- settings ----

// The settings text is read into a fresh record. When it reads, the record is
// written as a settings file and read back: every value must still be
// accepted and equal to six significant digits.
inline int fuzz_settings(const std::uint8_t* bytes, std::size_t size) {
    std::istringstream in(as_text(bytes, size));
    settings s;
    if (!completes([&] { read_settings(in, s); })) return 0;

    std::ostringstream file;
    write_settings(file, s);
    std::istringstream again(file.str());
    settings back;
    expect(completes([&] { read_settings(again, back); }), "a written settings file does not read back");
    const auto same = [](double a, double b) { return std::fabs(a - b) <= 1e-5 * std::max(std::fabs(a), 1e-300); };
    expect(same(s._SL_filter_marker, back._SL_filter_marker) && s._grouping_criteria == back._grouping_criteria &&
               same(s._SL_grouping, back._SL_grouping) && same(s._critical_distance, back._critical_distance) &&
               s._critical_marker_number == back._critical_marker_number && s._map_epistasis == back._map_epistasis &&
               s._map_high_order_epistasis == back._map_high_order_epistasis && s._2D_scan == back._2D_scan &&
               same(s._SL_marker, back._SL_marker) && same(s._test_window, back._test_window) &&
               same(s._walk_speed, back._walk_speed) && same(s._filter_window, back._filter_window) &&
               same(s._SL_QTL, back._SL_QTL) && s._permutation_times == back._permutation_times &&
               s._Gibbs_sample_size == back._Gibbs_sample_size &&
               s._superior_genotype_prediction == back._superior_genotype_prediction &&
               same(s._SL_effect, back._SL_effect) && s._show_F_value == back._show_F_value &&
               s._show_all_peaks == back._show_all_peaks && s._max_decimal == back._max_decimal,
           "a written settings file reads back with other values");
    return 0;
}

// ---- map file ----

// Invariants of a map that read_map accepted (and compute_map_length summed).
inline void check_map(const data& pop) {
    expect(pop.chr_num > 0, "no chromosome");
    expect(pop.marker_num.size() == static_cast<std::size_t>(pop.chr_num), "marker counts per chromosome");
    expect(pop.chr_names.size() == static_cast<std::size_t>(pop.chr_num), "chromosome names per chromosome");
    expect(pop.dist.size() == static_cast<std::size_t>(pop.chr_num), "distance lists per chromosome");
    expect(pop.map_func == map_function::haldane || pop.map_func == map_function::haldane_waddington ||
               pop.map_func == map_function::kosambi,
           "map function selector");
    const int longest = *std::max_element(pop.marker_num.begin(), pop.marker_num.end());
    for (int c = 0; c < pop.chr_num; ++c) {
        expect(pop.marker_num[c] >= 2, "a chromosome with fewer than 2 markers");
        expect(pop.dist[c].size() == static_cast<std::size_t>(longest), "distance list length");
        for (int k = 0; k < pop.marker_num[c]; ++k) {
            const double d = pop.get_dist(c, k);
            expect(finite(d) && d >= 0 && d <= 200, "distance outside 0..200 cM");
            expect(k == 0 || d > 0, "zero distance between two markers");
            const double r = GenetFunc::r(d, pop.map_func);
            expect(finite(r) && r >= 0 && r <= 0.5, "recombination fraction outside 0..0.5");
        }
        expect(finite(pop.get_pos(c, pop.marker_num[c] - 1)), "chromosome length");
    }
    expect(finite(pop.get_map_length()) && pop.get_map_length() >= 0, "map length");
}

inline int fuzz_map(const std::uint8_t* bytes, std::size_t size) {
    const std::string path = write_scratch_file("map.txt", as_text(bytes, size));
    data pop;
    if (!completes([&] {
            read_map(path, pop);
            pop.compute_map_length();
        }))
        return 0;
    check_map(pop);
    return 0;
}

// ---- data file ----

// The map under the data target's inputs: two chromosomes of 3 and 2 markers
// (5 in all), with a marker at the chromosome start and one 15 cM in.
inline const char* const data_target_map =
    "_Chromosomes 2\n_MarkerNumbers 3 2\n_DistanceUnit cM\n_MapFunction K\n*MapBegin*\n"
    "Marker Ch1 Ch2\n1 0 15\n2 10 20\n3 12.5\n*MapEnd*\n";

// Invariants of a population whose map and data file were both accepted:
// sizes that agree with the header counts, observation lists that partition
// the records, and finite coefficients in their ranges.
inline void check_population(const data& pop) {
    const auto sz = [](int v) { return static_cast<std::size_t>(v); };
    expect(pop.line_num >= 1 && pop.obs_num >= 1 && pop.trait_num >= 1, "header counts");
    expect(pop.line_names.size() == sz(pop.line_num), "line names");
    expect(pop.trait_names.size() == sz(pop.trait_num), "trait names");
    expect(pop.obs_names.size() == sz(pop.obs_num), "cross labels");
    expect(pop.marker_names.size() == sz(pop.chr_num) && pop.geno.size() == sz(pop.chr_num), "marker layout");
    for (int c = 0; c < pop.chr_num; ++c) {
        expect(pop.marker_names[c].size() == sz(pop.marker_num[c]), "marker names of a chromosome");
        expect(pop.geno[c].size() == sz(pop.line_num), "genotypes of a chromosome");
        for (const std::string& codes : pop.geno[c]) expect(codes.size() == sz(pop.marker_num[c]), "genotype row");
    }
    expect(pop.env_num >= 1 && pop.rep_num >= 1, "environment and replication counts");
    expect(!pop.has_env || pop.env_num >= 2, "an environment column with one environment");
    expect(!pop.has_rep || pop.rep_num >= 2, "a replication column with one replication");
    for (int t = 0; t < pop.trait_num; ++t) {
        const auto& present = pop.present_obs[t];
        const auto& missing = pop.missing_obs[t];
        expect(present.size() + missing.size() == sz(pop.obs_num), "present and missing observations");
        expect(std::is_sorted(present.begin(), present.end()), "present observations out of order");
        expect(pop.parents[t][0].size() == present.size() && pop.parents[t][1].size() == present.size(),
               "parents per present observation");
        for (int k = 0; k < 2; ++k) {
            for (int line : pop.parents[t][k]) expect(line >= 0 && line < pop.line_num, "parent line index");
        }
        Vec y;
        pop.get_trait_values(t, y);
        expect(y.size() == present.size(), "trait values per present observation");
        for (double v : y) expect(finite(v) && std::fabs(v) < 1e50, "a trait value out of range");
        expect(std::adjacent_find(y.begin(), y.end(), std::not_equal_to<double>()) != y.end(),
               "a trait without two different values");

        std::vector<Mat> a, d;
        pop.marker_coeff_a(t, a);
        pop.marker_coeff_d(t, d);
        expect(a.size() == sz(pop.total_marker) && d.size() == sz(pop.total_marker), "coefficient tables");
        for (std::size_t g = 0; g < a.size(); ++g) {
            for (int col = 0; col < 2; ++col) {
                expect(a[g][col].size() == present.size() && d[g][col].size() == present.size(), "coefficients");
                for (double v : a[g][col])
                    expect(finite(v) && v >= -1.5 - 1e-9 && v <= 1.5 + 1e-9, "additive coefficient");
                for (double v : d[g][col]) expect(finite(v) && v >= -1e-9 && v <= 1 + 1e-9, "dominance coefficient");
            }
        }
    }
}

inline int fuzz_data(const std::uint8_t* bytes, std::size_t size) {
    static const std::string map_path = write_scratch_file("data-target-map.txt", data_target_map);
    const std::string path = write_scratch_file("data.txt", as_text(bytes, size));
    std::unique_ptr<data> pop;
    if (!completes([&] { pop = load_population(map_path, path); })) return 0;
    check_population(*pop);
    return 0;
}

// ---- whole analysis ----

// Marker lines between the parts of an analysis input:
//   [settings text] "=MAP=" line, map file, "=DATA=" line, data file.
// The settings part is optional (the "=MAP=" line with it); without the
// "=DATA=" line the input is not an analysis and is skipped.
inline const char* const map_marker = "=MAP=\n";
inline const char* const data_marker = "\n=DATA=\n";

// Bounds that keep one analysis run in the millisecond range: larger inputs
// are skipped (they test nothing the small ones do not).
inline constexpr int analysis_max_obs = 64;
inline constexpr int analysis_max_traits = 4;
inline constexpr int analysis_max_markers = 40;
inline constexpr int analysis_max_env = 4;
inline constexpr double analysis_max_positions = 2000;

// The settings of an analysis run: light defaults, the input's settings part,
// then no epistasis, no permutation and the jackknife, whatever it says.
inline settings analysis_settings(const std::string& text) {
    settings s;
    s._map_epistasis = 0;
    s._walk_speed = 2;
    std::istringstream in(text);
    if (!completes([&] { read_settings(in, s); })) s = analysis_settings("");
    s._map_epistasis = 0;
    s._permutation_times = 0;
    s._Gibbs_sample_size = 0;
    return s;
}

// True when a name of the population spells a non-finite number, so the
// result text check cannot tell names from numbers.
inline bool names_look_non_finite(const data& pop) {
    for (const auto& n : pop.trait_names) {
        if (has_non_finite_text(n)) return true;
    }
    for (const auto& chr : pop.marker_names) {
        for (const auto& n : chr) {
            if (has_non_finite_text(n)) return true;
        }
    }
    return false;
}

inline int fuzz_analysis(const std::uint8_t* bytes, std::size_t size) {
    const std::string text = as_text(bytes, size);
    const std::size_t data_at = text.find(data_marker);
    if (data_at == std::string::npos) return 0;
    std::size_t map_from = 0;
    std::string settings_text;
    const std::size_t map_at = text.rfind(map_marker, data_at);
    if (map_at != std::string::npos) {
        settings_text = text.substr(0, map_at);
        map_from = map_at + std::string(map_marker).size();
    }
    const settings s = analysis_settings(settings_text);
    const std::string map_path = write_scratch_file("analysis-map.txt", text.substr(map_from, data_at - map_from));
    const std::string data_path =
        write_scratch_file("analysis-data.txt", text.substr(data_at + std::string(data_marker).size()));

    std::unique_ptr<data> pop;
    if (!completes([&] { pop = load_population(map_path, data_path); })) return 0;
    // As the program does, the traits that cannot be mapped are left out.
    pop->keep_traits(mappable_traits(*pop));
    if (pop->obs_num > analysis_max_obs || pop->trait_num > analysis_max_traits ||
        pop->total_marker > analysis_max_markers || pop->env_num > analysis_max_env ||
        pop->get_map_length() / s._walk_speed > analysis_max_positions)
        return 0;

    const std::unique_ptr<MCIM> mapping =
        std::make_unique<MCIM>(std::make_unique<mk_slct>(*pop, column_kind_for(*pop)), *pop, mapping_options_of(s));
    std::ostringstream console, result, companion;
    if (!completes([&] {
            run_mapping(*mapping, console);
            const bool show = s._show_F_value == 1;
            mapping->output(result, s._max_decimal, 15, show, show);
            mapping->output_heritability(companion);
        }))
        return 0;

    const std::string file = result.str();
    expect(file.rfind("_trait " + std::to_string(pop->get_trait_number(0)) + " ", 0) == 0,
           "the result does not start with the first trait");
    expect(file.find("_trait " + std::to_string(pop->get_trait_number(pop->trait_num - 1)) + " ") != std::string::npos,
           "the result lacks the last trait");
    if (!names_look_non_finite(*pop)) {
        expect(!has_non_finite_text(file), "NaN or infinity in the result file");
        expect(!has_non_finite_text(companion.str()), "NaN or infinity in the heritability file");
    }
    return 0;
}

}  // namespace hv_fuzz

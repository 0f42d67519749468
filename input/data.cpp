/*
 * Answers queries on a loaded population: its marker map, its lines and, per trait, its
 * observations. A marker is addressed either by chromosome and position, both from 0, or by one
 * number g that counts from 1 through all chromosomes; get_chr_of and get_pos_in_chr convert g.
 * The per-trait getters follow present_obs, so entry i of their results belongs to the same
 * observation. Map length is stored, so compute_map_length must run before it is read. Most
 * getters index directly and rely on the caller for valid indices.
 */
#include "input/data.h"

#include <algorithm>
#include <string>
#include <type_traits>

#include "input/parse_func.h"
#include "input/str_func.h"

// ---- map ----

double data::get_dist(int chr, int k) const { return dist[chr][k]; }

double data::get_pos(int chr, int pos) const {
    double s = 0;
    // Entry 0 counts too, as the distance ahead of the first marker: distances 15 and 20 put
    // position 1 at 35.
    for (int k = 0; k <= pos; ++k) s += dist[chr][k];
    return s;
}

double data::get_span(int chr, int a, int b) const {
    const int lo = std::min(a, b), hi = std::max(a, b);
    double s = 0;
    // dist[chr][k] is the interval that ends at marker k, so the sum starts after lo. Distances 0,
    // 10, 12.5 give 12.5 between positions 1 and 2, in either order, and equal positions give 0.
    for (int k = lo + 1; k <= hi; ++k) s += dist[chr][k];
    return s;
}

double data::get_map_length() const { return map_length; }

// A chromosome of m markers has m - 1 intervals, so 3 and 2 markers give a divisor of 5 - 2 = 3.
double data::get_mean_interval() const { return map_length / (total_marker - chr_num); }

// The result counts from 1 within the chromosome, so subtract 1 before using it as a position; -1
// means no such name.
int data::find_marker(int chr, const std::string& name) const {
    const auto& names = marker_names[chr];
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) return static_cast<int>(i) + 1;
    }
    return -1;
}

int data::get_marker_num(int chr) const { return marker_num[chr]; }

int data::get_chr_num() const { return chr_num; }

// Stops at the first chromosome whose running marker total reaches g: with 3 and 2 markers, g = 3
// gives 0 and g = 4 gives 1. A g beyond the last marker gives chr_num, which is no valid index.
int data::get_chr_of(int g) const {
    int sum = 0;
    int chr = 0;
    for (; chr < chr_num; ++chr) {
        sum += marker_num[chr];
        if (sum >= g) break;
    }
    return chr_num == 0 ? 0 : chr;
}

int data::get_pos_in_chr(int g) const {
    const int chr = get_chr_of(g);
    int before = 0;
    for (int c = 0; c < chr && c < chr_num; ++c) before += marker_num[c];
    // With 3 and 2 markers, g = 4 has 3 markers before its chromosome and so position 0.
    return g - 1 - before;
}

bool data::is_first_marker(int g) const {
    int before = 0;
    for (int c = 0; c < chr_num; ++c) {
        // Tested before this chromosome's markers are added; is_last_marker adds them first. With
        // 3 and 2 markers, the first ones are 1 and 4, the last ones 3 and 5.
        if (g == before + 1) return true;
        before += marker_num[c];
    }
    return false;
}

bool data::is_last_marker(int g) const {
    int upto = 0;
    for (int c = 0; c < chr_num; ++c) {
        upto += marker_num[c];
        if (g == upto) return true;
    }
    return false;
}

// pos is the left marker of an interval, so it must not be the chromosome's last position.
void data::get_flank_names(int chr, int pos, std::string& left, std::string& right) const {
    left = marker_names[chr][pos];
    right = marker_names[chr][pos + 1];
}

std::string data::get_marker_name(int g) const { return marker_names[get_chr_of(g)][get_pos_in_chr(g)]; }

int data::get_total_marker() const { return total_marker; }

int data::get_max_name_len() const {
    std::size_t longest = 0;
    for (const auto& names : marker_names) {
        for (const auto& n : names) longest = std::max(longest, n.size());
    }
    return static_cast<int>(longest);
}

std::string data::get_chr_name(int chr) const {
    // A negative chr turns into a huge size_t, so the single bound test below covers it as well.
    const std::size_t c = static_cast<std::size_t>(chr);
    return c < chr_names.size() && !chr_names[c].empty() ? chr_names[c] : std::to_string(chr + 1);
}

map_function data::get_map_func() const { return map_func; }

double data::recombination(double d) const { return GenetFunc::r(d, map_func); }

int data::get_line_num() const { return line_num; }

const std::string& data::get_line_name(int line) const { return line_names[static_cast<std::size_t>(line)]; }

int data::get_max_line_name_len() const {
    std::size_t longest = 0;
    for (const auto& n : line_names) longest = std::max(longest, n.size());
    return static_cast<int>(longest);
}

char data::get_marker_code(int chr, int line, int pos) const {
    return geno[static_cast<std::size_t>(chr)][static_cast<std::size_t>(line)][static_cast<std::size_t>(pos)];
}

const std::vector<int>& data::get_mothers(int t) const { return parents[static_cast<std::size_t>(t)][0]; }

const std::vector<int>& data::get_fathers(int t) const { return parents[static_cast<std::size_t>(t)][1]; }

void data::compute_map_length() {
    double len = 0;
    for (int c = 0; c < chr_num; ++c) {
        // Bounded by marker_num because a row of dist can be longer than its chromosome has
        // markers.
        for (int k = 0; k < marker_num[c]; ++k) {
            if (dist[c][k] > 0) len += dist[c][k];
        }
    }
    map_length = len;
}

// ---- traits and observations ----

int data::get_trait_num() const { return trait_num; }

std::string data::get_trait_name(int t) const { return trait_names[t]; }

void data::get_pop_labels(int t, std::vector<std::string>& out) const { out.assign(present_obs[t].size(), pop_name); }

int data::get_env_num() const { return env_num; }

int data::get_rep_num() const { return rep_num; }

std::string data::get_mode() const { return mode; }

namespace {
// labels[i] for every present observation i; empty labels when the file had
// no such column (labels is then empty).
std::vector<std::string> per_present(const std::vector<int>& present, const std::vector<std::string>& labels) {
    std::vector<std::string> out;
    out.reserve(present.size());
    // labels is indexed by observation number, not by place in present: present 0, 2 with labels
    // A, B, C gives A, C.
    for (int i : present) out.push_back(labels.empty() ? std::string() : labels[i]);
    return out;
}
}  // namespace

std::vector<std::string> data::get_env_labels(int t) const { return per_present(present_obs[t], obs_env); }

std::vector<std::string> data::get_rep_labels(int t) const { return per_present(present_obs[t], obs_rep); }

std::vector<std::string> data::get_obs_names(int t) const { return per_present(present_obs[t], obs_names); }

void data::get_trait_values(int t, Vec& out) const {
    out.clear();
    out.reserve(present_obs[t].size());
    for (int i : present_obs[t]) out.push_back(ParseFunc::leading_double(trait_text[t][i]));
}

void data::keep_traits(const std::vector<int>& kept) {
    // Numbers are given out only once, so they survive repeated calls: keeping 1, 3 and then 1
    // leaves the trait numbered 4.
    if (trait_numbers.empty()) {
        for (std::size_t t = 0; t < trait_names.size(); ++t) trait_numbers.push_back(static_cast<int>(t) + 1);
    }
    // Brings the faults to one entry per trait, so that they stay aligned with the names when
    // filtered.
    trait_faults.resize(trait_names.size(), trait_fault::none);
    auto keep = [&kept](auto& list) {
        std::decay_t<decltype(list)> out;
        // Entries are moved out, so kept must not repeat an index. The bound test lets a list that
        // is shorter or empty pass through.
        for (int t : kept)
            if (t < static_cast<int>(list.size())) out.push_back(std::move(list[t]));
        list = std::move(out);
    };
    keep(trait_names);
    keep(trait_text);
    keep(present_obs);
    keep(missing_obs);
    keep(parents);
    keep(trait_numbers);
    keep(trait_faults);
    // Counts kept itself, so each index in it must be an existing trait or trait_num would exceed
    // the lists.
    trait_num = static_cast<int>(kept.size());
}

// Trait, marker and chromosome names keep their case.
void data::to_upper_names() {
    for (auto& s : obs_names) StrFunc::to_upper(s);
    for (auto& s : line_names) StrFunc::to_upper(s);
}

void data::init_prior() { prior = {0.25, 0.5, 0.25}; }

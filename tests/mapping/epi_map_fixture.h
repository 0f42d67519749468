// Test support for the epistasis mapping classes: a seed-experiment simulator
// with additive-by-additive epistatic pairs, a stand-in interaction selector
// with preset scan pairs, and a probe that opens the mapping object's state.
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
#include "tests/selection/sim_population.h"

namespace episim {

struct locus {
    int chr;     // from 0
    int marker;  // marker position on the chromosome, from 0
};

// An epistatic pair: the four effects multiply the codes of the two loci,
// maternal code M = 1, 0, -1 for a mother P1, F1, P2 and offspring code O the
// same for the seed: AmAm * M1 * M2 + AeAe * O1 * O2 + AmAe * M1 * O2 + AeAm * O1 * M2.
struct pair {
    pair(locus a_, locus b_, double amam_ = 0, double aeae_ = 0, double amae_ = 0, double aeam_ = 0)
        : a(a_), b(b_), amam(amam_), aeae(aeae_), amae(amae_), aeam(aeam_)
    {
    }
    locus a, b;
    double amam = 0, aeae = 0, amae = 0, aeam = 0;
    Vec amam_e, aeae_e;  // per environment, added to amam / aeae there; empty means none
};

struct design {
    std::vector<int> markers{6, 6};
    double spacing = 10;
    int lines = 40;
    int crosses = 200;               // every cross is grown once in every environment
    std::vector<std::string> envs;   // empty: one environment, no environment column
    double mean = 10;
    double noise_sd = 1;
    std::vector<sim::qtl> qtls;      // single-locus effects, as in sim_population.h
    std::vector<pair> pairs;
    int traits = 1;                  // traits after the first carry noise only
    std::uint32_t seed = 20240611;
};

inline double at(const Vec& v, std::size_t e) { return e < v.size() ? v[e] : 0.0; }

inline void write_files(const design& d, const std::string& map_path, const std::string& data_path)
{
    sim::design lines_design;
    lines_design.markers = d.markers;
    lines_design.spacing = d.spacing;
    lines_design.lines = d.lines;
    sim::rng r(d.seed);
    const sim::genotypes lines = sim::make_lines(lines_design, r);
    const int chr_num = static_cast<int>(d.markers.size());
    int total = 0, most = 0;
    for (int m : d.markers) {
        total += m;
        most = std::max(most, m);
    }

    std::ofstream map(map_path);
    map << "_Chromosomes " << chr_num << "\n_MarkerNumbers";
    for (int m : d.markers) map << ' ' << m;
    map << "\n_DistanceUnit cM\n_MapFunction K\n*MapBegin*\nMarker";
    for (int c = 0; c < chr_num; ++c) map << " Chr" << c + 1;
    map << '\n';
    for (int k = 0; k < most; ++k) {
        map << k + 1;
        for (int c = 0; c < chr_num; ++c)
            if (k < d.markers[c]) map << ' ' << (k == 0 ? 0.0 : d.spacing);
        map << '\n';
    }
    map << "*MapEnd*\n";

    const bool with_env = !d.envs.empty();
    const std::size_t env_num = with_env ? d.envs.size() : 1;
    std::ofstream out(data_path);
    out << "_Population IF2RND\n_Mode EMBRYO\n_Genotypes " << d.lines << "\n_Observations "
        << d.crosses * env_num << "\n_TotalMarker " << total << "\n_TraitNumber " << d.traits
        << "\n_MarkerCode P1=A P2=B F1=H\n_Environments " << (with_env ? "yes" : "no")
        << "\n_Replications no\n*MarkerBegin*\nmarker";
    for (int c = 0; c < chr_num; ++c)
        for (int k = 0; k < d.markers[c]; ++k) out << ' ' << sim::marker_name(c, k);
    out << ";\n";
    const char codes[3] = {'A', 'H', 'B'};
    for (int i = 0; i < d.lines; ++i) {
        out << sim::line_name(i);
        for (int c = 0; c < chr_num; ++c)
            for (int k = 0; k < d.markers[c]; ++k) out << ' ' << codes[lines[i][c][k]];
        out << ";\n";
    }
    out << "*MarkerEnd*;\n*TraitBegin*\n" << (with_env ? "env " : "") << "cross";
    for (int t = 0; t < d.traits; ++t) out << " T" << t + 1;
    out << ";\n";
    for (int c = 0; c < d.crosses; ++c) {
        const int mother = r.below(d.lines);
        int father = r.below(d.lines - 1);
        if (father >= mother) ++father;
        for (std::size_t e = 0; e < env_num; ++e) {
            // One seed per record: its offspring genotype at each locus is drawn
            // once (QTL loci first, then pair loci, in list order).
            std::map<std::pair<int, int>, int> child;
            auto offspring = [&](int chr, int marker) {
                const auto key = std::make_pair(chr, marker);
                auto it = child.find(key);
                if (it != child.end()) return it->second;
                const int g = sim::gamete(lines[mother][chr][marker], r) +
                              sim::gamete(lines[father][chr][marker], r);
                child[key] = g;
                return g;
            };
            double genetic = d.mean;
            for (const sim::qtl& q : d.qtls) {
                const int m = lines[mother][q.chr][q.marker];
                const int o = offspring(q.chr, q.marker);
                genetic += q.am * (1 - m) + q.dm * (m == 1) + q.ae * (1 - o) + q.de * (o == 1);
            }
            for (const pair& p : d.pairs) {
                const int M1 = 1 - lines[mother][p.a.chr][p.a.marker];
                const int M2 = 1 - lines[mother][p.b.chr][p.b.marker];
                const int O1 = 1 - offspring(p.a.chr, p.a.marker);
                const int O2 = 1 - offspring(p.b.chr, p.b.marker);
                genetic += (p.amam + at(p.amam_e, e)) * M1 * M2 + (p.aeae + at(p.aeae_e, e)) * O1 * O2 +
                           p.amae * M1 * O2 + p.aeam * O1 * M2;
            }
            if (with_env) out << d.envs[e] << ' ';
            out << sim::line_name(mother) << 'x' << sim::line_name(father);
            for (int t = 0; t < d.traits; ++t) {
                const double value = (t == 0 ? genetic : d.mean) + d.noise_sd * r.normal();
                std::ostringstream v;
                v.precision(6);
                v << std::fixed << value;
                out << ' ' << v.str();
            }
            out << ";\n";
        }
    }
    out << "*TraitEnd*;\n";
}

// Writes the files under `dir` (which must exist) and loads them.
inline std::unique_ptr<data> load(const design& d, const std::string& dir)
{
    const std::string map_path = dir + "/epi.map";
    const std::string data_path = dir + "/epi.dat";
    write_files(d, map_path, data_path);
    return load_population(map_path, data_path);
}

// A stand-in for the interaction selector: the interval selection of mk_slct,
// preset scan pairs and pair cofactors, and a count of interaction selections.
struct preset_selector : mk_slct {
    explicit preset_selector(const data& pop) : mk_slct(pop) {}

    void select_interaction() override { ++*select_calls; }
    void get_scan_pairs(std::vector<std::array<std::vector<int>, 2>>& out) const override
    {
        out = pairs;
    }
    // With preset cofactors for a trait: replaces out with them and returns
    // true (and records the pair); otherwise false.
    bool get_pair_cofactors(int t, int g1, int g2, Mat& out) const override
    {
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
inline std::array<std::vector<int>, 2> all_pairs(const std::vector<int>& intervals)
{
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
inline std::vector<int> map_intervals(const data& pop)
{
    std::vector<int> out;
    for (int g = 1; g <= pop.get_total_marker(); ++g)
        if (!pop.is_last_marker(g)) out.push_back(g);
    return out;
}

// Opens the protected state of MCIM_I.
// A locus placed by hand: interval g, x cM into it, support interval lo-hi,
// no scan index, no columns.
inline ::locus place(int g, double x, double lo = 0, double hi = 0)
{
    return ::locus{g, x, lo, hi, -1, Mat()};
}

// A pair of two loci placed by hand, without columns.
inline epistatic_pair placed_pair(const ::locus& a, const ::locus& b)
{
    epistatic_pair p;
    p.loci = {a, b};
    return p;
}

struct epi_probe : MCIM_I {
    epi_probe(std::unique_ptr<mk_slct> s, const data& pop) : MCIM_I(std::move(s), pop) {}

    using MCIM_I::all_peaks_text_2d;
    using MCIM::effect_lines;
    using MCIM_I::epi_eff_var;
    using MCIM_I::epi_effect_lines;
    using MCIM_I::epi_h2_text;
    using MCIM_I::epi_h2_total;
    using MCIM_I::epi_kept;
    using MCIM_I::epi_num;
    using MCIM::h2_text;
    using MCIM::h2_total;
    using MCIM::permutation_times;
    using MCIM::pop_mean;
    using MCIM::var_comp_text;
    using MCIM::var_p;
    using MCIM::ve_ratio;
    using MCIM_I::write_epi_h2;
    using MCIM_I::write_epi_var_comp;
};

}  // namespace episim

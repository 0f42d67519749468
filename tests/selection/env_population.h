// A small simulator of seed experiments grown in several environments, for
// the environment-interaction tests: it writes a map file and a data file
// with an environment column and loads them.
//
// Lines are F2-like as in sim_population.h (whose line generator it uses).
// Every cross mother x father is grown once in every environment, records
// cross by cross and, within a cross, in the order of `envs`, so the first
// label of `envs` is the first to appear in the file. The phenotype of a seed
// in environment e is
//   mean + env_effect[e]
//   + sum over QTL of (Am + AmE[e]) * (mother: 1, 0, -1) + (Dm + DmE[e]) * (mother heterozygous)
//                   + (Ae + AeE[e]) * (offspring: 1, 0, -1) + (De + DeE[e]) * (offspring heterozygous)
//   + noise,
// with the QTL on markers. Traits after the first carry noise only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "input/data.h"
#include "input/population_loader.h"
#include "tests/selection/sim_population.h"

namespace envsim {

struct qtl {
    qtl(int c, int m) : chr(c), marker(m) {}
    int chr;     // chromosome, from 0
    int marker;  // marker position on the chromosome, from 0
    double am = 0, ae = 0, dm = 0, de = 0;
    Vec am_e, ae_e, dm_e, de_e;  // per environment; empty means none
};

struct design {
    std::vector<int> markers{6, 6};
    double spacing = 10;
    int lines = 40;
    int crosses = 80;
    std::vector<std::string> envs{"Y2", "Y1"};  // labels, in order of first appearance
    Vec env_effect;                             // per environment; empty means none
    double mean = 10;
    double noise_sd = 1;
    std::vector<qtl> qtls;
    int traits = 1;
    std::uint32_t seed = 20240607;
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

    const std::size_t env_num = d.envs.size();
    std::ofstream out(data_path);
    out << "_Population IF2RND\n_Mode EMBRYO\n_Genotypes " << d.lines << "\n_Observations "
        << d.crosses * env_num << "\n_TotalMarker " << total << "\n_TraitNumber " << d.traits
        << "\n_MarkerCode P1=A P2=B F1=H\n_Environments yes\n_Replications no\n*MarkerBegin*\nmarker";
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
    out << "*MarkerEnd*;\n*TraitBegin*\nenv cross";
    for (int t = 0; t < d.traits; ++t) out << " T" << t + 1;
    out << ";\n";
    for (int c = 0; c < d.crosses; ++c) {
        const int mother = r.below(d.lines);
        int father = r.below(d.lines - 1);
        if (father >= mother) ++father;
        for (std::size_t e = 0; e < env_num; ++e) {
            double genetic = d.mean + at(d.env_effect, e);
            for (const qtl& q : d.qtls) {
                const int m = lines[mother][q.chr][q.marker];
                const int f = lines[father][q.chr][q.marker];
                const int child = sim::gamete(m, r) + sim::gamete(f, r);
                genetic += (q.am + at(q.am_e, e)) * (1 - m) + (q.dm + at(q.dm_e, e)) * (m == 1) +
                           (q.ae + at(q.ae_e, e)) * (1 - child) + (q.de + at(q.de_e, e)) * (child == 1);
            }
            out << d.envs[e] << ' ' << sim::line_name(mother) << 'x' << sim::line_name(father);
            for (int t = 0; t < d.traits; ++t) {
                const double value = (t == 0 ? genetic : d.mean + at(d.env_effect, e)) + d.noise_sd * r.normal();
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
    const std::string map_path = dir + "/env.map";
    const std::string data_path = dir + "/env.dat";
    write_files(d, map_path, data_path);
    return load_population(map_path, data_path);
}

// Indicator columns of the environment labels of trait t, one per label in
// order of first appearance, built here without the library's factor coder.
inline Mat env_indicators(const data& pop, int t)
{
    const std::vector<std::string> labels = pop.get_env_labels(t);
    std::vector<std::string> levels;
    for (const std::string& l : labels) {
        bool known = false;
        for (const std::string& k : levels) known = known || k == l;
        if (!known) levels.push_back(l);
    }
    Mat out(levels.size(), Vec(labels.size(), 0.0));
    for (std::size_t i = 0; i < labels.size(); ++i)
        for (std::size_t e = 0; e < levels.size(); ++e)
            if (labels[i] == levels[e]) out[e][i] = 1.0;
    return out;
}

// Every column of `columns` times every environment indicator, column major:
// entry i * E + e is columns[i] times indicator e.
inline Mat cross_by_hand(const Mat& columns, const Mat& env)
{
    Mat out;
    for (const Vec& c : columns)
        for (const Vec& e : env) {
            Vec v(c.size());
            for (std::size_t j = 0; j < c.size(); ++j) v[j] = c[j] * e[j];
            out.push_back(v);
        }
    return out;
}

}  // namespace envsim

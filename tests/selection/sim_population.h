// A tiny simulator of immortalized-F2 seed experiments for the selection and
// mapping tests: it writes a map file and a data file and loads them.
//
// Lines are F2-like (each marker P1, F1 or P2, with recombination between
// neighbouring markers), so maternal dominance is estimable. Every observation
// is one seed of a cross mother x father: its offspring genotype at a locus
// takes one random allele of each parent. The phenotype is
//   mean + sum over QTL of Am*(mother: 1, 0, -1) + Dm*(mother heterozygous)
//        + Ae*(offspring: 1, 0, -1) + De*(offspring heterozygous) + noise,
// with the QTL sitting on markers, plus a step per replication when the records
// carry a replication column. The random numbers come from std::mt19937,
// whose output sequence the standard fixes, turned into deviates here, so the
// files are the same on every platform.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "input/data.h"
#include "input/population_loader.h"

namespace sim {

struct qtl {
    int chr;     // chromosome, from 0
    int marker;  // marker position on the chromosome, from 0
    double am = 0, ae = 0, dm = 0, de = 0;
};

struct design {
    std::vector<int> markers{6, 6, 6};  // markers per chromosome
    std::vector<Vec> gaps;             // per chromosome, gaps[c][k] = distance of markers k, k+1 (cM)
    double spacing = 10;               // distance used where gaps gives none
    int lines = 40;
    int observations = 200;
    double mean = 10;
    double noise_sd = 1;
    std::vector<qtl> qtls;
    int traits = 1;             // every trait gets the same QTL, its own noise
    double missing_rate = 0;    // share of trait values written as '.'
    int replications = 0;       // 0: no replication column; otherwise labels R1 .. Rn in turn
    double rep_effect = 2;      // replication r adds (r - 1) * rep_effect
    std::uint32_t seed = 20240601;
};

class rng {
public:
    explicit rng(std::uint32_t seed) : gen(seed) {}
    double uniform() { return (static_cast<double>(gen()) + 0.5) / 4294967296.0; }
    int below(int n) { return static_cast<int>(uniform() * n); }
    double normal()
    {
        const double u1 = uniform(), u2 = uniform();
        return std::sqrt(-2 * std::log(u1)) * std::cos(6.283185307179586 * u2);
    }

private:
    std::mt19937 gen;
};

inline double gap(const design& d, int c, int k)
{
    if (c < static_cast<int>(d.gaps.size()) && k < static_cast<int>(d.gaps[c].size()))
        return d.gaps[c][k];
    return d.spacing;
}

// Haldane recombination fraction of a distance in cM.
inline double recombination(double cm) { return 0.5 * (1 - std::exp(-2 * cm / 100)); }

// Genotypes 0 (P1), 1 (F1), 2 (P2): per line, per chromosome, per marker.
using genotypes = std::vector<std::vector<std::vector<int>>>;

inline genotypes make_lines(const design& d, rng& r)
{
    genotypes g(d.lines);
    for (int i = 0; i < d.lines; ++i) {
        g[i].resize(d.markers.size());
        for (std::size_t c = 0; c < d.markers.size(); ++c) {
            int h1 = r.below(2), h2 = r.below(2);  // alleles of the two haplotypes (1 = P2)
            for (int k = 0; k < d.markers[c]; ++k) {
                if (k > 0) {
                    const double rf = recombination(gap(d, static_cast<int>(c), k - 1));
                    if (r.uniform() < rf) h1 = 1 - h1;
                    if (r.uniform() < rf) h2 = 1 - h2;
                }
                g[i][c].push_back(h1 + h2);
            }
        }
    }
    return g;
}

// One allele (0 = P1, 1 = P2) of a gamete of a parent with genotype 0, 1 or 2.
inline int gamete(int genotype, rng& r)
{
    if (genotype == 1) return r.below(2);
    return genotype / 2;
}

inline std::string line_name(int i) { return "L" + std::to_string(i + 1); }
inline std::string marker_name(int c, int k)
{
    return "C" + std::to_string(c + 1) + "M" + std::to_string(k + 1);
}

// Writes the two files of the design.
inline void write_files(const design& d, const std::string& map_path, const std::string& data_path)
{
    rng r(d.seed);
    const genotypes lines = make_lines(d, r);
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
            if (k < d.markers[c]) map << ' ' << (k == 0 ? 0.0 : gap(d, c, k - 1));
        map << '\n';
    }
    map << "*MapEnd*\n";

    std::ofstream out(data_path);
    out << "_Population IF2RND\n_Mode EMBRYO\n_Genotypes " << d.lines << "\n_Observations "
        << d.observations << "\n_TotalMarker " << total << "\n_TraitNumber " << d.traits
        << "\n_MarkerCode P1=A P2=B F1=H\n_Environments no\n_Replications "
        << (d.replications > 0 ? "yes" : "no") << "\n*MarkerBegin*\nmarker";
    for (int c = 0; c < chr_num; ++c)
        for (int k = 0; k < d.markers[c]; ++k) out << ' ' << marker_name(c, k);
    out << ";\n";
    const char codes[3] = {'A', 'H', 'B'};
    for (int i = 0; i < d.lines; ++i) {
        out << line_name(i);
        for (int c = 0; c < chr_num; ++c)
            for (int k = 0; k < d.markers[c]; ++k) out << ' ' << codes[lines[i][c][k]];
        out << ";\n";
    }
    out << "*MarkerEnd*;\n*TraitBegin*\n" << (d.replications > 0 ? "rep " : "") << "cross";
    for (int t = 0; t < d.traits; ++t) out << " T" << t + 1;
    out << ";\n";
    for (int o = 0; o < d.observations; ++o) {
        const int mother = r.below(d.lines);
        int father = r.below(d.lines - 1);
        if (father >= mother) ++father;
        double genetic = d.mean;
        for (const qtl& q : d.qtls) {
            const int m = lines[mother][q.chr][q.marker];
            const int f = lines[father][q.chr][q.marker];
            const int child = gamete(m, r) + gamete(f, r);
            genetic += q.am * (1 - m) + q.dm * (m == 1) + q.ae * (1 - child) + q.de * (child == 1);
        }
        if (d.replications > 0) {
            const int rep = o % d.replications;
            genetic += rep * d.rep_effect;
            out << 'R' << rep + 1 << ' ';
        }
        out << line_name(mother) << 'x' << line_name(father);
        for (int t = 0; t < d.traits; ++t) {
            const double value = genetic + d.noise_sd * r.normal();
            if (d.missing_rate > 0 && r.uniform() < d.missing_rate) {
                out << " .";
            } else {
                std::ostringstream v;
                v.precision(6);
                v << std::fixed << value;
                out << ' ' << v.str();
            }
        }
        out << ";\n";
    }
    out << "*TraitEnd*;\n";
}

// Writes the files under `dir` (which must exist) and loads them.
inline std::unique_ptr<data> load(const design& d, const std::string& dir)
{
    const std::string map_path = dir + "/sim.map";
    const std::string data_path = dir + "/sim.dat";
    write_files(d, map_path, data_path);
    return load_population(map_path, data_path);
}

}  // namespace sim

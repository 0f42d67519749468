/*
 * Turns a simulated experiment into two text files: a map that gives distances between
 * neighbouring markers, and a data file with a header, a genotype block and a trait block. The
 * text goes to plain streams, while opening files and detecting failures is left to write_files.
 * Genotypes are blanked out here by random draws, whereas missing trait values arrive as NaN. Line
 * names link the genotype block to the crosses of the trait block, so both take them from
 * line_name.
 */
#include "tools/simulate/sim_files.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "tools/simulate/sim_text.h"

namespace hv_sim {

std::string line_name(const Model& m, int i) {
    // The width comes from the number of lines, not from i, so all names are equally long: with
    // 1200 lines, index 6 gives L0007. The index must be below opt.lines, or the padding length
    // could fall below zero and wrap around.
    int width = std::max(3, static_cast<int>(std::to_string(m.opt.lines).size()));
    std::string num = std::to_string(i + 1);
    return "L" + std::string(width - num.size(), '0') + num;
}

std::string marker_name(const Model& m, int c, int k) {
    // Uses the largest marker count of the chromosomes, so 120 markers make index 4 of the first
    // chromosome C1M005.
    int width = std::max(2, static_cast<int>(std::to_string(m.opt.markers).size()));
    std::string num = std::to_string(k + 1);
    return "C" + std::to_string(c + 1) + "M" + std::string(width - num.size(), '0') + num;
}

void write_map(const Model& m, std::ostream& out) {
    const Options& o = m.opt;
    out << "# Genetic map written by harrowvine-simulate, seed " << o.seed << "\n";
    out << "_Chromosomes " << o.chromosomes << "\n_MarkerNumbers";
    for (int c = 0; c < o.chromosomes; ++c) out << ' ' << m.marker_pos[c].size();
    out << "\n_DistanceUnit cM\n_MapFunction " << o.map_function << "\n*MapBegin*\nMarker";
    for (int c = 0; c < o.chromosomes; ++c) out << " Ch" << c + 1;
    out << '\n';
    // Row k: the distance of marker k from marker k - 1 on every chromosome that has it.
    for (int k = 0; k < o.markers; ++k) {
        out << k + 1;
        for (int c = 0; c < o.chromosomes; ++c) {
            const std::vector<double>& pos = m.marker_pos[c];
            // A chromosome that has run out of markers gets no placeholder; the counts under
            // _MarkerNumbers tell which chromosomes a row still holds.
            if (k >= static_cast<int>(pos.size())) continue;
            // Given positions 0, 12.5 and 20 are written as 0, 12.5 and 7.5. Without a given map
            // the spacing itself is written.
            if (k == 0)
                out << " 0";
            else
                out << ' ' << format_short(o.marker_map.empty() ? o.spacing : round4(pos[k] - pos[k - 1]));
        }
        out << '\n';
    }
    out << "*MapEnd*\n";
}

namespace {

// Marker genotype codes of line i at every marker, map order; '.' where missing.
std::vector<std::string> genotype_codes(const Model& m, const std::vector<Line>& lines) {
    Rng rng(m.opt.seed, s_miss_geno);
    std::vector<std::string> codes(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        for (int c = 0; c < m.opt.chromosomes; ++c)
            for (std::size_t k = 0; k < m.sites[c].size(); ++k) {
                // QTLs and epistatic loci are sites too. Skipping them leaves one character per
                // marker, which write_data relies on when it indexes the codes by marker.
                if (m.sites[c][k].marker < 0) continue;
                // A haplotype holds 1 for a P2 allele, so the sum counts them: 0 + 1 = 1 is the
                // heterozygote H. The letters must agree with the _MarkerCode header line.
                const int p2 = lines[i][c][0][k] + lines[i][c][1][k];
                const bool missing = rng.chance(m.opt.missing_geno);
                codes[i] += missing ? '.' : (p2 == 0 ? 'A' : p2 == 1 ? 'H' : 'B');
            }
    return codes;
}

}  // namespace

void write_data(const Model& m, const std::vector<Line>& lines, const std::vector<std::pair<int, int>>& crosses,
                const std::vector<Observation>& obs, const std::vector<std::vector<double>>& values,
                std::ostream& out) {
    const Options& o = m.opt;
    std::size_t total = 0;
    for (const std::vector<double>& pos : m.marker_pos) total += pos.size();
    out << "# Immortalized-F2 seed data written by harrowvine-simulate, seed " << o.seed << "\n";
    out << "_Population IF2RND\n_Mode " << (o.endosperm ? "ENDOSPERM" : "EMBRYO") << "\n_Genotypes " << o.lines
        << "\n_Observations " << obs.size() << "\n_TotalMarker " << total << "\n_TraitNumber " << o.traits
        << "\n_MarkerCode P1=A P2=B F1=H\n_Environments " << (o.environments > 1 ? "yes" : "no") << "\n_Replications "
        << (o.replications > 1 ? "yes" : "no") << "\n\n*MarkerBegin*\n";

    const std::vector<std::string> codes = genotype_codes(m, lines);
    if (o.marker_layout) {
        out << "#MK";
        for (int i = 0; i < o.lines; ++i) out << ' ' << line_name(m, i);
        out << ";\n";
        // g runs on across chromosomes, since a line's codes form one string: after a chromosome
        // of 5 markers, the next one starts at g = 5.
        for (int c = 0, g = 0; c < o.chromosomes; ++c)
            for (std::size_t k = 0; k < m.marker_pos[c].size(); ++k, ++g) {
                out << marker_name(m, c, static_cast<int>(k));
                for (int i = 0; i < o.lines; ++i) out << ' ' << codes[i][g];
                out << ";\n";
            }
    } else {
        out << "Line";
        for (int c = 0; c < o.chromosomes; ++c)
            for (std::size_t k = 0; k < m.marker_pos[c].size(); ++k)
                out << ' ' << marker_name(m, c, static_cast<int>(k));
        out << ";\n";
        for (int i = 0; i < o.lines; ++i) {
            out << line_name(m, i);
            for (char code : codes[i]) out << ' ' << code;
            out << ";\n";
        }
    }
    out << "*MarkerEnd*;\n\n*TraitBegin*\n";
    // These conditions must match those of the header and of the rows below, or the columns would
    // no longer line up with their titles.
    if (o.environments > 1) out << "Env ";
    if (o.replications > 1) out << "Rep ";
    out << "Cross";
    for (int t = 0; t < o.traits; ++t) out << " T" << t + 1;
    out << ";\n";
    for (std::size_t j = 0; j < obs.size(); ++j) {
        const Observation& ob = obs[j];
        if (o.environments > 1) out << o.env_labels[ob.env] << ' ';
        if (o.replications > 1) out << 'R' << ob.rep + 1 << ' ';
        out << line_name(m, crosses[ob.cross].first) << 'x' << line_name(m, crosses[ob.cross].second);
        for (int t = 0; t < o.traits; ++t)
            out << ' ' << (std::isnan(values[t][j]) ? std::string(".") : format_fixed(values[t][j], 4));
        out << ";\n";
    }
    out << "*TraitEnd*;\n";
}

namespace {

// Closing flushes the buffer, so a failed write, as on a full disk, may show only afterwards; the
// state is therefore tested after the close.
void finish(std::ofstream& out, const std::string& file) {
    out.close();
    if (!out) throw "cannot write \"" + file + "\"";
}

}  // namespace

void write_files(const Model& m, const std::vector<Line>& lines, const std::vector<std::pair<int, int>>& crosses,
                 const std::vector<Observation>& obs, const std::vector<std::vector<double>>& values) {
    std::ofstream map(m.opt.map_file);
    if (!map) throw "cannot create \"" + m.opt.map_file + "\"";
    write_map(m, map);
    finish(map, m.opt.map_file);
    // The map is already finished at this point, so a failure from here on leaves it on disk.
    std::ofstream data(m.opt.data_file);
    if (!data) throw "cannot create \"" + m.opt.data_file + "\"";
    write_data(m, lines, crosses, obs, values, data);
    finish(data, m.opt.data_file);
}

}  // namespace hv_sim

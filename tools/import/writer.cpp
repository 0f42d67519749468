/*
 * Builds the texts of the map file and the data file in memory and returns them as strings. Both
 * functions walk the same map_layout, so markers come in the same order in both files, and a
 * marker of the genotype set that the layout leaves out appears in neither. format_cm prints the
 * map's distances.
 */
#include "tools/import/writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace hv_import {

std::string format_cm(double v) {
    char buf[64];
    // Rounding first removes the noise of a subtraction, so 2.1 - 1 prints as 1.1. The format
    // always writes a decimal point, which stops the stripping of zeros: 10.000000 becomes "10."
    // and then "10". A tiny negative value ends as "-0" and is returned as "0".
    std::snprintf(buf, sizeof buf, "%.6f", std::round(v * 1e6) / 1e6);
    std::string s = buf;
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

std::string map_file_text(const map_layout& layout, const std::string& map_function) {
    std::ostringstream out;
    out << "# Genetic map written by harrowvine-import\n";
    out << "_Chromosomes " << layout.chromosomes.size() << "\n_MarkerNumbers";
    std::size_t longest = 0;
    for (const auto& c : layout.chromosomes) {
        out << ' ' << c.markers.size();
        longest = std::max(longest, c.markers.size());
    }
    out << "\n_DistanceUnit cM\n_MapFunction " << map_function << "\n*MapBegin*\nMarker";
    for (const auto& c : layout.chromosomes) out << ' ' << c.name;
    out << '\n';
    for (std::size_t k = 0; k < longest; ++k) {
        out << k + 1;
        for (const auto& c : layout.chromosomes) {
            // A chromosome that has run out of markers writes nothing. With 3 and 2 markers, row 3
            // holds one value; the counts in _MarkerNumbers tell which chromosomes reach a row.
            if (k >= c.markers.size()) continue;
            // Positions must already ascend within a chromosome, or a negative distance is
            // written.
            const double d = k == 0 ? c.markers[0].position : c.markers[k].position - c.markers[k - 1].position;
            out << ' ' << format_cm(d);
        }
        out << '\n';
    }
    out << "*MapEnd*\n";
    return out.str();
}

std::string data_file_text(const genotype_set& set, const map_layout& layout, const data_contents& contents) {
    // The pointer must be set, as it is used unchecked. The mother and father lists need an entry
    // for each phenotype row, and so do the environments and replications when their flags are on.
    const phenotype_set& p = *contents.phenotypes;
    std::ostringstream out;
    out << "# Immortalized-F2 seed data written by harrowvine-import\n"
        << "_Population IF2RND\n"
        << "_Mode " << contents.mode << '\n'
        << "_Genotypes " << set.lines.size() << '\n'
        << "_Observations " << p.rows.size() << '\n'
        << "_TotalMarker " << layout.markers() << '\n'
        << "_TraitNumber " << p.trait_names.size() << '\n'
        << "_MarkerCode P1=" << code_p1 << " P2=" << code_p2 << " F1=" << code_f1 << " F1P1=" << code_f1p1
        << " F1P2=" << code_f1p2 << '\n'
        << "_Environments " << (contents.environments ? "yes" : "no") << '\n'
        << "_Replications " << (contents.replications ? "yes" : "no") << "\n\n";

    out << "*MarkerBegin*\nLine";
    for (const auto& c : layout.chromosomes) {
        for (const auto& m : c.markers) out << ' ' << set.markers[m.marker];
    }
    out << ";\n";
    for (std::size_t i = 0; i < set.lines.size(); ++i) {
        out << set.lines[i];
        for (const auto& c : layout.chromosomes) {
            // Calls are stored by marker, then line, while the file has one row per line, so the
            // indices are swapped here.
            for (const auto& m : c.markers) out << ' ' << set.calls[m.marker][i];
        }
        out << ";\n";
    }
    out << "*MarkerEnd*;\n\n*TraitBegin*\n";
    if (contents.environments) out << "Environment ";
    if (contents.replications) out << "Replication ";
    out << "Cross";
    for (const auto& t : p.trait_names) out << ' ' << t;
    out << ";\n";
    for (std::size_t j = 0; j < p.rows.size(); ++j) {
        if (contents.environments) out << p.environments[j] << ' ';
        if (contents.replications) out << p.replications[j] << ' ';
        out << set.lines[contents.mother[j]] << 'x' << set.lines[contents.father[j]];
        for (const auto& v : p.values) out << ' ' << v[j];
        out << ";\n";
    }
    out << "*TraitEnd*;\n";
    return out.str();
}

}  // namespace hv_import

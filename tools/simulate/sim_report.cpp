/*
 * Writes the plain-text report of a run to a stream. print_report goes from the run's settings and
 * variances to the true QTLs and their environment interactions, and hands over to print_pairs
 * when the model has epistatic pairs. Both tables build their rows from pad and locus_cells, so
 * the title lines and the row cells must use the same widths. The model counts chromosomes,
 * markers, traits and environments from 0, while the report prints them from 1.
 */
#include "tools/simulate/sim_report.h"

#include <algorithm>
#include <string>

#include "tools/simulate/sim_files.h"
#include "tools/simulate/sim_text.h"

namespace hv_sim {

namespace {

// A cell as wide as its column or wider still gets one space, so two cells never run together,
// though the rest of that row shifts: width 5 turns "ab" into "ab" plus three spaces, and "abcde"
// into "abcde" plus one.
std::string pad(const std::string& s, std::size_t w) {
    return s.size() >= w ? s + " " : s + std::string(w - s.size(), ' ');
}

// Left marker (from 0) of the interval of chromosome chr holding position pos
// (the last interval for the last marker).
int interval_of(const Model& m, int chr, double pos) {
    const std::vector<double>& at = m.marker_pos[chr];
    // The bound k + 2 < size keeps k + 1 a valid marker, which locus_cells relies on; the
    // chromosome needs at least two markers. With markers at 0, 10, 20, position 10 gives k = 1,
    // and so does 20, because k may not pass 1. The 1e-9 puts a position a rounding error below a
    // marker into the interval that starts there.
    int k = 0;
    while (k + 2 < static_cast<int>(at.size()) && pos >= at[k + 1] - 1e-9) ++k;
    return k;
}

// Report cells of a locus: chr-int, interval, position, from_left.
std::string locus_cells(const Model& m, int chr, double pos) {
    const int k = interval_of(m, chr, pos);
    // With markers at 0, 10, 20, 30, position 25 on chromosome 0 has k = 2 and prints "1-3", the
    // names of the third and fourth markers, 25.0 and 5.0. The widths 9, 14, 10, 11 are repeated
    // in the title lines of both tables.
    return pad(std::to_string(chr + 1) + "-" + std::to_string(k + 1), 9) +
           pad(marker_name(m, chr, k) + "-" + marker_name(m, chr, k + 1), 14) + pad(format_fixed(pos, 1), 10) +
           pad(format_fixed(pos - m.marker_pos[chr][k], 1), 11);
}

// The true epistatic pairs and their interactions with the environments.
void print_pairs(const Model& m, std::ostream& out) {
    const Options& o = m.opt;
    out << "\nTrue epistatic pairs" << (o.traits > 1 ? (o.shared ? " (every trait)" : " (trait T1)") : "")
        << " (AmAe: maternal at locus 1 x offspring at locus 2; AeAm: offspring at locus 1 x maternal at locus 2):\n";
    out << pad("Pair", 5) << pad("chr-int", 9) << pad("interval", 14) << pad("position", 10) << pad("from_left", 11)
        << pad("chr-int", 9) << pad("interval", 14) << pad("position", 10) << pad("from_left", 11) << pad("AmAm", 9)
        << pad("AeAe", 9) << pad("AmAe", 9) << "AeAm\n";
    for (std::size_t i = 0; i < m.epis.size(); ++i) {
        const EpiPair& p = m.epis[i];
        out << pad(std::to_string(i + 1), 5) << locus_cells(m, p.chr[0], p.pos[0])
            << locus_cells(m, p.chr[1], p.pos[1]);
        // The last effect is left unpadded so that rows end without trailing blanks.
        for (int e = 0; e < 4; ++e) out << (e < 3 ? pad(format_fixed(p.eff[e], 4), 9) : format_fixed(p.eff[e], 4));
        out << "\n";
    }
    // The order follows the index e of eff and env_eff, which is also the order of the effect
    // columns above.
    const char* names[4] = {"AmAmE", "AeAeE", "AmAeE", "AeAmE"};
    bool header = false;
    for (std::size_t i = 0; i < m.epis.size(); ++i)
        for (int e = 0; e < 4; ++e) {
            const std::vector<double>& v = m.epis[i].env_eff[e];
            // all_of is true for an empty vector too, so an effect without any interaction values
            // is skipped just like one whose values are all zero.
            if (std::all_of(v.begin(), v.end(), [](double x) { return x == 0.0; })) continue;
            // The heading waits for the first non-zero interaction, so a model without any prints
            // no empty section.
            if (!header) out << "\nEpistasis-by-environment effects (environments E1 .. E" << o.environments << "):\n";
            header = true;
            out << "Pair " << i + 1 << ' ' << names[e] << ':';
            for (double x : v) out << ' ' << format_fixed(x, 4);
            out << "\n";
        }
}

}  // namespace

void print_report(const Model& m, const std::vector<Observation>& obs, const std::vector<double>& residual_var,
                  double genetic_var, std::ostream& out) {
    const std::size_t n_obs = obs.size();
    const Options& o = m.opt;
    // Any code other than H and HW is reported as Kosambi, so a further map function needs its own
    // branch here.
    const char* fname = o.map_function == "H" ? "Haldane" : o.map_function == "HW" ? "Haldane-Waddington" : "Kosambi";
    out << "harrowvine-simulate, seed " << o.seed << "\n"
        << "Map file " << o.map_file << ": " << o.chromosomes << " chromosome(s) x " << o.markers
        << " markers, spacing " << format_short(o.spacing) << " cM (length " << format_short(m.marker_pos[0].back())
        << " cM), " << fname << " map function\n"
        << "Data file " << o.data_file << ": " << (o.endosperm ? "ENDOSPERM" : "EMBRYO") << " mode, " << o.lines
        << " lines, " << o.crosses << " crosses x " << o.seeds << " seed(s) x " << o.environments
        << " environment(s) x " << o.replications << " replication(s) = " << n_obs << " observations, " << o.traits
        << " trait(s)\n";
    // Without pairs the genetic variance is labelled as QTL variance. With pairs the line also
    // gives the single-locus and epistatic parts, each computed here from the observations, while
    // the total is passed in.
    if (m.epis.empty())
        out << "Trait T1: mean " << format_short(o.mean) << ", QTL variance " << format_fixed(genetic_var, 4)
            << ", residual variance " << format_fixed(residual_var[0], 4) << "\n";
    else
        out << "Trait T1: mean " << format_short(o.mean) << ", genetic variance " << format_fixed(genetic_var, 4)
            << " (single-locus part " << format_fixed(variance(obs, main_part), 4) << ", epistatic part "
            << format_fixed(variance(obs, epistatic_part), 4) << "), residual variance "
            << format_fixed(residual_var[0], 4) << "\n";
    const char* shared_text = m.epis.empty() ? "the QTLs of T1" : "the QTLs and pairs of T1";
    const char* none_text = m.epis.empty() ? "no QTL" : "no QTL or pair";
    // Starts at 1 because T1 has its own line above. residual_var must hold one value per trait,
    // since it is indexed up to o.traits - 1.
    for (int t = 1; t < o.traits; ++t)
        out << "Trait T" << t + 1 << ": " << (o.shared ? shared_text : none_text) << ", residual variance "
            << format_fixed(residual_var[t], 4) << "\n";
    if (o.environments > 1) {
        out << "Environment effects:";
        // env_effects must hold a value for each environment by now; rep_effects likewise for the
        // replications below.
        for (int e = 0; e < o.environments; ++e) out << " E" << e + 1 << ' ' << format_short(o.env_effects[e]);
        out << "\n";
    }
    if (o.replications > 1) {
        out << "Replication effects:";
        for (int r = 0; r < o.replications; ++r) out << " R" << r + 1 << ' ' << format_short(o.rep_effects[r]);
        out << "\n";
    }
    out << "\nTrue QTLs" << (o.traits > 1 ? (o.shared ? " (every trait)" : " (trait T1)") : "") << ":\n";
    if (m.qtls.empty()) {
        out << "none\n";
        // This branch returns before the call at the end of the function, so the pairs of a model
        // without QTLs have to be printed here.
        if (!m.epis.empty()) print_pairs(m, out);
        return;
    }
    out << pad("QTL", 5) << pad("chr-int", 9) << pad("interval", 14) << pad("position", 10) << pad("from_left", 11)
        << pad("Am", 9) << pad("Ae", 9) << pad("Dm", 9) << "De\n";
    for (std::size_t i = 0; i < m.qtls.size(); ++i) {
        const Qtl& q = m.qtls[i];
        out << pad(std::to_string(i + 1), 5) << locus_cells(m, q.chr, q.pos);
        for (int e = 0; e < 4; ++e) out << (e < 3 ? pad(format_fixed(q.eff[e], 4), 9) : format_fixed(q.eff[e], 4));
        out << "\n";
    }
    // Same index order as the Am, Ae, Dm, De columns of the table above.
    const char* names[4] = {"AmE", "AeE", "DmE", "DeE"};
    bool header = false;
    for (std::size_t i = 0; i < m.qtls.size(); ++i)
        for (int e = 0; e < 4; ++e) {
            const std::vector<double>& v = m.qtls[i].env_eff[e];
            if (std::all_of(v.begin(), v.end(), [](double x) { return x == 0.0; })) continue;
            if (!header) out << "\nQTL-by-environment effects (environments E1 .. E" << o.environments << "):\n";
            header = true;
            out << "QTL " << i + 1 << ' ' << names[e] << ':';
            for (double v : m.qtls[i].env_eff[e]) out << ' ' << format_fixed(v, 4);
            out << "\n";
        }
    if (!m.epis.empty()) print_pairs(m, out);
}

}  // namespace hv_sim

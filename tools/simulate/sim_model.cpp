/*
 * Turns the options into a checked model that the later simulation stages read. The options are
 * copied into the model, validated and given their defaults; then marker positions are fixed, and
 * QTLs and pairs from text and from planted lists are checked against them. Last, markers, QTLs
 * and epistatic loci of a chromosome are merged into one sorted list of sites with the
 * recombination fraction of each step. The order matters, because a given marker map replaces the
 * chromosome count that the locus checks use.
 */
#include "tools/simulate/sim_model.h"

#include <algorithm>
#include <cmath>

#include "tools/simulate/sim_text.h"

namespace hv_sim {

// Takes cM and works in Morgans. For 10 cM the results are about 0.0906 with H, 0.1535 with HW and
// 0.0987 with the last formula. All three start at 0 and approach 0.5. An unknown name would fall
// through to the last formula, so build_model admits only H, HW and K.
double recombination(const std::string& f, double d) {
    double x = d / 100.0;
    double h = 0.5 * (1.0 - std::exp(-2.0 * x));
    if (f == "H") return h;
    if (f == "HW") return 2.0 * h / (1.0 + 2.0 * h);
    return 0.5 * std::tanh(2.0 * x);
}

namespace {

// Interaction values per environment from one field of a QTL or pair
// description; what is the option and its text ("--qtl 1:30:...").
std::vector<double> parse_env_field(const std::string& field, int envs, const std::string& what) {
    std::vector<double> v = parse_list(field, '/', what);
    // A single value is shorthand for a contrast with alternating signs that sums to zero: 0.5
    // becomes 0.5, -0.5 in two environments and 0.5, -0.5, 0 in three.
    if (v.size() == 1) {
        double x = v[0];
        v.assign(envs, 0.0);
        for (int e = 0; e < envs; ++e) v[e] = (e % 2 == 0) ? x : -x;
        // With an odd count the last value has no partner of opposite sign, so it is zeroed to
        // keep the sum at zero.
        if (envs % 2 == 1) v[envs - 1] = 0.0;
    } else if (static_cast<int>(v.size()) != envs) {
        throw what + ": an interaction field needs 1 or " + std::to_string(envs) + " values";
    }
    return v;
}

}  // namespace

namespace {

// The marker positions of every chromosome: the given map, or `markers`
// positions `spacing` cM apart on each of `chromosomes`.
std::vector<std::vector<double>> marker_positions(Options& p) {
    std::vector<std::vector<double>> pos;
    if (p.marker_map.empty()) {
        std::vector<double> one;
        // Each position is a product and not a running sum, so rounding errors do not build up
        // along the chromosome.
        for (int k = 0; k < p.markers; ++k) one.push_back(round4(k * p.spacing));
        pos.assign(p.chromosomes, one);
        return pos;
    }
    // Writes through the reference into the model's options: a given map overrides the chromosome
    // count, and markers becomes the largest count on one chromosome, which the file writer uses
    // for its rows and name widths.
    p.chromosomes = static_cast<int>(p.marker_map.size());
    p.markers = 0;
    for (std::size_t c = 0; c < p.marker_map.size(); ++c) {
        const std::vector<double>& given = p.marker_map[c];
        const std::string what = "marker map, chromosome " + std::to_string(c + 1);
        if (given.size() < 2) throw what + ": at least 2 markers needed";
        if (given[0] != 0) throw what + ": the first marker must be at 0 cM";
        std::vector<double> one;
        for (std::size_t k = 0; k < given.size(); ++k) {
            one.push_back(round4(given[k]));
            // The test uses the rounded positions, so two markers that become equal by rounding
            // are refused. The negated form refuses NaN as well.
            if (k > 0 && !(one[k] > one[k - 1] && one[k] - one[k - 1] <= 200))
                throw what + ": markers must follow each other by above 0 and at most 200 cM";
        }
        p.markers = std::max(p.markers, static_cast<int>(one.size()));
        pos.push_back(one);
    }
    return pos;
}

// Checks a planted QTL or pair locus: chromosome and position on the map.
void check_locus(const Model& m, int chr, double pos, const std::string& what) {
    if (chr < 0 || chr >= m.opt.chromosomes) throw what + ": no chromosome " + std::to_string(chr + 1);
    // The tiny tolerance lets a locus computed to lie on the last marker pass despite
    // floating-point error.
    if (pos < 0 || pos > m.marker_pos[chr].back() + 1e-9)
        throw what + ": position outside 0 .. " + format_short(m.marker_pos[chr].back()) + " cM";
}

// Checks the interaction values of a planted QTL or pair: none, or one per environment.
void check_env_values(const std::vector<double> (&v)[4], int envs, const std::string& what) {
    for (int e = 0; e < 4; ++e)
        if (!v[e].empty() && static_cast<int>(v[e].size()) != envs)
            throw what + ": an interaction needs one value per environment";
}

}  // namespace

Model build_model(const Options& o) {
    Model m;
    // p refers to the copy inside the model, so the defaults filled in below reach the later
    // stages and the caller's options stay as they were.
    m.opt = o;
    Options& p = m.opt;
    // Skipped for a given map, whose counts and distances are set and checked in marker_positions.
    if (p.marker_map.empty()) {
        if (p.chromosomes < 1) throw std::string("--chromosomes must be at least 1");
        if (p.markers < 2) throw std::string("--markers must be at least 2");
        // A length takes precedence over a spacing and is divided by the number of gaps: 100 cM
        // with 11 markers gives 10 cM.
        if (p.length_given) p.spacing = round4(p.length / (p.markers - 1));
        p.spacing = round4(p.spacing);
        if (!(p.spacing > 0 && p.spacing <= 200))
            throw std::string("marker spacing must be above 0 and at most 200 cM");
    }
    if (p.map_function != "H" && p.map_function != "HW" && p.map_function != "K")
        throw "--map-function must be H, HW or K, not \"" + p.map_function + "\"";
    if (p.lines < 2) throw std::string("--lines must be at least 2");
    // Counts ordered pairs of different lines, so a cross and its reciprocal are two: 3 lines
    // allow 6 crosses.
    const long max_crosses = static_cast<long>(p.lines) * (p.lines - 1);
    if (p.crosses < 1 || p.crosses > max_crosses)
        throw "--crosses must be between 1 and " + std::to_string(max_crosses);
    if (p.seeds < 1) throw std::string("--seeds must be at least 1");
    if (p.environments < 1) throw std::string("--environments must be at least 1");
    if (p.replications < 1) throw std::string("--replications must be at least 1");
    if (p.env_effects.empty()) p.env_effects.assign(p.environments, 0.0);
    if (static_cast<int>(p.env_effects.size()) != p.environments)
        throw std::string("--env-effects needs one value per environment");
    if (p.env_labels.empty())
        for (int e = 0; e < p.environments; ++e) p.env_labels.push_back("E" + std::to_string(e + 1));
    if (static_cast<int>(p.env_labels.size()) != p.environments)
        throw std::string("environment labels: one per environment needed");
    for (std::size_t e = 0; e < p.env_labels.size(); ++e) {
        const std::string& l = p.env_labels[e];
        // The label is written as one field of a space-separated row that ends with a semicolon,
        // so a blank or semicolon inside it would break the trait block.
        if (l.empty() || l.find_first_of(" \t\r\n;") != std::string::npos)
            throw "environment label \"" + l + "\" must be a word";
        // Searches only the labels before this one; finding it there means a duplicate.
        if (std::find(p.env_labels.begin(), p.env_labels.begin() + e, l) != p.env_labels.begin() + e)
            throw "environment label \"" + l + "\" given twice";
    }
    if (p.rep_effects.empty()) p.rep_effects.assign(p.replications, 0.0);
    if (static_cast<int>(p.rep_effects.size()) != p.replications)
        throw std::string("--rep-effects needs one value per replication");
    if (!(p.heritability > 0 && p.heritability <= 1)) throw std::string("--heritability must be above 0 and at most 1");
    if (p.residual_sd_given && p.residual_sd < 0) throw std::string("--residual-sd must be at least 0");
    if (p.traits < 1) throw std::string("--traits must be at least 1");
    if (!(p.missing_geno >= 0 && p.missing_geno < 1)) throw std::string("--missing-genotypes must be in [0, 1)");
    if (!(p.missing_trait >= 0 && p.missing_trait < 1)) throw std::string("--missing-traits must be in [0, 1)");
    const long obs = p.crosses * p.seeds * p.environments * p.replications;
    if (obs > 10000000L) throw std::string("more than 10000000 observations requested");

    // Has to precede the locus checks, which need the positions and the final chromosome count.
    m.marker_pos = marker_positions(p);

    for (const std::string& text : p.qtl_specs) {
        std::vector<std::string> f = split(text, ':');
        if (f.size() != 6 && f.size() != 10)
            throw "--qtl " + text + ": expected CHR:POS:Am:Ae:Dm:De or 10 fields with the interactions";
        Qtl q;
        long chr = parse_int(f[0], "--qtl " + text);
        if (chr < 1 || chr > p.chromosomes) throw "--qtl " + text + ": no chromosome " + f[0];
        q.chr = static_cast<int>(chr - 1);
        q.pos = parse_double(f[1], "--qtl " + text);
        check_locus(m, q.chr, q.pos, "--qtl " + text);
        // Fields 2 to 5 are the main effects in the order Am, Ae, Dm, De; fields 6 to 9, when
        // given, are their interactions in the same order.
        for (int e = 0; e < 4; ++e) q.eff[e] = parse_double(f[2 + e], "--qtl " + text);
        if (f.size() == 10) {
            if (p.environments < 2) throw "--qtl " + text + ": interaction effects need at least 2 environments";
            for (int e = 0; e < 4; ++e) q.env_eff[e] = parse_env_field(f[6 + e], p.environments, "--qtl " + text);
        }
        m.qtls.push_back(q);
    }
    for (std::size_t i = 0; i < p.planted_qtls.size(); ++i) {
        const Qtl& q = p.planted_qtls[i];
        const std::string what = "planted QTL " + std::to_string(i + 1);
        check_locus(m, q.chr, q.pos, what);
        check_env_values(q.env_eff, p.environments, what);
        // Planted QTLs follow those from text, so an index into m.qtls counts the text ones first.
        // Their chromosome is already zero-based.
        m.qtls.push_back(q);
    }

    for (const std::string& text : p.epi_specs) {
        const std::string what = "--epi " + text;
        std::vector<std::string> f = split(text, ':');
        if (f.size() != 8 && f.size() != 12)
            throw what + ": expected CHR1:POS1:CHR2:POS2:AmAm:AeAe:AmAe:AeAm or 12 fields with the interactions";
        EpiPair e;
        for (int l = 0; l < 2; ++l) {
            // Locus 0 reads fields 0 and 1, locus 1 fields 2 and 3; the effects follow from field
            // 4 and the interactions from field 8.
            long chr = parse_int(f[2 * l], what);
            if (chr < 1 || chr > p.chromosomes) throw what + ": no chromosome " + f[2 * l];
            e.chr[l] = static_cast<int>(chr - 1);
            e.pos[l] = parse_double(f[2 * l + 1], what);
            check_locus(m, e.chr[l], e.pos[l], what);
        }
        // Strict order matters because AmAe and AeAm differ in which locus is the maternal one.
        // Two loci at the same position are refused too.
        if (!(e.chr[0] < e.chr[1] || (e.chr[0] == e.chr[1] && e.pos[0] < e.pos[1])))
            throw what + ": the first locus must come before the second in map order";
        for (int k = 0; k < 4; ++k) e.eff[k] = parse_double(f[4 + k], what);
        if (f.size() == 12) {
            if (p.environments < 2) throw what + ": interaction effects need at least 2 environments";
            for (int k = 0; k < 4; ++k) e.env_eff[k] = parse_env_field(f[8 + k], p.environments, what);
        }
        m.epis.push_back(e);
    }
    for (std::size_t i = 0; i < p.planted_epis.size(); ++i) {
        const EpiPair& e = p.planted_epis[i];
        const std::string what = "planted pair " + std::to_string(i + 1);
        for (int l = 0; l < 2; ++l) check_locus(m, e.chr[l], e.pos[l], what);
        if (!(e.chr[0] < e.chr[1] || (e.chr[0] == e.chr[1] && e.pos[0] < e.pos[1])))
            throw what + ": the first locus must come before the second in map order";
        check_env_values(e.env_eff, p.environments, what);
        m.epis.push_back(e);
    }
    for (EpiPair& e : m.epis)
        for (int l = 0; l < 2; ++l) {
            // Pairs that share a locus share one entry, matched by exact position. Pairs A-B and
            // A-C give the entries A, B, C and the indices 0, 1 and 0, 2.
            std::size_t i = 0;
            while (i < m.epi_loci.size() && !(m.epi_loci[i].chr == e.chr[l] && m.epi_loci[i].pos == e.pos[l])) ++i;
            if (i == m.epi_loci.size()) m.epi_loci.push_back({e.chr[l], e.pos[l]});
            e.locus[l] = static_cast<int>(i);
        }

    m.sites.resize(p.chromosomes);
    m.step_r.resize(p.chromosomes);
    for (int c = 0; c < p.chromosomes; ++c) {
        std::vector<Site>& s = m.sites[c];
        // A site carries its marker index or its QTL index, with -1 where it has none.
        for (std::size_t k = 0; k < m.marker_pos[c].size(); ++k)
            s.push_back({m.marker_pos[c][k], static_cast<int>(k), -1});
        for (std::size_t q = 0; q < m.qtls.size(); ++q)
            if (m.qtls[q].chr == c) s.push_back({m.qtls[q].pos, -1, static_cast<int>(q)});
        // An epistatic locus at a QTL's position is that QTL's site (the first such QTL).
        for (std::size_t l = 0; l < m.epi_loci.size(); ++l) {
            if (m.epi_loci[l].chr != c) continue;
            // Only QTL sites are searched. A locus at a marker's position gets a site of its own,
            // joined to the marker by a step of 0 cM and so a recombination fraction of 0.
            auto at_qtl = std::find_if(s.begin(), s.end(),
                                       [&](const Site& x) { return x.qtl >= 0 && x.pos == m.epi_loci[l].pos; });
            if (at_qtl != s.end())
                at_qtl->locus = static_cast<int>(l);
            else
                s.push_back({m.epi_loci[l].pos, -1, -1, static_cast<int>(l)});
        }
        // Being stable, the sort keeps markers before QTLs and QTLs before separate epistatic loci
        // at equal positions, which makes the order of sites reproducible.
        std::stable_sort(s.begin(), s.end(), [](const Site& a, const Site& b) { return a.pos < b.pos; });
        // Entry k belongs to the step from site k - 1 to site k, so entry 0 has no step and stays
        // 0. Sites at 0, 10 and 14 cM get the fractions of 10 and 4 cM.
        m.step_r[c].assign(s.size(), 0.0);
        for (std::size_t k = 1; k < s.size(); ++k)
            m.step_r[c][k] = recombination(p.map_function, std::max(0.0, s[k].pos - s[k - 1].pos));
    }
    return m;
}

}  // namespace hv_sim

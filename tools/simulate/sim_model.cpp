#include "tools/simulate/sim_model.h"

#include <algorithm>
#include <cmath>

#include "tools/simulate/sim_text.h"

namespace hv_sim {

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
    if (v.size() == 1) {
        double x = v[0];
        v.assign(envs, 0.0);
        for (int e = 0; e < envs; ++e) v[e] = (e % 2 == 0) ? x : -x;
        if (envs % 2 == 1) v[envs - 1] = 0.0;
    } else if (static_cast<int>(v.size()) != envs) {
        throw what + ": an interaction field needs 1 or " + std::to_string(envs) + " values";
    }
    return v;
}

}  // namespace

Model build_model(const Options& o) {
    Model m;
    m.opt = o;
    Options& p = m.opt;
    if (p.chromosomes < 1) throw std::string("--chromosomes must be at least 1");
    if (p.markers < 2) throw std::string("--markers must be at least 2");
    if (p.length_given) p.spacing = round4(p.length / (p.markers - 1));
    p.spacing = round4(p.spacing);
    if (!(p.spacing > 0 && p.spacing <= 200)) throw std::string("marker spacing must be above 0 and at most 200 cM");
    if (p.map_function != "H" && p.map_function != "HW" && p.map_function != "K")
        throw "--map-function must be H, HW or K, not \"" + p.map_function + "\"";
    if (p.lines < 2) throw std::string("--lines must be at least 2");
    const long max_crosses = static_cast<long>(p.lines) * (p.lines - 1);
    if (p.crosses < 1 || p.crosses > max_crosses)
        throw "--crosses must be between 1 and " + std::to_string(max_crosses);
    if (p.seeds < 1) throw std::string("--seeds must be at least 1");
    if (p.environments < 1) throw std::string("--environments must be at least 1");
    if (p.replications < 1) throw std::string("--replications must be at least 1");
    if (p.env_effects.empty()) p.env_effects.assign(p.environments, 0.0);
    if (static_cast<int>(p.env_effects.size()) != p.environments)
        throw std::string("--env-effects needs one value per environment");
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

    for (int k = 0; k < p.markers; ++k) m.marker_pos.push_back(round4(k * p.spacing));
    const double chr_len = m.marker_pos.back();

    for (const std::string& text : p.qtl_specs) {
        std::vector<std::string> f = split(text, ':');
        if (f.size() != 6 && f.size() != 10)
            throw "--qtl " + text + ": expected CHR:POS:Am:Ae:Dm:De or 10 fields with the interactions";
        Qtl q;
        long chr = parse_int(f[0], "--qtl " + text);
        if (chr < 1 || chr > p.chromosomes) throw "--qtl " + text + ": no chromosome " + f[0];
        q.chr = static_cast<int>(chr - 1);
        q.pos = parse_double(f[1], "--qtl " + text);
        if (q.pos < 0 || q.pos > chr_len + 1e-9)
            throw "--qtl " + text + ": position outside 0 .. " + format_short(chr_len) + " cM";
        for (int e = 0; e < 4; ++e) q.eff[e] = parse_double(f[2 + e], "--qtl " + text);
        if (f.size() == 10) {
            if (p.environments < 2) throw "--qtl " + text + ": interaction effects need at least 2 environments";
            for (int e = 0; e < 4; ++e) q.env_eff[e] = parse_env_field(f[6 + e], p.environments, "--qtl " + text);
        }
        m.qtls.push_back(q);
    }

    for (const std::string& text : p.epi_specs) {
        const std::string what = "--epi " + text;
        std::vector<std::string> f = split(text, ':');
        if (f.size() != 8 && f.size() != 12)
            throw what + ": expected CHR1:POS1:CHR2:POS2:AmAm:AeAe:AmAe:AeAm or 12 fields with the interactions";
        EpiPair e;
        for (int l = 0; l < 2; ++l) {
            long chr = parse_int(f[2 * l], what);
            if (chr < 1 || chr > p.chromosomes) throw what + ": no chromosome " + f[2 * l];
            e.chr[l] = static_cast<int>(chr - 1);
            e.pos[l] = parse_double(f[2 * l + 1], what);
            if (e.pos[l] < 0 || e.pos[l] > chr_len + 1e-9)
                throw what + ": position outside 0 .. " + format_short(chr_len) + " cM";
        }
        if (!(e.chr[0] < e.chr[1] || (e.chr[0] == e.chr[1] && e.pos[0] < e.pos[1])))
            throw what + ": the first locus must come before the second in map order";
        for (int k = 0; k < 4; ++k) e.eff[k] = parse_double(f[4 + k], what);
        if (f.size() == 12) {
            if (p.environments < 2) throw what + ": interaction effects need at least 2 environments";
            for (int k = 0; k < 4; ++k) e.env_eff[k] = parse_env_field(f[8 + k], p.environments, what);
        }
        for (int l = 0; l < 2; ++l) {
            std::size_t i = 0;
            while (i < m.epi_loci.size() && !(m.epi_loci[i].chr == e.chr[l] && m.epi_loci[i].pos == e.pos[l])) ++i;
            if (i == m.epi_loci.size()) m.epi_loci.push_back({e.chr[l], e.pos[l]});
            e.locus[l] = static_cast<int>(i);
        }
        m.epis.push_back(e);
    }

    m.sites.resize(p.chromosomes);
    m.step_r.resize(p.chromosomes);
    for (int c = 0; c < p.chromosomes; ++c) {
        std::vector<Site>& s = m.sites[c];
        for (int k = 0; k < p.markers; ++k) s.push_back({m.marker_pos[k], k, -1});
        for (std::size_t q = 0; q < m.qtls.size(); ++q)
            if (m.qtls[q].chr == c) s.push_back({m.qtls[q].pos, -1, static_cast<int>(q)});
        // An epistatic locus at a QTL's position is that QTL's site (the first such QTL).
        for (std::size_t l = 0; l < m.epi_loci.size(); ++l) {
            if (m.epi_loci[l].chr != c) continue;
            auto at_qtl = std::find_if(s.begin(), s.end(), [&](const Site& x) {
                return x.qtl >= 0 && x.pos == m.epi_loci[l].pos;
            });
            if (at_qtl != s.end()) at_qtl->locus = static_cast<int>(l);
            else s.push_back({m.epi_loci[l].pos, -1, -1, static_cast<int>(l)});
        }
        std::stable_sort(s.begin(), s.end(), [](const Site& a, const Site& b) { return a.pos < b.pos; });
        m.step_r[c].assign(s.size(), 0.0);
        for (std::size_t k = 1; k < s.size(); ++k)
            m.step_r[c][k] = recombination(p.map_function, std::max(0.0, s[k].pos - s[k - 1].pos));
    }
    return m;
}

}  // namespace hv_sim

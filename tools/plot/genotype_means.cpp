/*
 * Sorts the seeds of a trait by the marker genotypes of their parents and gives count, mean and
 * standard error per class and environment. at_marker() codes both parents with line_class(),
 * feeds running sums in one pass over the seeds, and then turns them into class means.
 */
#include "tools/plot/genotype_means.h"

#include <cmath>

#include "input/data.h"

namespace {

// 0, 1, 2 for a line coded P1, F1, P2 at the marker; -1 otherwise (missing,
// or a code that leaves two classes open).
int line_class(const data& pop, int chr, int line, int marker) {
    const char c = pop.geno[chr][line][marker];
    if (c == '.') return -1;
    if (c == pop.marker_codes[code_P1]) return 0;
    if (c == pop.marker_codes[code_F1]) return 1;
    if (c == pop.marker_codes[code_P2]) return 2;
    return -1;
}

struct sums {
    int n = 0;
    double mean = 0, sq = 0;  // running mean and sum of squared deviations (Welford)
    void add(double v) {
        ++n;
        // Multiplies the deviation from the old mean by that from the new one, so no values need
        // storing: 2 then 4 gives mean 3 and sq = 2 * 1 = 2, hence a standard error of 1.
        const double d = v - mean;
        mean += d / n;
        sq += d * (v - mean);
    }
    class_mean result(const std::string& label) const {
        class_mean m;
        m.label = label;
        m.n = n;
        m.mean = n > 0 ? mean : 0;
        // One seed has no spread to estimate, so its error is 0.
        m.se = n > 1 ? std::sqrt(sq / (n - 1) / n) : 0;
        return m;
    }
};

}  // namespace

namespace GenotypeMeans {

int nearest_marker(const data& pop, int chr, double pos) {
    int best = 0;
    // The strict comparison leaves ties with the marker of lower index.
    for (int k = 1; k < pop.get_marker_num(chr); ++k)
        if (std::fabs(pop.get_pos(chr, k) - pos) < std::fabs(pop.get_pos(chr, best) - pos)) best = k;
    return best;
}

genotype_means at_marker(const data& pop, int t, int chr, int marker, bool endosperm) {
    genotype_means g;
    g.chr = chr;
    g.marker = marker;
    g.marker_name = pop.marker_names[chr][marker];
    g.endosperm = endosperm;
    const std::vector<std::string> maternal_labels = {"P1", "F1", "P2"};
    const std::vector<std::string> offspring_labels =
        endosperm ? std::vector<std::string>{"P1P1P1", "P1P1P2", "P2P2P1", "P2P2P2"} : maternal_labels;

    const std::vector<std::string> env = pop.get_env_labels(t);
    const bool several = pop.get_env_num() > 1;
    // A single environment gets an empty name, which the plots take as a sign to leave it out of
    // their texts.
    g.environments = several ? pop.env_levels : std::vector<std::string>{""};
    std::vector<std::vector<sums>> mat(g.environments.size(), std::vector<sums>(3));
    std::vector<std::vector<sums>> off(g.environments.size(), std::vector<sums>(offspring_labels.size()));
    Vec y;
    pop.get_trait_values(t, y);
    for (std::size_t j = 0; j < y.size(); ++j) {
        std::size_t e = 0;
        if (several)
            while (e + 1 < g.environments.size() && g.environments[e] != env[j]) ++e;
        const int m = line_class(pop, chr, pop.parents[t][0][j], marker);
        const int f = line_class(pop, chr, pop.parents[t][1][j], marker);
        if (m >= 0)
            mat[e][m].add(y[j]);
        else
            ++g.no_maternal_class;
        // Mother P1 with father P2 gives endosperm class 1 (P1P1P2), the reverse cross class 2
        // (P2P2P1), as the mother's allele counts twice. In the embryo both crosses are F1.
        if ((m == 0 || m == 2) && (f == 0 || f == 2)) {
            // Homozygous parents pass on their one allele.
            const int k = endosperm ? (m == 0 ? (f == 0 ? 0 : 1) : (f == 0 ? 2 : 3)) : (m == f ? m : 1);
            off[e][k].add(y[j]);
        } else {
            ++g.no_offspring_class;
        }
    }
    // Classes without seeds are kept with n = 0, so that each environment has the same classes in
    // the same order.
    for (std::size_t e = 0; e < g.environments.size(); ++e) {
        g.maternal.emplace_back();
        g.offspring.emplace_back();
        for (std::size_t k = 0; k < 3; ++k) g.maternal.back().push_back(mat[e][k].result(maternal_labels[k]));
        for (std::size_t k = 0; k < offspring_labels.size(); ++k)
            g.offspring.back().push_back(off[e][k].result(offspring_labels[k]));
    }
    return g;
}

}  // namespace GenotypeMeans

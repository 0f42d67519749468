// Lines, crosses, seeds and trait values of a simulated experiment.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "tools/simulate/sim_model.h"
#include "tools/simulate/sim_random.h"

namespace hv_sim {

using Haplotype = std::vector<std::uint8_t>;  // allele per site: 0 = P1 allele, 1 = P2 allele

// Two haplotypes of every chromosome of a line: hap[c][0], hap[c][1].
using Line = std::vector<std::vector<Haplotype>>;

struct Observation {
    int env, rep, cross;
    double genetic;    // QTL and pair part, interactions included
    double epistatic;  // the pair part alone (included in genetic)
};

// A gamete of the individual with haplotypes a and b on chromosome c.
Haplotype gamete(const Model& m, int c, const Haplotype& a, const Haplotype& b, Rng& rng);

// The genotyped lines: each an F2-type individual of two F1 gametes.
std::vector<Line> simulate_lines(const Model& m);

// Distinct ordered (mother, father) pairs; mothers run through shuffled rounds
// of all lines, fathers are drawn at random among the lines not yet crossed
// with that mother.
std::vector<std::pair<int, int>> simulate_crosses(const Model& m);

// Genetic values of every observation, order: environment, replication,
// cross, seed.
std::vector<Observation> simulate_seeds(const Model& m, const std::vector<Line>& lines,
                                        const std::vector<std::pair<int, int>>& crosses);

// Variance (divisor n) over the observations of part(ob).
template <class Part>
double variance(const std::vector<Observation>& obs, Part part) {
    double sum = 0, sq = 0;
    for (const Observation& ob : obs) sum += part(ob);
    const double mean = sum / obs.size();
    for (const Observation& ob : obs) sq += (part(ob) - mean) * (part(ob) - mean);
    return sq / obs.size();
}

inline double genetic_part(const Observation& ob) { return ob.genetic; }
inline double epistatic_part(const Observation& ob) { return ob.epistatic; }
inline double main_part(const Observation& ob) { return ob.genetic - ob.epistatic; }

// Trait values per trait and observation; NaN marks a missing value. Sets the
// residual variance of every trait and the genetic variance of trait 1.
std::vector<std::vector<double>> trait_values(const Model& m, const std::vector<Observation>& obs,
                                              std::vector<double>& residual_var, double& genetic_var);

}  // namespace hv_sim

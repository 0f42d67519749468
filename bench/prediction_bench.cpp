// Cost of the genotype prediction: every ordered cross of N lines and its
// best and worst 20 on a model of 5 QTLs and 2 epistatic pairs, and the
// superior genotype of a group of 6 loci joined by pairs (the largest group
// tried in every combination, 9^6 of them) or of 12 (locus by locus).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "mapping/prediction.h"

namespace {

effect_estimates significant(std::array<double, 4> est) {
    effect_estimates e;
    e.est = est;
    e.p = {0.001, 0.001, 0.001, 0.001};
    return e;
}

fitted_effects five_qtl_model() {
    fitted_effects m;
    m.mean = 10;
    for (int q = 0; q < 5; ++q) m.add_qtl(3 * q + 1, 2.5, significant({1.0, 0.5, -0.3, 0.2}));
    m.add_pair(1, 2.5, 4, 2.5, significant({0.4, 0.3, -0.2, 0.1}));
    m.add_pair(7, 2.5, 13, 2.5, significant({-0.4, 0.2, 0.2, 0.1}));
    return m;
}

// Class probabilities of `lines` lines at `loci` loci, drawn from a fixed seed.
std::vector<std::vector<class_prob>> random_probabilities(std::size_t loci, int lines) {
    std::mt19937 gen(20261225);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<std::vector<class_prob>> probs(loci, std::vector<class_prob>(static_cast<std::size_t>(lines)));
    for (auto& locus : probs)
        for (class_prob& p : locus) {
            const double a = u(gen), b = u(gen) * (1 - a);
            p = {a, b, 1 - a - b};
        }
    return probs;
}

void BM_CrossLists(benchmark::State& state) {
    const fitted_effects model = five_qtl_model();
    const genetic_predictor predictor(model, 0.05, -1);
    const auto probs = random_probabilities(model.loci.size(), static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const std::vector<cross_value> all = all_crosses(predictor, probs, false);
        benchmark::DoNotOptimize(extreme_crosses(all, 20, true));
        benchmark::DoNotOptimize(extreme_crosses(all, 20, false));
    }
    state.counters["crosses"] = static_cast<double>(state.range(0) * (state.range(0) - 1));
}
BENCHMARK(BM_CrossLists)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_SuperiorGenotype(benchmark::State& state) {
    // A chain of n loci, each joined to the next by a pair, each with a QTL.
    const int n = static_cast<int>(state.range(0));
    fitted_effects m;
    for (int l = 0; l < n; ++l) m.add_qtl(2 * l + 1, 0.0, significant({0.3, 0.2, 0.1, -0.1}));
    for (int l = 0; l + 1 < n; ++l) m.add_pair(2 * l + 1, 0.0, 2 * l + 3, 0.0, significant({0.5, -0.3, 0.2, 0.1}));
    const genetic_predictor predictor(m, 0.05, -1);
    for (auto _ : state) benchmark::DoNotOptimize(find_superior(predictor, false, true));
}
BENCHMARK(BM_SuperiorGenotype)->Arg(4)->Arg(6)->Arg(12)->Unit(benchmark::kMillisecond);

}  // namespace

// Growth of the mixed model with the number of observations n, on models
// shaped as the program builds them: the heritability model (mean fixed; two
// replications and one genotype level per observation random; iterated
// MINQUE), the effect model by Gibbs sampling (mean and 12 QTL columns fixed,
// two replications random; 1000 kept sweeps, whose cost does not depend on
// n) and by the jackknife (one deletion sample per observation). The fitted
// growth (BigO) is printed after each series.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "models/mixed_model.h"

namespace {

struct lcg {
    std::uint64_t s;
    explicit lcg(std::uint64_t seed) : s(seed) {}
    double next() {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(s >> 11) * (1.0 / 9007199254740992.0);
    }
};

// Response, replication columns and QTL-like coefficient columns (-1, 0, 1
// with genotype frequencies 1/4, 1/2, 1/4) of n observations.
struct design {
    Vec y;
    Mat reps;
    Mat qtl;
    std::vector<std::string> crosses;
};

design make_design(std::size_t n, std::size_t qtl_columns) {
    lcg g(7);
    design d;
    d.y.resize(n);
    d.reps.assign(2, Vec(n, 0.0));
    d.qtl.assign(qtl_columns, Vec(n, 0.0));
    d.crosses.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        d.reps[i % 2][i] = 1.0;
        double v = 10.0 + (i % 2 == 0 ? 0.3 : -0.3);
        for (std::size_t c = 0; c < qtl_columns; ++c) {
            const double u = g.next();
            d.qtl[c][i] = u < 0.25 ? -1.0 : (u < 0.75 ? 0.0 : 1.0);
            if (c < 3) v += 0.5 * d.qtl[c][i];
        }
        d.y[i] = v + (g.next() + g.next() + g.next() - 1.5);
        d.crosses[i] = "cross" + std::to_string(i);
    }
    return d;
}

// One MINQUE(1) step (range(1) = 0) or the whole iterated MINQUE, which
// takes up to 11 steps as the data need them.
void BM_HeritabilityModel(benchmark::State& state) {
    const design d = make_design(static_cast<std::size_t>(state.range(0)), 0);
    for (auto _ : state) {
        mixed_model m;
        m.import(d.y);
        m.push_back_X(Vec(d.y.size(), 1.0));
        m.push_back_U(d.reps);
        m.push_back_U_labels(d.crosses);
        if (state.range(1) != 0)
            m.minque_iterative();
        else
            m.minque1();
        benchmark::DoNotOptimize(m._var.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_HeritabilityModel)
    ->ArgNames({"n", "iterated"})
    ->ArgsProduct({{3000, 10000, 30000}, {0}})
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_HeritabilityModel)
    ->ArgNames({"n", "iterated"})
    ->ArgsProduct({{3000, 10000, 30000}, {1}})
    ->Unit(benchmark::kMillisecond);

mixed_model effect_model(const design& d) {
    mixed_model m;
    m.import(d.y);
    m.push_back_X(Vec(d.y.size(), 1.0));
    m.push_back_X(d.qtl);
    m.push_back_U(d.reps);
    return m;
}

void BM_EffectModelGibbs(benchmark::State& state) {
    const design d = make_design(static_cast<std::size_t>(state.range(0)), 12);
    for (auto _ : state) {
        mixed_model m = effect_model(d);
        m.gibbs_sampling(1000);
        benchmark::DoNotOptimize(m._b.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_EffectModelGibbs)->Arg(3000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_EffectModelJackknife(benchmark::State& state) {
    const design d = make_design(static_cast<std::size_t>(state.range(0)), 12);
    for (auto _ : state) {
        mixed_model m = effect_model(d);
        m.jackknife(false, 1);
        benchmark::DoNotOptimize(m._b_se.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_EffectModelJackknife)
    ->Arg(1500)
    ->Arg(3000)
    ->Arg(6000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Complexity(benchmark::oNSquared);

}  // namespace

// The permutation pair scan of the interaction selection (mk_slct_I::
// test_pairs with 1000 permutations) on the map of the bench set: 10
// chromosomes of 21 markers 5 cM apart, 300 observations, one chosen
// interval as background, and the same with two environments crossed with
// the pair columns. Run with OMP_NUM_THREADS=1 for the one-thread figures.
//
// Counters: us/pair, the time per interval pair; product GF/s, the rate of
// the pair-by-pair products (2 x 8 columns x n x 1001 responses per pair;
// the shared marker-pair products do about 0.6 of them).
//
// BM_PairFinish: what a pair costs besides the shared products, alone: its
// 8 x 8 cross product, the generalized inverse of it and the F values of
// 1001 responses from given products (Hend3_MT::FValues_given).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "models/hend3_permu.h"
#include "selection/mk_slct_i.h"
#include "tests/selection/env_population.h"
#include "tests/selection/epi_fixture.h"
#include "tests/selection/sim_population.h"

namespace {

constexpr int permutations = 1000;

std::filesystem::path bench_dir(const char* name) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(dir);
    return dir;
}

template <class Selector>
void time_pair_scan(benchmark::State& state, Selector& s, int chosen, int n) {
    selection_options options;
    options.thresholds = threshold_choice::permutation(permutations);
    s.init(options);
    epi::blank_state(s);
    epi::choose(s, 0, {chosen});
    const long N = s.get_interval_num();
    for (auto _ : state) s.test_pairs();
    const double pairs = static_cast<double>(N * (N - 1) / 2);
    const int levels = s.pair_levels(0);
    state.counters["us/pair"] =
        benchmark::Counter(pairs * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["product GF/s"] = benchmark::Counter(pairs * 2.0 * 8 * levels * n * (permutations + 1) * 1e-9,
                                                        benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PairScan(benchmark::State& state) {
    sim::design d;
    d.markers = std::vector<int>(10, 21);
    d.spacing = 5;
    d.lines = 150;
    d.observations = 300;
    d.qtls = {{0, 6, 1.0, 0.6, 0.0, 0.0}, {3, 12, 0.0, 0.8, 0.5, 0.0}};
    const std::unique_ptr<data> pop = sim::load(d, bench_dir("hv_pair_scan_bench").string());
    mk_slct_I s(*pop);
    time_pair_scan(state, s, 45, d.observations);
}
BENCHMARK(BM_PairScan)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PairScanEnvironments(benchmark::State& state) {
    envsim::design d;
    d.markers = std::vector<int>(10, 21);
    d.spacing = 5;
    d.lines = 150;
    d.crosses = 150;
    d.envs = {"E1", "E2"};
    d.env_effect = {0.5, -0.5};
    const std::unique_ptr<data> pop = envsim::load(d, bench_dir("hv_pair_scan_env_bench").string());
    mk_slct_I s(*pop, mk_slct::columns::by_environment);
    time_pair_scan(state, s, 45, d.crosses * 2);
}
BENCHMARK(BM_PairScanEnvironments)->Unit(benchmark::kMillisecond)->UseRealTime();

// Deterministic values (not the analysis stream).
struct lcg {
    std::uint64_t s;
    double next() {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(s >> 11) * (1.0 / 9007199254740992.0) - 0.5;
    }
};

void BM_PairFinish(benchmark::State& state) {
    const int n = 300, c = 8;
    lcg g{3};
    Vec y(static_cast<std::size_t>(n));
    for (double& v : y) v = g.next();
    Hend3_Permu h(permutations);
    const Mat base = {Vec(static_cast<std::size_t>(n), 1.0)};
    h.init(y);
    h.CalcuYY();
    h.PushBackX(base);
    h.FitBase();
    const int ny = h.trait_num();
    // 8 columns and their products with the responses.
    Mat X(c, Vec(static_cast<std::size_t>(n)));
    for (Vec& col : X)
        for (double& v : col) v = g.next();
    Vec xy(static_cast<std::size_t>(c) * ny);
    std::vector<const double*> x(c);
    for (int j = 0; j < c; ++j) {
        x[j] = X[j].data();
        for (int t = 0; t < ny; ++t) {
            double sum = 0;
            for (int i = 0; i < n; ++i) sum += h.responses()[t][i] * X[j][i];
            xy[static_cast<std::size_t>(j) * ny + t] = sum;
        }
    }
    std::vector<const double*> cols(c);
    for (int j = 0; j < c; ++j) cols[j] = xy.data() + static_cast<std::size_t>(j) * ny;
    Hend3_workspace ws;
    Hend3_result res;
    Vec F;
    for (auto _ : state) {
        h.FValues_given(x.data(), c, cols.data(), 1, F, ws, &res);
        benchmark::DoNotOptimize(F.data());
    }
}
BENCHMARK(BM_PairFinish)->Unit(benchmark::kMicrosecond);

}  // namespace

// Benchmarks of the model layer: permutation F values, single-response F
// tests on a large base, the Gibbs sampler and the jackknife.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "models/hend3_permu.h"
#include "models/hend3_st.h"
#include "models/mixed_model.h"

// Every allocation of the program is counted, so a benchmark can report the
// allocations made per call of the code it times. The library's own
// operator delete releases with free, which matches this malloc.
static std::atomic<long> allocations{0};

__attribute__((noinline)) void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

namespace {

// Allocations per iteration of the timed loop.
struct allocation_meter {
    long start = allocations.load();
    void report(benchmark::State& state) const {
        state.counters["allocs/call"] =
            benchmark::Counter(static_cast<double>(allocations.load() - start), benchmark::Counter::kAvgIterations);
    }
};

// Deterministic test data (not the analysis stream).
struct lcg {
    std::uint64_t s;
    explicit lcg(std::uint64_t seed) : s(seed) {}
    double next() {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(s >> 11) * (1.0 / 9007199254740992.0) - 0.5;
    }
};

Mat random_cols(lcg& g, int n, int c) {
    Mat m(static_cast<std::size_t>(c), Vec(static_cast<std::size_t>(n)));
    for (Vec& col : m)
        for (double& v : col) v = g.next();
    return m;
}

Mat group_columns(int n, int groups) {
    Mat U(static_cast<std::size_t>(groups), Vec(static_cast<std::size_t>(n), 0.0));
    for (int i = 0; i < n; ++i) U[static_cast<std::size_t>(i % groups)][static_cast<std::size_t>(i)] = 1.0;
    return U;
}

constexpr int n_obs = 300;
constexpr int permutations = 1000;

// FValues of a c-column factor over the residual and 1000 shuffles
// (1001 responses); about 2 n c 1001 floating-point operations per call.
void BM_FValues(benchmark::State& state) {
    const int c = static_cast<int>(state.range(0));
    lcg g(1);
    const Vec y = random_cols(g, n_obs, 1)[0];
    const Mat base = {Vec(n_obs, 1.0), random_cols(g, n_obs, 1)[0]};
    const Mat X = random_cols(g, n_obs, c);
    Hend3_Permu h(permutations);
    h.init(y);
    h.CalcuYY();
    h.PushBackX(base);
    h.FitBase();
    Vec F;
    h.FValues(X, F);  // warm-up: the buffers grow once
    const allocation_meter meter;
    for (auto _ : state) {
        h.FValues(X, F);
        benchmark::DoNotOptimize(F.data());
    }
    meter.report(state);
    const double flops = 2.0 * n_obs * c * (permutations + 1);
    state.counters["flops"] = benchmark::Counter(flops, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FValues)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);

// The const form with a caller workspace, as concurrent callers would use it.
void BM_FValuesConst(benchmark::State& state) {
    const int c = static_cast<int>(state.range(0));
    lcg g(1);
    const Vec y = random_cols(g, n_obs, 1)[0];
    const Mat base = {Vec(n_obs, 1.0), random_cols(g, n_obs, 1)[0]};
    const Mat X = random_cols(g, n_obs, c);
    Hend3_Permu h(permutations);
    h.init(y);
    h.CalcuYY();
    h.PushBackX(base);
    h.FitBase();
    const Hend3_Permu& ch = h;
    Hend3_workspace ws;
    Hend3_result res;
    Vec F;
    ch.FValues(X, F, ws, &res);
    const allocation_meter meter;
    for (auto _ : state) {
        ch.FValues(X, F, ws, &res);
        benchmark::DoNotOptimize(F.data());
    }
    meter.report(state);
    const double flops = 2.0 * n_obs * c * (permutations + 1);
    state.counters["flops"] = benchmark::Counter(flops, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FValuesConst)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);

// Residual and 1000 shuffled copies: the set-up of one permutation tester.
void BM_PermuFitBase(benchmark::State& state) {
    lcg g(2);
    const Vec y = random_cols(g, n_obs, 1)[0];
    const Mat base = {Vec(n_obs, 1.0), random_cols(g, n_obs, 1)[0]};
    for (auto _ : state) {
        Hend3_Permu h(permutations);
        h.init(y);
        h.CalcuYY();
        h.PushBackX(base);
        h.FitBase();
        benchmark::DoNotOptimize(h.permu_Y().data());
    }
}
BENCHMARK(BM_PermuFitBase)->Unit(benchmark::kMicrosecond);

// The same with the permutations looked up in a table shared by the testers.
void BM_PermuFitBaseTable(benchmark::State& state) {
    lcg g(2);
    const Vec y = random_cols(g, n_obs, 1)[0];
    const Mat base = {Vec(n_obs, 1.0), random_cols(g, n_obs, 1)[0]};
    const permutation_table table(n_obs, permutations);
    for (auto _ : state) {
        Hend3_Permu h(permutations, &table);
        h.init(y);
        h.CalcuYY();
        h.PushBackX(base);
        h.FitBase();
        benchmark::DoNotOptimize(h.permu_Y().data());
    }
}
BENCHMARK(BM_PermuFitBaseTable)->Unit(benchmark::kMicrosecond);

// F test of a 4-column factor on a fitted base of `range(0)` columns.
void BM_FTest(benchmark::State& state) {
    const int base_cols = static_cast<int>(state.range(0));
    lcg g(3);
    const Vec y = random_cols(g, n_obs, 1)[0];
    Mat base = random_cols(g, n_obs, base_cols);
    base[0].assign(n_obs, 1.0);
    const Mat X = random_cols(g, n_obs, 4);
    Hend3_ST h;
    h.init(y);
    h.CalcuYY();
    h.PushBackX(base);
    h.FitBase();
    double F = 0.0;
    h.FTest(X, F);
    const allocation_meter meter;
    for (auto _ : state) benchmark::DoNotOptimize(h.FTest(X, F));
    meter.report(state);
}
BENCHMARK(BM_FTest)->Arg(80)->Arg(20)->Unit(benchmark::kMicrosecond);

// Mean plus `range(0) - 1` coefficient columns fixed, replications (4 levels)
// random.
mixed_model effect_model(int fixed) {
    lcg g(4);
    Mat X = random_cols(g, n_obs, fixed);
    X[0].assign(n_obs, 1.0);
    Vec y = random_cols(g, n_obs, 1)[0];
    for (int i = 0; i < n_obs; ++i) {
        const std::size_t si = static_cast<std::size_t>(i);
        y[si] += 0.3 * (i % 4) + (fixed > 1 ? X[1][si] : 0.0);
    }
    mixed_model m;
    m.import(y);
    m.push_back_X(X);
    m.push_back_U(group_columns(n_obs, 4));
    return m;
}

void BM_GibbsSampling(benchmark::State& state) {
    const mixed_model filled = effect_model(25);
    for (auto _ : state) {
        mixed_model m = filled;
        m.gibbs_sampling(20000);
        benchmark::DoNotOptimize(m._b.data());
    }
}
BENCHMARK(BM_GibbsSampling)->Unit(benchmark::kMillisecond)->Iterations(3);

// Leave-one-out jackknife: mean fixed (or 25 fixed columns), one random
// factor of 4 levels, MINQUE(1), GLS.
void BM_Jackknife(benchmark::State& state) {
    const mixed_model filled = effect_model(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        mixed_model m = filled;
        m.jackknife(false, 1);
        benchmark::DoNotOptimize(m._b_se.data());
    }
}
BENCHMARK(BM_Jackknife)->Arg(1)->Arg(25)->Unit(benchmark::kMillisecond)->Iterations(2);

// Variance components of a trait: mean fixed, replications (4 levels) and a
// genotype factor with one level per pair of observations (150 levels)
// random, iterated MINQUE.
void BM_MinqueIterative(benchmark::State& state) {
    lcg g(5);
    Vec y = random_cols(g, n_obs, 1)[0];
    Mat geno(n_obs / 2, Vec(n_obs, 0.0));
    for (int i = 0; i < n_obs; ++i) geno[static_cast<std::size_t>(i / 2)][static_cast<std::size_t>(i)] = 1.0;
    for (int i = 0; i < n_obs; ++i) y[static_cast<std::size_t>(i)] += 0.5 * ((i / 2) % 7);
    for (auto _ : state) {
        mixed_model m;
        m.import(y);
        m.push_back_X(Vec(n_obs, 1.0));
        m.push_back_U(group_columns(n_obs, 4));
        m.push_back_U(geno);
        m._var_method = variance_method::iterative;
        m.minque_iterative();
        benchmark::DoNotOptimize(m._var.data());
    }
}
BENCHMARK(BM_MinqueIterative)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

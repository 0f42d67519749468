// The core's double-precision peak, measured, and the share of it the pair
// tests' dot-product kernel reaches.
//
// BM_PeakFma: twelve independent chains of 256-bit fused multiply-adds, all
// in registers (2 floating-point operations per lane and instruction): the
// highest rate the core can sustain.
// BM_PeakFma512: the same with 512-bit registers (AVX-512), on processors
// that have them; the kernels use that width there.
// BM_PeakMulAdd: the same with separate multiplications and additions, the
// instructions the testers' kernels use (they keep the rounding of the
// scalar loops).
// BM_BlockDots/C: CrossFunc::block_dots of 1001 responses of 300
// observations with C columns, written as the pair scan lays them out (2048
// is about the columns of one block of the scan).
// Rates are in the counter "flops" (floating-point operations per second).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "models/dot_blocks.h"

namespace {

typedef double v4d __attribute__((vector_size(32)));

constexpr int chains = 12;
constexpr long steps = 1 << 16;

__attribute__((target("avx2,fma"), noinline)) double fma_chains(double seed) {
    v4d acc[chains];
    for (int c = 0; c < chains; ++c) acc[c] = v4d{} + seed * (c + 1);
    const v4d a = v4d{} + 0.999999, b = v4d{} + 1e-7;
    for (long s = 0; s < steps; ++s)
#pragma GCC unroll 12
        for (int c = 0; c < chains; ++c) acc[c] = __builtin_ia32_vfmaddpd256(acc[c], a, b);
    v4d sum = v4d{};
    for (int c = 0; c < chains; ++c) sum += acc[c];
    return sum[0] + sum[1] + sum[2] + sum[3];
}

typedef double v8d __attribute__((vector_size(64)));

__attribute__((target("avx512f"), noinline)) double fma512_chains(double seed) {
    v8d acc[chains];
    for (int c = 0; c < chains; ++c) acc[c] = v8d{} + seed * (c + 1);
    const v8d a = v8d{} + 0.999999, b = v8d{} + 1e-7;
    for (long s = 0; s < steps; ++s)
#pragma GCC unroll 12
        for (int c = 0; c < chains; ++c) acc[c] = __builtin_ia32_vfmaddpd512_mask(acc[c], a, b, -1, 4);
    v8d sum = v8d{};
    for (int c = 0; c < chains; ++c) sum += acc[c];
    double total = 0;
    for (int j = 0; j < 8; ++j) total += sum[j];
    return total;
}

__attribute__((target("avx2"), noinline)) double mul_add_chains(double seed) {
    v4d acc[chains];
    for (int c = 0; c < chains; ++c) acc[c] = v4d{} + seed * (c + 1);
    const v4d a = v4d{} + 0.999999, b = v4d{} + 1e-7;
    // Six chains multiply, six add: the multiplier and adder pipes both busy.
    for (long s = 0; s < steps; ++s) {
#pragma GCC unroll 6
        for (int c = 0; c < chains / 2; ++c) acc[c] = acc[c] * a;
#pragma GCC unroll 6
        for (int c = chains / 2; c < chains; ++c) acc[c] = acc[c] + b;
    }
    v4d sum = v4d{};
    for (int c = 0; c < chains; ++c) sum += acc[c];
    return sum[0] + sum[1] + sum[2] + sum[3];
}

// Times chain_steps (flops_per_step floating-point operations per step) on
// a processor that has the instructions it needs (has_feature), and skips
// with the message `missing` on one that has not.
void time_chains(benchmark::State& state, bool has_feature, const char* missing, double (*chain_steps)(double),
                 double flops_per_step) {
    if (!has_feature) {
        state.SkipWithError(missing);
        return;
    }
    double x = 1e-3;
    for (auto _ : state) benchmark::DoNotOptimize(x = chain_steps(x * 1e-9));
    state.counters["flops"] =
        benchmark::Counter(static_cast<double>(steps) * flops_per_step, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PeakFma(benchmark::State& state) {
    time_chains(state, __builtin_cpu_supports("fma"), "no fused multiply-add on this processor", fma_chains,
                chains * 4 * 2);
}
BENCHMARK(BM_PeakFma);

void BM_PeakFma512(benchmark::State& state) {
    time_chains(state, __builtin_cpu_supports("avx512f"), "no AVX-512 on this processor", fma512_chains,
                chains * 8 * 2);
}
BENCHMARK(BM_PeakFma512);

void BM_PeakMulAdd(benchmark::State& state) { time_chains(state, true, "", mul_add_chains, chains * 4); }
BENCHMARK(BM_PeakMulAdd);

struct lcg {
    std::uint64_t s;
    double next() {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(s >> 11) * (1.0 / 9007199254740992.0) - 0.5;
    }
};

void BM_BlockDots(benchmark::State& state) {
    const int rows = 1001, n = 300, c = static_cast<int>(state.range(0));
    lcg g{5};
    std::vector<Vec> y(rows, Vec(n)), x(static_cast<std::size_t>(c), Vec(n));
    for (Vec& v : y)
        for (double& e : v) e = g.next();
    for (Vec& v : x)
        for (double& e : v) e = g.next();
    std::vector<const double*> yp, xp;
    for (const Vec& v : y) yp.push_back(v.data());
    for (const Vec& v : x) xp.push_back(v.data());
    CrossFunc::packed_responses packed;
    CrossFunc::pack_responses(yp.data(), rows, n, packed);
    // The layout of the pair scan: column by column, the responses together.
    std::vector<std::ptrdiff_t> offsets(static_cast<std::size_t>(c));
    for (int j = 0; j < c; ++j) offsets[static_cast<std::size_t>(j)] = static_cast<std::ptrdiff_t>(j) * rows;
    Vec out(static_cast<std::size_t>(rows) * c), scratch;
    for (auto _ : state) {
        CrossFunc::block_dots(packed, xp.data(), c, out.data(), 1, offsets.data(), scratch);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["flops"] = benchmark::Counter(2.0 * rows * n * c, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_BlockDots)->Arg(8)->Arg(64)->Arg(512)->Arg(2048);

}  // namespace

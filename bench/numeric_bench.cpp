// Costs of the numerical kernels in the inner loops of selection and scans.
#include <benchmark/benchmark.h>

#include <random>

#include "numeric/f_dist.h"
#include "numeric/inverse.h"
#include "numeric/mat_func.h"
#include "numeric/shuffle.h"

namespace {

// X'X of n random columns over 3n observations, with the last column a copy
// of the first so the matrix is singular, as factor designs are.
Mat cross_product_matrix(int n) {
    // The fixed seed gives the same matrix for a given n in each run, so the inverse benchmarks
    // below work on equal input.
    std::mt19937 gen(42);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Mat columns(n, Vec(3 * n));
    for (auto& c : columns)
        for (auto& x : c) x = u(gen);
    // The copied column lowers the rank to at most n - 1. With n = 1 there is no second column to
    // copy into.
    if (n > 1) columns[n - 1] = columns[0];
    Mat xtx;
    MatFunc::At_A(columns, xtx);
    return xtx;
}

void BM_inverse_svdcmp(benchmark::State& state) {
    const Mat a = cross_product_matrix(static_cast<int>(state.range(0)));
    Mat work;
    for (auto _ : state) {
        // Without this copy the second pass would invert the result of the first. The copy is part
        // of the measured time.
        work = a;  // the inverse works in place
        benchmark::DoNotOptimize(mat_function::inverse_svdcmp(work, 1e-8));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_inverse_svdcmp)->Arg(4)->Arg(8)->Arg(40)->Arg(100);

void BM_inverse_svdcmp_workspace(benchmark::State& state) {
    const Mat a = cross_product_matrix(static_cast<int>(state.range(0)));
    Mat work;
    // The workspace lives across passes, so whatever storage it holds carries over from call to
    // call.
    mat_function::inverse_workspace ws;
    for (auto _ : state) {
        work = a;
        benchmark::DoNotOptimize(mat_function::inverse_svdcmp(work, 1e-8, ws));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_inverse_svdcmp_workspace)->Arg(4)->Arg(8)->Arg(40)->Arg(100);

void BM_inverse_svdcmp_flat(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const Mat a = cross_product_matrix(n);
    Vec flat0;
    // Rows are laid end to end, so element (i, j) lands at i * n + j; n = 4 gives 16 values.
    for (const auto& r : a) flat0.insert(flat0.end(), r.begin(), r.end());
    Vec flat;
    mat_function::inverse_workspace ws;
    for (auto _ : state) {
        flat = flat0;
        benchmark::DoNotOptimize(mat_function::inverse_svdcmp(flat.data(), n, 1e-8, ws));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_inverse_svdcmp_flat)->Arg(4)->Arg(8)->Arg(40)->Arg(100);

Vec shuffle_input() {
    Vec v(300);
    for (int i = 0; i < 300; ++i) v[i] = 0.01 * i;
    return v;
}

void BM_ShuffleVec(benchmark::State& state) {
    const Vec v = shuffle_input();
    Mat out;
    for (auto _ : state) {
        // The type of `out` picks the overload: a Mat here, one Vec in the contiguous benchmark
        // below. Both shuffle the same 300 values, 0 to 2.99.
        MatFunc::ShuffleVec(v, 1000, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ShuffleVec)->Unit(benchmark::kMicrosecond);

void BM_ShuffleVec_contiguous(benchmark::State& state) {
    const Vec v = shuffle_input();
    Vec out;
    for (auto _ : state) {
        MatFunc::ShuffleVec(v, 1000, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ShuffleVec_contiguous)->Unit(benchmark::kMicrosecond);

void BM_FProb(benchmark::State& state) {
    const double df1 = static_cast<double>(state.range(0));
    const double df2 = static_cast<double>(state.range(1));
    double F = 0.05;
    for (auto _ : state) {
        benchmark::DoNotOptimize(StatFunc::FProb(df1, df2, F));
        // F climbs by 1% per call, so the time averages over small and large values instead of one
        // point. From 0.05 it takes 603 steps to pass 20; that value is still evaluated, then the
        // sweep restarts.
        F = F < 20.0 ? F * 1.01 : 0.05;
    }
}
BENCHMARK(BM_FProb)->Args({4, 300})->Args({16, 1000})->Args({1, 10});

void BM_FCritical(benchmark::State& state) {
    // Unlike the sweep above, this repeats one fixed point, so it shows the cost of that search
    // alone.
    for (auto _ : state) benchmark::DoNotOptimize(StatFunc::FCritical(4, 300, 0.05));
}
BENCHMARK(BM_FCritical)->Unit(benchmark::kMicrosecond);

}  // namespace

// Loops over independent iterations on several threads (std::thread).
//
// parallel_for(n, threads, body) runs body(i, worker) once for every
// i = 0 .. n-1. worker (0 .. threads-1) names the thread that runs the
// iteration, so a body can use per-worker scratch (one workspace per worker
// index); the calling thread takes part as worker 0. Iterations are handed
// out one at a time in increasing order, so long iterations placed first
// balance well.
//
// Failures: every iteration's exception is caught and kept; after all
// threads have joined, the exception of the lowest-numbered failing
// iteration is rethrown unchanged (const char*, std::string, anything). A
// loop therefore reports the same failure as the serial loop would.
// Iterations numbered above a failed one may be skipped (their results are
// never used); every iteration below it runs.
//
// Results do not depend on the thread count when each iteration writes only
// its own slots and reductions (such as permutation maxima) are done after
// the loop in iteration order. The loop itself holds no state beyond one
// call; nothing is kept between loops.
#pragma once

#include <functional>

namespace ParallelFunc {

// Number of threads of the analysis: the leading positive integer of the
// OMP_NUM_THREADS environment variable when it has one (a list such as
// "4,2" gives 4), otherwise the number of hardware threads the process may
// run on (its CPU affinity, as taskset or a cpuset sets it; at least 1).
int thread_count();

// The same rule on given inputs: `env` is the variable's value (null when
// unset), `hardware` the number of hardware threads (0 when unknown).
// Values above 1024 are taken as 1024.
int thread_count(const char* env, unsigned hardware);

// Runs body(i, worker) for i = 0 .. n-1 on at most `threads` threads (fewer
// when n is smaller; one thread, the caller's, when threads <= 1). Nothing
// runs for n <= 0. Rethrows as described above.
void parallel_for(int n, int threads, const std::function<void(int, int)>& body);

// parallel_for on thread_count() threads.
void parallel_for(int n, const std::function<void(int, int)>& body);

}  // namespace ParallelFunc

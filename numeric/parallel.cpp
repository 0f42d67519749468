#include "numeric/parallel.h"

#ifdef __linux__
#include <sched.h>
#endif

#include <atomic>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace ParallelFunc {

namespace {

constexpr int max_threads = 1024;

// The leading decimal digits of s as a number (0 when there are none).
long leading_number(const char* s) {
    while (*s == ' ' || *s == '\t') ++s;
    long v = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        v = v * 10 + (*s - '0');
        if (v > max_threads) return max_threads;
    }
    return v;
}

}  // namespace

int thread_count(const char* env, unsigned hardware) {
    if (env != nullptr) {
        const long v = leading_number(env);
        if (v > 0) return static_cast<int>(v);
    }
    if (hardware == 0) return 1;
    return hardware > static_cast<unsigned>(max_threads) ? max_threads : static_cast<int>(hardware);
}

namespace {

// Hardware threads this process may run on: those of its CPU affinity mask
// where the system tells (a run restricted with taskset or a cpuset gets
// only its own), else every hardware thread.
unsigned usable_hardware_threads() {
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return static_cast<unsigned>(n);
    }
#endif
    return std::thread::hardware_concurrency();
}

}  // namespace

int thread_count() { return thread_count(std::getenv("OMP_NUM_THREADS"), usable_hardware_threads()); }

void parallel_for(int n, int threads, const std::function<void(int, int)>& body) {
    if (n <= 0) return;
    const int workers = threads < 1 ? 1 : (threads < n ? threads : n);
    if (workers == 1) {
        // The serial loop: the first failure ends it and propagates as is.
        for (int i = 0; i < n; ++i) body(i, 0);
        return;
    }

    std::atomic<int> next{0};
    std::atomic<int> first_failed{n};  // lowest failing iteration so far (n: none)
    std::mutex failure_lock;
    std::exception_ptr failure;

    const auto work = [&](int worker) {
        for (;;) {
            const int i = next.fetch_add(1, std::memory_order_relaxed);
            // Iterations are handed out in increasing order, so every one
            // below a failed iteration has been handed out before it.
            if (i >= n || i > first_failed.load(std::memory_order_relaxed)) return;
            try {
                body(i, worker);
            } catch (...) {
                const std::lock_guard<std::mutex> hold(failure_lock);
                if (i < first_failed.load(std::memory_order_relaxed)) {
                    failure = std::current_exception();
                    first_failed.store(i, std::memory_order_relaxed);
                }
            }
        }
    };

    std::vector<std::thread> pool;
    pool.reserve(static_cast<std::size_t>(workers - 1));
    for (int w = 1; w < workers; ++w) {
        try {
            pool.emplace_back(work, w);
        } catch (const std::system_error&) {
            break;  // no more threads to be had: the ones running share the work
        }
    }
    work(0);
    for (std::thread& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
}

void parallel_for(int n, const std::function<void(int, int)>& body) { parallel_for(n, thread_count(), body); }

}  // namespace ParallelFunc

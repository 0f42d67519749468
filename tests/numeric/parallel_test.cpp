/*
 * Checks how the number of threads is chosen and how parallel_for shares iterations among workers.
 * A positive number in OMP_NUM_THREADS decides the count, otherwise the hardware does.
 * parallel_for passes the body an iteration and a worker index, and after a failure it rethrows
 * the one a serial loop would have met first. The tests count runs in atomics and read them once
 * parallel_for has returned. The last test changes the process environment and the CPU affinity,
 * and restores both before its final checks.
 */
#include "numeric/parallel.h"

#include <gtest/gtest.h>

#ifdef __linux__
#include <sched.h>
#endif

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A null env stands for an unset variable, which is a different input from the empty string.
struct count_case {
    const char* env;
    unsigned hardware;
    int expected;
};

}  // namespace

TEST(ParallelThreads, CountFromTheEnvironmentOrTheHardware) {
    // The upper limit is 1024: 99999 is cut down to it, while 16 on four hardware threads passes
    // unchanged.
    const count_case cases[] = {
        {nullptr, 8, 8},                                                 // unset: every hardware thread
        {"3", 8, 3},                                                     // set: that many
        {"16", 4, 16},                                                   // more than the hardware is allowed
        {"4,2", 8, 4},                                                   // a nesting list: the first level
        {" 2", 8, 2},                                                    // leading blanks
        {"0", 8, 8},                                                     // not a positive number: the hardware count
        {"-3", 8, 8},       {"abc", 8, 8}, {"", 8, 8}, {nullptr, 0, 1},  // unknown hardware: one thread
        {"99999", 4, 1024},
    };
    for (const count_case& c : cases)
        EXPECT_EQ(ParallelFunc::thread_count(c.env, c.hardware), c.expected)
            << "OMP_NUM_THREADS=" << (c.env ? c.env : "(unset)") << " hardware " << c.hardware;
}

TEST(ParallelFor, EveryIterationOnceOnAValidWorker) {
    // The pairs include more threads than iterations, and no iterations at all, where the body
    // must not run.
    for (int threads : {1, 2, 7, 64}) {
        for (int n : {0, 1, 5, 1000}) {
            // Atomics can be neither copied nor moved, so the vector gets its full size at once.
            std::vector<std::atomic<int>> runs(static_cast<std::size_t>(n));
            std::atomic<int> bad_worker{0};
            ParallelFunc::parallel_for(n, threads, [&](int i, int worker) {
                runs[static_cast<std::size_t>(i)].fetch_add(1);
                // The index must be below the iteration count as well: with 64 threads and 5
                // iterations only workers 0 to 4 are valid. Scratch sized by the smaller of the
                // two is therefore enough.
                if (worker < 0 || worker >= threads || worker >= n) bad_worker.fetch_add(1);
            });
            for (int i = 0; i < n; ++i) EXPECT_EQ(runs[static_cast<std::size_t>(i)].load(), 1) << threads << " " << i;
            EXPECT_EQ(bad_worker.load(), 0);
        }
    }
}

TEST(ParallelFor, NoWorkerRunsTwoIterationsAtOnce) {
    // Per-worker scratch is safe only if a worker index is never shared by
    // two running iterations.
    const int threads = 6;
    std::vector<std::atomic<int>> busy(threads);
    std::atomic<int> clashes{0};
    ParallelFunc::parallel_for(3000, threads, [&](int i, int worker) {
        // fetch_add returns the former value, so anything but 0 means that another iteration is
        // still running under this worker index.
        if (busy[static_cast<std::size_t>(worker)].fetch_add(1) != 0) clashes.fetch_add(1);
        // The volatile variable keeps the compiler from removing the loop. Its length varies from
        // 200 to 249 steps, so iterations take unequal time.
        volatile double x = 0;
        for (int k = 0; k < 200 + i % 50; ++k) x = x + k;
        // The mark is cleared last, so that it covers the whole iteration.
        busy[static_cast<std::size_t>(worker)].fetch_sub(1);
    });
    EXPECT_EQ(clashes.load(), 0);
}

TEST(ParallelFor, TheFirstFailureInSerialOrderIsRethrownAsItWasThrown) {
    for (int threads : {1, 2, 8}) {
        std::vector<std::atomic<int>> runs(1000);
        std::string caught;
        try {
            // Iterations 30, 31 and 700 all throw, and on several threads 31 or 700 may do so
            // earlier in time. The failure of 30 must still win, since it has the lowest index.
            ParallelFunc::parallel_for(1000, threads, [&](int i, int) {
                runs[static_cast<std::size_t>(i)].fetch_add(1);
                if (i == 700) throw "A later failure! late";
                if (i == 30) throw std::string("The size of \"Y\" is 3! first");
                if (i == 31) throw "Another failure! next";
            });
        } catch (const std::string& message) {
            caught = message;
        } catch (const char* message) {
            // The prefix makes the comparison below fail if the exception arrives with the wrong
            // type, whatever its text.
            caught = std::string("const char*: ") + message;
        }
        EXPECT_EQ(caught, "The size of \"Y\" is 3! first") << threads << " threads";
        // Everything before the failure ran, exactly once.
        for (int i = 0; i <= 30; ++i) EXPECT_EQ(runs[static_cast<std::size_t>(i)].load(), 1) << i;
        // Whether iterations after 30 run depends on timing, so they are only required not to run
        // twice.
        for (std::atomic<int>& r : runs) EXPECT_LE(r.load(), 1);
    }
}

TEST(ParallelFor, PlainStringMessagesKeepTheirType) {
    for (int threads : {1, 4}) {
        const char* caught = nullptr;
        try {
            ParallelFunc::parallel_for(50, threads, [](int i, int) {
                // Thirty iterations throw the same literal. A literal lives as long as the
                // program, so the pointer can still be read after the handler has ended.
                if (i >= 20) throw "Too few jackknife sampling times!";
            });
        } catch (const char* message) {
            caught = message;
        }
        ASSERT_NE(caught, nullptr) << threads;
        EXPECT_STREQ(caught, "Too few jackknife sampling times!");
    }
}

TEST(ParallelFor, SlotsReducedInOrderGiveTheSerialResult) {
    // Each iteration writes its own slot; the sum afterwards runs in
    // iteration order, so it is the same double for every thread count.
    const int n = 5000;
    auto run = [n](int threads) {
        std::vector<double> slot(n);
        ParallelFunc::parallel_for(n, threads,
                                   [&](int i, int) { slot[static_cast<std::size_t>(i)] = 1.0 / (i + 3.0); });
        // Floating-point addition depends on the order of the terms. Summing as workers finish
        // could change the last bits, and the exact comparison below would fail.
        double sum = 0;
        for (double v : slot) sum += v;
        return sum;
    };
    const double serial = run(1);
    for (int threads : {2, 3, 16}) EXPECT_EQ(run(threads), serial);
}

#ifdef __linux__
TEST(ParallelThreads, WithoutTheVariableTheAffinityMaskCounts) {
    // A process restricted to one CPU (taskset -c 0, a cpuset) runs one
    // thread; OMP_NUM_THREADS still wins.
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    const char* old = std::getenv("OMP_NUM_THREADS");
    // The value is copied because the pointer from getenv may no longer be valid once the
    // environment changes.
    const std::string old_value = old ? old : "";
    unsetenv("OMP_NUM_THREADS");
    int first = -1;
    // The CPU is taken from the present mask and not assumed to be 0, which this process may not
    // be allowed to use.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &saved)) {
            first = cpu;
            break;
        }
    ASSERT_GE(first, 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    // Both counts are taken while the mask holds one CPU: the first must follow the mask, the
    // second the variable, although 5 exceeds the CPUs available.
    const int restricted = ParallelFunc::thread_count();
    setenv("OMP_NUM_THREADS", "5", 1);
    const int from_variable = ParallelFunc::thread_count();
    sched_setaffinity(0, sizeof saved, &saved);
    if (old)
        setenv("OMP_NUM_THREADS", old_value.c_str(), 1);
    else
        unsetenv("OMP_NUM_THREADS");
    EXPECT_EQ(restricted, 1);
    EXPECT_EQ(from_variable, 5);
}
#endif

// The loop every scan of the analysis runs: a family of candidates (marker
// intervals, interval pairs, scan intervals, pairs of scan intervals), each
// tested on a fitted base into a slot of its own, in parallel, and the slots
// reduced afterwards in candidate order.
//
// Contract of candidate_scan<Work, Slot>::run(n, P, test, reduce):
// - The base. The caller fits it before the run when every candidate shares
//   it (the interval and pair tests: once per trait) and hands the const
//   tester to the tests; a candidate whose base depends on it (the cofactors
//   of the genome scans) builds and fits its own tester inside its test.
// - test(k, work, slot) tests candidate k, for k = 0 .. n-1, on several
//   threads. It may write only `slot` (candidate k's), `work` (the scratch of
//   the worker running it, kept from candidate to candidate and from run to
//   run: it grows during the first tests and then allocates nothing) and
//   cells of the caller's results that belong to candidate k alone. It must
//   not depend on which worker runs it or on what `work` and `slot` held
//   before (slots are reused from run to run too). Every test it makes goes
//   through count_test (test_columns does this), which keeps the permutation
//   maxima in the worker and the degrees of freedom in the slot.
// - reduce(k, slot) runs after the tests (with run_prepared, after those of
//   its chunk), for k = 0 .. n-1 in that order, on the calling thread: it
//   gathers slot k into the caller's results.
// - The returned scan_family holds, per permutation, the largest permuted F
//   of all the tests (the workers' maxima combined: a maximum is the same
//   whatever the order of the values, and no value is lost), and the degrees
//   of freedom of the last test of the last candidate that tested anything.
// So the results are the same bits for every thread count and whichever
// worker tests which candidate in which order.
//
// run_prepared adds prepare(k, slot), run on the calling thread for k = 0 ..
// n-1 in order, a chunk of candidates ahead of their tests, for work that
// may not run on several threads at once (asking an object that is not made
// for concurrent calls).
//
// Failures: the exception of the lowest failing candidate is rethrown
// unchanged (ParallelFunc::parallel_for); a failing prepare(k) counts as a
// failure of candidate k, after the tests of the candidates before it. No
// slot is reduced after a failure.
#pragma once

#include <cstddef>
#include <exception>
#include <type_traits>
#include <vector>

#include "models/hend3_workspace.h"
#include "numeric/parallel.h"
#include "numeric/types.h"

class Hend3_ST;

// The part of a worker's scratch that the loop itself uses: the tester's
// workspace, the values of one permutation test and the permutation maxima
// of the tests the worker ran in the current run.
struct scan_worker {
    Hend3_workspace ws;
    Vec F;         // observed F, then one F per permutation, of the latest test
    Vec perm_max;  // P entries (none without permutations)
    // The permutation of F[1]: with the copies in blocks (a tester on one
    // block of a permutation_blocks family), F[1 + r] is permutation
    // perm_first + r; 0 when a tester holds all copies.
    int perm_first = 0;

    // With blocks > 1 the responses of each permutation test are cut into
    // this many blocks computed in parallel, with the workspaces block_ws (for
    // scans with fewer candidates than threads).
    int blocks = 1;
    std::vector<Hend3_workspace> block_ws;
};

// The part of a slot that the loop itself uses: the degrees of freedom of
// the candidate's last test.
struct scan_slot {
    double df1 = 0, df2 = 0;
    bool tested = false;  // at least one test
};

// What the critical value of a family of tests is made of, besides its
// p-values (which the caller gathers in its own order).
struct scan_family {
    Vec perm_max;  // per permutation, the largest permuted F (P entries)
    double df1 = 0, df2 = 0;
    bool tested = false;

    // Takes a family tested after this one: the larger maxima, and its
    // degrees of freedom when it tested anything.
    void add(const scan_family& later);
};

// Counts one test of candidate `slot` run by worker `work`: with
// permutations the permuted values work.F[1 ..] go into the worker's maxima
// of permutations work.perm_first ..; the degrees of freedom of `result`
// into the slot.
void count_test(const Hend3_result& result, scan_worker& work, scan_slot& slot);

// Tests the columns X on the fitted tester h and counts the test: with
// permutations (the run's P > 0, h a permutation tester) FValues, without
// the F test, whose p-value goes to *p when p is not null. Returns the
// observed F.
double test_columns(const Hend3_ST& h, const Mat& X, scan_worker& work, scan_slot& slot, double* p = nullptr);

template <class Work, class Slot>
class candidate_scan {
    static_assert(std::is_base_of<scan_worker, Work>::value, "a scan's worker scratch is a scan_worker");
    static_assert(std::is_base_of<scan_slot, Slot>::value, "a scan's slot is a scan_slot");

public:
    // One scratch per thread, `threads` of them (at least one).
    explicit candidate_scan(int threads = ParallelFunc::thread_count())
        : _work(static_cast<std::size_t>(threads < 1 ? 1 : threads)) {}

    int threads() const { return static_cast<int>(_work.size()); }
    // The workers' scratch, for settings that hold for a whole run (blocks).
    std::vector<Work>& workers() { return _work; }

    // The candidates 0 .. n-1 with P permutations (P <= 0: none). Nothing is
    // tested or reduced for n <= 0; the family then has P zero maxima.
    template <class Test, class Reduce>
    scan_family run(int n, int P, Test&& test, Reduce&& reduce) {
        return run_prepared(
            n, P, n, [](int, Slot&) {}, test, reduce);
    }

    // The same with prepare(k, slot) on the calling thread, in candidate
    // order, `chunk` candidates at a time ahead of their tests.
    template <class Prepare, class Test, class Reduce>
    scan_family run_prepared(int n, int P, int chunk, Prepare&& prepare, Test&& test, Reduce&& reduce) {
        scan_family family;
        family.perm_max.assign(P > 0 ? static_cast<std::size_t>(P) : 0, 0.0);
        for (Work& w : _work) w.perm_max.assign(family.perm_max.size(), 0.0);
        if (chunk < 1) chunk = 1;
        for (int k0 = 0; k0 < n; k0 += chunk) {
            const int m = n - k0 < chunk ? n - k0 : chunk;
            if (_slots.size() < static_cast<std::size_t>(m)) _slots.resize(static_cast<std::size_t>(m));
            int ready = 0;
            std::exception_ptr failure;
            for (; ready < m; ++ready) {
                Slot& slot = _slots[static_cast<std::size_t>(ready)];
                static_cast<scan_slot&>(slot) = scan_slot();
                try {
                    prepare(k0 + ready, slot);
                } catch (...) {
                    failure = std::current_exception();
                    break;
                }
            }
            ParallelFunc::parallel_for(ready, threads(), [&](int i, int w) {
                test(k0 + i, _work[static_cast<std::size_t>(w)], _slots[static_cast<std::size_t>(i)]);
            });
            if (failure) std::rethrow_exception(failure);
            for (int i = 0; i < m; ++i) {
                const Slot& slot = _slots[static_cast<std::size_t>(i)];
                reduce(k0 + i, slot);
                if (slot.tested) {
                    family.df1 = slot.df1;
                    family.df2 = slot.df2;
                    family.tested = true;
                }
            }
        }
        for (const Work& w : _work)
            for (std::size_t r = 0; r < family.perm_max.size(); ++r)
                if (w.perm_max[r] > family.perm_max[r]) family.perm_max[r] = w.perm_max[r];
        return family;
    }

private:
    std::vector<Work> _work;
    std::vector<Slot> _slots;
};

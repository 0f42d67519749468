// The candidate-scan loop: the same results on every thread count and in
// every order of the tests, reductions in candidate order, the degrees of
// freedom of the last tested candidate, empty scans, reused slots and
// failures.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "models/candidate_scan.h"
#include "models/hend3_permu.h"
#include "models/hend3_st.h"
#include "tests/support/reference_linalg.h"

namespace {

using test_la::ones;

// h on the response y with `base` fitted.
void fit(Hend3_ST& h, const Vec& y, const Mat& base) {
    h.init(y);
    h.CalcuYY();
    h.PushBackX(base);
    h.FitBase();
}

// Candidate k's columns: 1 + k % 4 random columns.
std::vector<Mat> candidates(test_la::lcg& g, std::size_t n, int count) {
    std::vector<Mat> out;
    for (int k = 0; k < count; ++k) out.push_back(test_la::random_cols(g, n, 1 + k % 4));
    return out;
}

TEST(CandidateScan, PermutationMaximaAndFValuesAreThoseOfASerialLoopOnEveryThreadCount) {
    test_la::lcg g(7);
    const std::size_t n = 60;
    const int P = 40;
    const Vec y = test_la::random_vec(g, n);
    const Mat base = {ones(n), test_la::random_vec(g, n)};
    const std::vector<Mat> X = candidates(g, n, 23);
    const int m = static_cast<int>(X.size());

    // The reference: one tester, the candidates one after the other, the
    // maxima taken by hand.
    Hend3_Permu serial(P);
    fit(serial, y, base);
    Vec F_ref(m), max_ref(P, 0.0);
    for (int k = 0; k < m; ++k) {
        Vec F;
        serial.FValues(X[k], F);
        F_ref[k] = F[0];
        for (int r = 0; r < P; ++r) max_ref[r] = std::max(max_ref[r], F[r + 1]);
    }
    const double df1_ref = serial.df1(), df2_ref = serial.df2();

    Hend3_Permu h(P);
    fit(h, y, base);
    const Hend3_ST& tester = h;
    for (int threads : {1, 2, 3, 8}) {
        for (bool uneven : {false, true}) {
            candidate_scan<scan_worker, scan_slot> scan(threads);
            Vec F(m, -1.0), gathered;
            std::vector<int> order;
            const scan_family family = scan.run(
                m, P,
                [&](int k, scan_worker& w, scan_slot& slot) {
                    // Uneven test times let later candidates finish first.
                    if (uneven) std::this_thread::sleep_for(std::chrono::milliseconds((m - k) % 4));
                    F[k] = test_columns(tester, X[k], w, slot);
                },
                [&](int k, const scan_slot&) {
                    order.push_back(k);
                    gathered.push_back(F[k]);
                });
            const std::string what = std::to_string(threads) + " threads" + (uneven ? ", uneven" : "");
            EXPECT_EQ(F, F_ref) << what;
            EXPECT_EQ(gathered, F_ref) << what;
            EXPECT_EQ(family.perm_max, max_ref) << what;
            EXPECT_EQ(family.df1, df1_ref) << what;
            EXPECT_EQ(family.df2, df2_ref) << what;
            EXPECT_TRUE(family.tested);
            std::vector<int> ascending(m);
            for (int k = 0; k < m; ++k) ascending[k] = k;
            EXPECT_EQ(order, ascending) << what;
        }
    }
}

TEST(CandidateScan, WithoutPermutationsTheFTestAndTheDegreesOfFreedomOfTheLastTestedCandidate) {
    test_la::lcg g(11);
    const std::size_t n = 40;
    const Vec y = test_la::random_vec(g, n);
    const Mat base = {ones(n)};
    // Candidate k has 1 + k % 4 columns, so df1 tells the candidates apart;
    // the last two test nothing.
    const std::vector<Mat> X = candidates(g, n, 10);
    const int m = static_cast<int>(X.size());
    Hend3_ST h;
    fit(h, y, base);

    for (int threads : {1, 4}) {
        candidate_scan<scan_worker, scan_slot> scan(threads);
        Vec F(m, 0.0), p(m, -1.0);
        const scan_family family = scan.run(
            m, 0,
            [&](int k, scan_worker& w, scan_slot& slot) {
                if (k < m - 2) F[k] = test_columns(h, X[k], w, slot, &p[k]);
            },
            [](int, const scan_slot&) {});
        for (int k = 0; k < m - 2; ++k) {
            double F_ref = 0;
            const double p_ref = h.FTest(X[k], F_ref);
            EXPECT_EQ(F[k], F_ref) << k;
            EXPECT_EQ(p[k], p_ref) << k;
        }
        EXPECT_EQ(p[m - 1], -1.0);
        // Candidate m - 3 = 7 has 4 columns: df1 4, df2 n - 1 - 4.
        EXPECT_EQ(family.df1, 4.0);
        EXPECT_EQ(family.df2, static_cast<double>(n) - 5);
        EXPECT_TRUE(family.perm_max.empty());
    }
}

TEST(CandidateScan, EmptyScansAndReusedSlotsStartAfresh) {
    candidate_scan<scan_worker, scan_slot> scan(3);
    int calls = 0;
    scan_family family = scan.run(
        0, 5, [&](int, scan_worker&, scan_slot&) { ++calls; }, [&](int, const scan_slot&) { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(family.perm_max, Vec(5, 0.0));
    EXPECT_FALSE(family.tested);
    EXPECT_EQ(family.df1, 0.0);

    // A run that counts tests with large permuted values, then one whose
    // candidates test nothing: neither the slots nor the workers' maxima of
    // the first run show in the second.
    const auto counted = [](int k, scan_worker& w, scan_slot& slot) {
        w.F.assign(4, 100.0 + k);
        Hend3_result r;
        r.df1 = 2;
        r.df2 = 9;
        count_test(r, w, slot);
    };
    family = scan.run(6, 3, counted, [](int, const scan_slot&) {});
    EXPECT_EQ(family.perm_max, Vec(3, 105.0));
    EXPECT_EQ(family.df1, 2.0);
    int tested = 0;
    family = scan.run(
        6, 3, [](int, scan_worker&, scan_slot&) {}, [&](int, const scan_slot& slot) { tested += slot.tested; });
    EXPECT_EQ(tested, 0);
    EXPECT_EQ(family.perm_max, Vec(3, 0.0));
    EXPECT_FALSE(family.tested);

    // Families in sequence: the larger maxima, the degrees of freedom of the
    // last one that tested anything.
    scan_family total;
    scan_family a;
    a.perm_max = {1, 5};
    a.df1 = 3;
    a.tested = true;
    scan_family b;
    b.perm_max = {4, 2};
    total.add(a);
    total.add(b);
    EXPECT_EQ(total.perm_max, (Vec{4, 5}));
    EXPECT_EQ(total.df1, 3.0);
    EXPECT_TRUE(total.tested);
}

TEST(CandidateScan, PreparedInOrderOnTheCallingThreadAndTheLowestFailureWins) {
    const std::thread::id caller = std::this_thread::get_id();
    struct case_t {
        int failing_prepare, failing_test;  // -1: none
        std::string expected;               // message rethrown ("" none)
        int reduced;                        // candidates reduced
    };
    const std::vector<case_t> cases = {
        {-1, -1, "", 10},     {5, -1, "prepare 5", 3},  // chunk 3..5: 3 and 4 tested, nothing of it reduced
        {5, 4, "test 4", 3},                            // a failing test below the failing prepare wins
        {-1, 7, "test 7", 6}, {0, -1, "prepare 0", 0},
    };
    for (const case_t& c : cases) {
        for (int threads : {1, 4}) {
            candidate_scan<scan_worker, scan_slot> scan(threads);
            std::vector<int> prepared, reduced;
            std::vector<char> tested(10, 0);
            bool off_thread = false;
            std::string message;
            try {
                scan.run_prepared(
                    10, 0, 3,
                    [&](int k, scan_slot&) {
                        if (std::this_thread::get_id() != caller) off_thread = true;
                        if (k == c.failing_prepare) throw std::runtime_error("prepare " + std::to_string(k));
                        prepared.push_back(k);
                    },
                    [&](int k, scan_worker&, scan_slot&) {
                        if (k == c.failing_test) throw std::runtime_error("test " + std::to_string(k));
                        tested[k] = 1;
                    },
                    [&](int k, const scan_slot&) { reduced.push_back(k); });
            } catch (const std::runtime_error& e) {
                message = e.what();
            }
            const std::string what = c.expected + ", " + std::to_string(threads) + " threads";
            EXPECT_EQ(message, c.expected) << what;
            EXPECT_FALSE(off_thread) << what;
            for (std::size_t i = 0; i < prepared.size(); ++i) EXPECT_EQ(prepared[i], static_cast<int>(i)) << what;
            ASSERT_EQ(static_cast<int>(reduced.size()), c.reduced) << what;
            for (int i = 0; i < c.reduced; ++i) EXPECT_EQ(reduced[i], i) << what;
            // Every candidate below the failure was tested.
            const int failed = c.failing_test >= 0 && (c.failing_prepare < 0 || c.failing_test < c.failing_prepare)
                                   ? c.failing_test
                                   : (c.failing_prepare >= 0 ? c.failing_prepare : 10);
            for (int k = 0; k < failed; ++k) EXPECT_TRUE(tested[k]) << what << ", candidate " << k;
        }
    }
}

}  // namespace

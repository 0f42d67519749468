// Stepwise selection whose backward step must act on a model of several
// candidates: a stand-in candidate (a noisy sum of two real factors) enters
// first, the two real factors enter after it, and the backward step has to
// drop the stand-in, the candidate with the largest p-value.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "models/hend3_st.h"
#include "numeric/f_dist.h"
#include "tests/support/reference_linalg.h"

namespace {

using test_la::ones;

// p-value of adding the single column c to the columns `base`, by the
// Gram-Schmidt route of tests/support/reference_linalg.h (not the Henderson
// III route).
double added_column_p(const Mat& base, const Vec& c, const Vec& y) {
    Mat full = base;
    full.push_back(c);
    const double rss0 = test_la::rss(base, y), rss1 = test_la::rss(full, y);
    const double df2 = static_cast<double>(y.size() - full.size());
    return StatFunc::FProb(1.0, df2, (rss0 - rss1) / (rss1 / df2));
}

// y = a + b + small noise; s = a + b + larger noise stands in for both.
struct stand_in_data {
    Vec y, a, b, s, null;
    stand_in_data() {
        test_la::lcg g(31);
        const std::size_t n = 80;
        a = test_la::random_vec(g, n);
        b = test_la::random_vec(g, n);
        null = test_la::random_vec(g, n);
        y.resize(n);
        s.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            y[i] = a[i] + b[i] + 0.3 * g.normal();
            s[i] = a[i] + b[i] + 0.8 * g.normal();
        }
    }
};

TEST(Hend3Stepwise, BackwardStepDropsTheStandInThatEnteredFirst) {
    const stand_in_data d;
    const double level = 0.01;
    const Mat mean = {ones(d.y.size())};
    // Premises of the expected path, on the independent route: the stand-in
    // has the smallest p alone, a and b still enter after it, and with a and b
    // in the model the stand-in is the one that no longer counts while a and b
    // both stay.
    const double p_s = added_column_p(mean, d.s, d.y);
    ASSERT_LT(p_s, added_column_p(mean, d.a, d.y));
    ASSERT_LT(p_s, added_column_p(mean, d.b, d.y));
    ASSERT_LT(p_s, added_column_p(mean, d.null, d.y));
    ASSERT_LT(added_column_p({mean[0], d.s}, d.a, d.y), level);
    ASSERT_LT(added_column_p({mean[0], d.s}, d.b, d.y), level);
    ASSERT_LT(added_column_p({mean[0], d.s, d.a}, d.b, d.y), level);
    ASSERT_LT(added_column_p({mean[0], d.s, d.b}, d.a, d.y), level);
    ASSERT_GE(added_column_p({mean[0], d.a, d.b}, d.s, d.y), level);
    ASSERT_GE(added_column_p({mean[0], d.a, d.b}, d.null, d.y), level);

    // The same candidates in several orders, so that neither the first nor
    // the last position of a list decides the outcome.
    struct order_case {
        const char* what;
        std::vector<const Vec*> candidates;
    };
    const std::vector<order_case> cases = {
        {"stand-in first", {&d.s, &d.a, &d.b}},
        {"stand-in in the middle", {&d.a, &d.s, &d.b}},
        {"stand-in last", {&d.a, &d.b, &d.s}},
        {"with a null candidate", {&d.null, &d.b, &d.s, &d.a}},
    };
    for (const order_case& c : cases) {
        std::vector<Mat> cands;
        int ia = -1, ib = -1;
        for (const Vec* v : c.candidates) {
            if (v == &d.a) ia = static_cast<int>(cands.size());
            if (v == &d.b) ib = static_cast<int>(cands.size());
            cands.push_back({*v});
        }
        Hend3_ST h;
        h.init(d.y);
        h.CalcuYY();
        h.PushBackX(mean);
        std::vector<int> sel = h.Stepwise(cands, level, level);
        std::sort(sel.begin(), sel.end());
        EXPECT_EQ(sel, (std::vector<int>{std::min(ia, ib), std::max(ia, ib)})) << c.what;
        EXPECT_EQ(h.factor_count(), 1) << c.what;
    }
}

}  // namespace

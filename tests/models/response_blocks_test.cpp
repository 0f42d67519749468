// F values with the responses cut into blocks computed in parallel: bit for
// bit those of the one-workspace form, for a multi-response tester with a
// fitted base and for a permutation tester, with blocks that do not divide
// the responses evenly and more blocks than workspaces or responses.
#include <gtest/gtest.h>

#include <vector>

#include "models/hend3_mt.h"
#include "models/hend3_permu.h"
#include "tests/support/reference_linalg.h"

namespace {

void expect_blocks_match(const Hend3_ST& h, const Mat& X) {
    Hend3_workspace one;
    Hend3_result plain_result;
    Vec plain;
    h.FValues(X, plain, one, &plain_result);
    ASSERT_FALSE(plain.empty());
    for (int blocks : {1, 2, 3, 4, 7, 64}) {
        std::vector<Hend3_workspace> ws(static_cast<std::size_t>(blocks > 8 ? 8 : blocks));
        Vec F(3, -1.0);
        Hend3_result r;
        h.FValues(X, F, ws, blocks, &r);
        ASSERT_EQ(F.size(), plain.size()) << blocks << " blocks";
        for (std::size_t t = 0; t < F.size(); ++t) EXPECT_EQ(F[t], plain[t]) << blocks << " blocks, response " << t;
        EXPECT_EQ(r.df1, plain_result.df1);
        EXPECT_EQ(r.df2, plain_result.df2);
    }
}

}  // namespace

TEST(ResponseBlocks, MultiResponseTesterWithAFittedBase) {
    const std::size_t n = 57;
    test_la::lcg g(5);
    const Mat Y = test_la::random_cols(g, n, 23);
    const Mat base = {test_la::ones(n), test_la::random_vec(g, n), test_la::random_vec(g, n)};
    const Mat X = test_la::random_cols(g, n, 4);
    Hend3_MT h;
    for (const Vec& y : Y) h.init(y);
    h.CalcuYY();
    h.PushBackX(base);
    h.FitBase();
    expect_blocks_match(h, X);
}

TEST(ResponseBlocks, PermutationTesterOfAThousandShuffles) {
    const std::size_t n = 120;
    test_la::lcg g(6);
    Vec y = test_la::random_vec(g, n);
    const Mat base = {test_la::ones(n), test_la::random_vec(g, n)};
    const Mat X = test_la::random_cols(g, n, 8);
    for (std::size_t i = 0; i < n; ++i) y[i] += 0.7 * X[2][i];
    Hend3_Permu h(1000);
    h.init(y);
    h.CalcuYY();
    h.PushBackX(base);
    h.FitBase();
    expect_blocks_match(h, X);
}

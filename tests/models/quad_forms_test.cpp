// Quadratic forms of many vectors at once: bit for bit the scalar quad_form of
// every vector, on both processor paths, for every shape the testers meet
// (a few columns to a large base, one response to a thousand and one, a
// stride wider than the vectors).
#include <gtest/gtest.h>

#include <vector>

#include "models/cross_func.h"
#include "test_linalg.h"

namespace {

struct shape {
    int p, ny, lda;
};

}  // namespace

TEST(QuadForms, EqualTheScalarFormOfEveryVector) {
    const shape shapes[] = {{1, 1, 1},  {4, 1001, 4}, {8, 1001, 8}, {8, 7, 11},
                            {24, 33, 24}, {3, 5, 3},   {84, 9, 84}, {5, 0, 5}};
    test_la::lcg g(11);
    for (const shape& s : shapes) {
        const Vec A = test_la::random_vec(g, static_cast<std::size_t>(s.lda) * (s.ny > 0 ? s.ny : 1));
        const Vec B = test_la::random_vec(g, static_cast<std::size_t>(s.p) * s.p);
        std::vector<double> expected(static_cast<std::size_t>(s.ny)), scratch(static_cast<std::size_t>(s.p));
        for (int t = 0; t < s.ny; ++t)
            expected[static_cast<std::size_t>(t)] =
                CrossFunc::quad_form(A.data() + static_cast<std::size_t>(t) * s.lda, B.data(), s.p, scratch.data());
        Vec work;
        std::vector<double> fast(static_cast<std::size_t>(s.ny), -1.0), base(static_cast<std::size_t>(s.ny), -1.0);
        CrossFunc::quad_forms(A.data(), s.lda, s.ny, B.data(), s.p, fast.data(), work);
        CrossFunc::quad_forms_base(A.data(), s.lda, s.ny, B.data(), s.p, base.data(), work);
        for (int t = 0; t < s.ny; ++t) {
            const std::size_t i = static_cast<std::size_t>(t);
            EXPECT_EQ(fast[i], expected[i]) << "p " << s.p << ", vector " << t;
            EXPECT_EQ(base[i], expected[i]) << "p " << s.p << ", vector " << t;
        }
    }
}

TEST(QuadForms, AgreeWithTheFormulaOnASmallCase) {
    // a = (1, 2), B = [[2, 1], [1, 3]]: a'Ba = 2 + 2 + 2 + 12 = 18; a = (0, -1): 3.
    const Vec A = {1, 2, 0, -1, 1, 2, 0, -1, 1, 2};
    const Vec B = {2, 1, 1, 3};
    Vec work;
    std::vector<double> out(5);
    CrossFunc::quad_forms(A.data(), 2, 5, B.data(), 2, out.data(), work);
    EXPECT_EQ(out, (std::vector<double>{18, 3, 18, 3, 18}));
}

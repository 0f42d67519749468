// Quadratic forms of many vectors at once: bit for bit the scalar quad_form of
// every vector, on both processor paths, for every shape the testers meet
// (a few columns to a large base, one response to a thousand and one, a
// stride wider than the vectors).
#include <gtest/gtest.h>

#include <vector>

#include "models/cross_func.h"
#include "tests/support/reference_linalg.h"

namespace {

// The vectors have p entries, B is p by p, and vector t starts at t * lda. When lda exceeds p, the
// entries between two vectors belong to neither: with p 8 and lda 11, three are skipped.
struct shape {
    int p, ny, lda;
};

}  // namespace

TEST(QuadForms, EqualTheScalarFormOfEveryVector) {
    // The odd counts leave a remainder after any even-sized block of vectors, and the last shape
    // has no vectors at all, which each form must accept.
    const shape shapes[] = {{1, 1, 1},    {4, 1001, 4}, {8, 1001, 8}, {8, 7, 11},  {4, 9, 6},
                            {16, 13, 16}, {24, 33, 24}, {3, 5, 3},    {84, 9, 84}, {5, 0, 5}};
    test_la::lcg g(11);
    for (const shape& s : shapes) {
        // With ny 0 the buffer still holds one stride, so the column pointers taken from it below
        // stay within it.
        const Vec A = test_la::random_vec(g, static_cast<std::size_t>(s.lda) * (s.ny > 0 ? s.ny : 1));
        const Vec B = test_la::random_vec(g, static_cast<std::size_t>(s.p) * s.p);
        std::vector<double> expected(static_cast<std::size_t>(s.ny)), scratch(static_cast<std::size_t>(s.p));
        for (int t = 0; t < s.ny; ++t)
            expected[static_cast<std::size_t>(t)] =
                CrossFunc::quad_form(A.data() + static_cast<std::size_t>(t) * s.lda, B.data(), s.p, scratch.data());
        // The same work buffer goes through all the calls for a shape, so no variant may rely on
        // what it finds there. Outputs start at -1 so that an entry left unwritten shows up as a
        // mismatch.
        Vec work;
        std::vector<double> fast(static_cast<std::size_t>(s.ny), -1.0), base(static_cast<std::size_t>(s.ny), -1.0);
        CrossFunc::quad_forms(A.data(), s.lda, s.ny, B.data(), s.p, fast.data(), work);
        CrossFunc::quad_forms_base(A.data(), s.lda, s.ny, B.data(), s.p, base.data(), work);
        // The same vectors gathered from columns: a_t[l] = cols[l][t*lda].
        std::vector<const double*> cols;
        // For p 8 and lda 11, column 3 starts at A[3], and its entry for vector 2 is 22 further
        // on, at A[25].
        for (int l = 0; l < s.p; ++l) cols.push_back(A.data() + l);
        std::vector<double> gathered(static_cast<std::size_t>(s.ny), -1.0), gathered_base(gathered);
        CrossFunc::quad_forms_columns(cols.data(), s.lda, s.ny, B.data(), s.p, gathered.data(), work);
        CrossFunc::quad_forms_columns_base(cols.data(), s.lda, s.ny, B.data(), s.p, gathered_base.data(), work);
        // The same vectors from columns side by side (stride 1), the layout
        // of the pair scan's products.
        Vec side_by_side(static_cast<std::size_t>(s.p) * (s.ny > 0 ? s.ny : 1));
        std::vector<const double*> adjacent;
        for (int l = 0; l < s.p; ++l) {
            // This transposes A without its gaps. For p 4, ny 9 and lda 6, entry 2 of vector 5
            // moves from A[32] to side_by_side[23].
            for (int t = 0; t < s.ny; ++t)
                side_by_side[static_cast<std::size_t>(l) * s.ny + t] = A[static_cast<std::size_t>(t) * s.lda + l];
            adjacent.push_back(side_by_side.data() + static_cast<std::size_t>(l) * s.ny);
        }
        // One result list per call, in call order. The index is the variant number in a failure
        // message, and it depends on which instruction sets the processor has.
        std::vector<std::vector<double>> wide;
        const auto run_adjacent = [&](auto columns_form) {
            wide.emplace_back(static_cast<std::size_t>(s.ny), -1.0);
            columns_form(adjacent.data(), 1, s.ny, B.data(), s.p, wide.back().data(), work);
        };
        run_adjacent(CrossFunc::quad_forms_columns);
        run_adjacent(CrossFunc::quad_forms_columns_base);
        // The checks are made at run time because executing an unsupported instruction would end
        // the whole test program.
        if (__builtin_cpu_supports("avx2")) run_adjacent(CrossFunc::quad_forms_columns_avx2_path);
        if (CrossFunc::quad_forms_avx512_usable()) run_adjacent(CrossFunc::quad_forms_columns_avx512);
        // The wider variants this processor can run.
        const auto run_wide = [&](auto rows_form, auto columns_form) {
            wide.emplace_back(static_cast<std::size_t>(s.ny), -1.0);
            rows_form(A.data(), s.lda, s.ny, B.data(), s.p, wide.back().data(), work);
            wide.emplace_back(static_cast<std::size_t>(s.ny), -1.0);
            columns_form(cols.data(), s.lda, s.ny, B.data(), s.p, wide.back().data(), work);
        };
        if (__builtin_cpu_supports("avx2"))
            run_wide(CrossFunc::quad_forms_avx2_path, CrossFunc::quad_forms_columns_avx2_path);
        if (CrossFunc::quad_forms_avx512_usable())
            run_wide(CrossFunc::quad_forms_avx512, CrossFunc::quad_forms_columns_avx512);
        for (int t = 0; t < s.ny; ++t) {
            const std::size_t i = static_cast<std::size_t>(t);
            // The comparison has no tolerance, so a variant that adds the terms in another order
            // can fail through rounding alone.
            for (std::size_t w = 0; w < wide.size(); ++w)
                EXPECT_EQ(wide[w][i], expected[i]) << "p " << s.p << ", vector " << t << ", variant " << w;
            EXPECT_EQ(fast[i], expected[i]) << "p " << s.p << ", vector " << t;
            EXPECT_EQ(base[i], expected[i]) << "p " << s.p << ", vector " << t;
            EXPECT_EQ(gathered[i], expected[i]) << "p " << s.p << ", vector " << t;
            EXPECT_EQ(gathered_base[i], expected[i]) << "p " << s.p << ", vector " << t;
        }
    }
}

TEST(QuadForms, AgreeWithTheFormulaOnASmallCase) {
    // a = (1, 2), B = [[2, 1], [1, 3]]: a'Ba = 2 + 2 + 2 + 12 = 18; a = (0, -1): 3.
    const Vec A = {1, 2, 0, -1, 1, 2, 0, -1, 1, 2};
    const Vec B = {2, 1, 1, 3};
    Vec work;
    std::vector<double> out(5);
    // Two different vectors alternate over an odd count, so a result stored in a neighbour's place
    // would be seen, and the last vector is left over from any even-sized block.
    CrossFunc::quad_forms(A.data(), 2, 5, B.data(), 2, out.data(), work);
    EXPECT_EQ(out, (std::vector<double>{18, 3, 18, 3, 18}));
}

TEST(MultiDotBlocks, EightRowBlocksOfNarrowFactorsEqualScalarSums) {
    // Factors of up to four columns (and the last four of twelve) are taken
    // eight rows at a time, then four, then one.
    test_la::lcg g(23);
    // 13 rows pass through each step once, as 8 + 4 + 1, while 1005 is 125 blocks of eight, then
    // 4, then 1.
    for (int rows : {8, 12, 13, 17, 1005}) {
        for (int c : {1, 3, 4, 12}) {
            const int n = 37;
            const Mat Y = test_la::random_cols(g, n, rows);
            const Mat X = test_la::random_cols(g, n, c);
            std::vector<const double*> yp, xp;
            for (const Vec& v : Y) yp.push_back(v.data());
            for (const Vec& v : X) xp.push_back(v.data());
            Vec xt;
            // The returned ld is the row spacing of the transposed copy in xt, and multi_dot needs
            // it to read that copy.
            const int ld = CrossFunc::transpose_columns(xp.data(), c, n, xt);
            Vec out(static_cast<std::size_t>(rows) * c, -1.0);
            CrossFunc::multi_dot(yp.data(), rows, xt.data(), n, c, ld, out.data(), c);
            for (int r = 0; r < rows; ++r)
                for (int j = 0; j < c; ++j) {
                    // The reference adds the products one by one in the order of i, and the match
                    // must be exact. The result for row r and column j is at r * c + j: with c 3,
                    // row 2 and column 1 it is out[7].
                    double ref = 0.0;
                    for (int i = 0; i < n; ++i) ref += Y[r][i] * X[j][i];
                    ASSERT_EQ(out[static_cast<std::size_t>(r) * c + j], ref) << rows << " rows, " << c << " columns";
                }
        }
    }
}

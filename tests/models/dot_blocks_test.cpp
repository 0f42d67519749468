// The cache-blocked dot products must give exactly the scalar running sums,
// wherever the blocks of responses, columns and observations are cut, and
// write only the entries they are asked for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "models/dot_blocks.h"
#include "tests/support/reference_linalg.h"

namespace {

// The scalar running sum, in index order.
double running_sum(const Vec& y, const Vec& x) { return test_la::dot(y, x); }

struct shape {
    int rows, c, n;
};

// The dispatching entry and every variant this processor can run.
struct path {
    const char* name;
    void (*run)(const CrossFunc::packed_responses&, const double* const*, int, double*, std::ptrdiff_t,
                const std::ptrdiff_t*, Vec&);
};
std::vector<path> paths() {
    std::vector<path> out = {{"block_dots", CrossFunc::block_dots}, {"base", CrossFunc::block_dots_base}};
    if (__builtin_cpu_supports("avx2")) out.push_back({"avx2", CrossFunc::block_dots_avx2});
    if (CrossFunc::block_dots_avx512_usable()) out.push_back({"avx512", CrossFunc::block_dots_avx512});
    return out;
}

TEST(BlockDots, EqualTheScalarRunningSumsOnEveryPath) {
    // Responses below, at and above one register group and one block of
    // groups; columns below and above one panel of every path; observations
    // in one block, split in two (300, as in the analyses) and in three, and
    // counts that do not split evenly into the blocks (399 in two, 1153 in
    // four: the last block is the shorter one and must still be summed).
    const shape shapes[] = {{1, 1, 1},     {5, 3, 7},  {6, 8, 256},   {7, 9, 257},   {1001, 20, 300},
                            {97, 13, 600}, {13, 4, 0}, {200, 33, 41}, {14, 11, 399}, {7, 5, 1153}};
    test_la::lcg g(23);
    for (const shape& s : shapes) {
        const Mat Y = test_la::random_cols(g, s.n, s.rows);
        const Mat X = test_la::random_cols(g, s.n, s.c);
        std::vector<const double*> yp, xp;
        for (const Vec& v : Y) yp.push_back(v.data());
        for (const Vec& v : X) xp.push_back(v.data());
        CrossFunc::packed_responses packed;
        CrossFunc::pack_responses(yp.data(), s.rows, s.n, packed);
        // Columns written in reverse order into a row two entries wider than
        // needed: the spare entries must keep their marker value.
        const std::ptrdiff_t stride = s.c + 2;
        std::vector<std::ptrdiff_t> offsets(static_cast<std::size_t>(s.c));
        for (int j = 0; j < s.c; ++j) offsets[static_cast<std::size_t>(j)] = s.c - 1 - j;
        for (const path& way : paths()) {
            SCOPED_TRACE(way.name);
            Vec out(static_cast<std::size_t>(stride) * s.rows, -7.0), scratch;
            way.run(packed, xp.data(), s.c, out.data(), stride, offsets.data(), scratch);
            for (int r = 0; r < s.rows; ++r) {
                for (int j = 0; j < s.c; ++j) {
                    const double expected = running_sum(Y[r], X[j]);
                    const std::size_t at = static_cast<std::size_t>(r * stride + offsets[j]);
                    ASSERT_EQ(out[at], expected) << s.rows << "x" << s.c << "x" << s.n << " at " << r << "," << j;
                }
                for (int j = s.c; j < stride; ++j) EXPECT_EQ(out[static_cast<std::size_t>(r * stride + j)], -7.0);
            }
        }
    }
}

TEST(BlockDots, KeepTheOrderOfTheSumAcrossObservationBlocks) {
    // 1 + 2^-53 + ... rounds differently when the small terms are added
    // together first: summed in order, each small term is lost against 1.
    const int n = 600;
    Vec y(n, std::ldexp(1.0, -53)), x(n, 1.0);
    y[0] = 1.0;
    const double* yp[] = {y.data()};
    const double* xp[] = {x.data()};
    CrossFunc::packed_responses packed;
    CrossFunc::pack_responses(yp, 1, n, packed);
    const std::ptrdiff_t offset = 0;
    for (const path& way : paths()) {
        double out = 0;
        Vec scratch;
        way.run(packed, xp, 1, &out, 1, &offset, scratch);
        EXPECT_EQ(out, 1.0) << way.name;
    }
}

}  // namespace

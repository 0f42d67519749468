/*
 * Pins the random numbers and the shuffles built on them to exact, repeatable values. A
 * random_stream object carries its own state, while the free functions keep shared state that a
 * negative seed restarts and then track progress through the caller's seed variable. Both must
 * yield the same sequence from the fixed seed. The shuffle tests rely on each call starting that
 * sequence afresh, so separate calls with equal input can be compared element by element.
 */
#include "numeric/random_stream.h"
#include "numeric/shuffle.h"
#include "numeric/stat_random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// First deviates from the fixed seed, computed by a separate program written
// from the generator's description.
const double first_uniforms[] = {0.29528207997571776, 0.5753693299253329, 0.25990899478081103,
                                 0.23232805506900328, 0.7376215447381239, 0.33655508856128674};
const double first_normals[] = {0.6292947299064736, -1.7092882252810717, -0.854874864208949, -0.7667884863221477};

}  // namespace

TEST(RandomStream, FirstUniformsFromTheFixedSeed) {
    EXPECT_EQ(StatFunc::fixed_seed, -5251949);
    StatFunc::random_stream s;
    for (double expected : first_uniforms) EXPECT_EQ(s.uniform(), expected);
    EXPECT_EQ(s.seed(), 1181687931);
}

TEST(RandomStream, MinimalStandardCheckValue) {
    // From seed 1 the minimal standard generator reaches 1043618065 after
    // 10000 steps; filling the table takes 40 of them.
    StatFunc::random_stream s(-1);
    // Each uniform moves the seed one step, so 40 + 9960 = 10000.
    for (int i = 0; i < 9960; ++i) s.uniform();
    EXPECT_EQ(s.seed(), 1043618065);
}

TEST(RandomStream, DeviatesStayInsideTheOpenInterval) {
    StatFunc::random_stream s;
    double lo = 1.0, hi = 0.0, sum = 0.0;
    const int n = 200000;
    for (int i = 0; i < n; ++i) {
        const double u = s.uniform();
        lo = std::min(lo, u);
        hi = std::max(hi, u);
        sum += u;
    }
    EXPECT_GT(lo, 0.0);
    EXPECT_LT(hi, 1.0);
    // The mean of 200000 uniforms has a standard error near 0.00065, so the tolerance is more than
    // seven of them.
    EXPECT_NEAR(sum / n, 0.5, 0.005);
}

TEST(RandomStream, NormalsComeInPolarPairs) {
    StatFunc::random_stream s;
    for (double expected : first_normals) EXPECT_DOUBLE_EQ(s.normal(), expected);

    // The first pair rebuilt from the uniforms: y*f first, then x*f.
    StatFunc::random_stream u;
    double x, y, r;
    // Points on or outside the unit circle are rejected, and so is the origin, where log(r) / r
    // has no finite value. x must be drawn before y to use the uniforms in the stream's order.
    do {
        x = 2.0 * u.uniform() - 1.0;
        y = 2.0 * u.uniform() - 1.0;
        r = x * x + y * y;
    } while (r >= 1.0 || r == 0.0);
    const double f = std::sqrt(-2.0 * std::log(r) / r);
    StatFunc::random_stream t;
    EXPECT_EQ(t.normal(), y * f);
    EXPECT_EQ(t.normal(), x * f);
}

TEST(RandomStream, StreamsAreIndependentObjects) {
    StatFunc::random_stream a, b;
    const double a1 = a.uniform();
    a.uniform();
    a.normal();
    EXPECT_EQ(b.uniform(), a1);  // b is not disturbed by a
}

TEST(FreeGenerator, NegativeSeedRestartsTheSharedState) {
    int seed = StatFunc::fixed_seed;
    for (double expected : first_uniforms) EXPECT_EQ(StatFunc::uniform(seed), expected);
    // The call replaces the negative seed with the running state, which is why later calls
    // continue instead of restarting; after six draws it equals the stream's seed.
    EXPECT_EQ(seed, 1181687931);

    // Another consumer interleaved: each restart from the fixed seed repeats
    // the same sequence.
    int other = StatFunc::fixed_seed;
    EXPECT_EQ(StatFunc::uniform(other), first_uniforms[0]);
    int again = StatFunc::fixed_seed;
    EXPECT_EQ(StatFunc::uniform(again), first_uniforms[0]);
    EXPECT_EQ(StatFunc::uniform(again), first_uniforms[1]);
}

TEST(FreeGenerator, NegativeSeedDiscardsTheCachedNormal) {
    int seed = StatFunc::fixed_seed;
    EXPECT_DOUBLE_EQ(StatFunc::normal(seed), first_normals[0]);  // caches the second of the pair
    int fresh = StatFunc::fixed_seed;
    // If the restart kept the cached value, this would return first_normals[1].
    EXPECT_DOUBLE_EQ(StatFunc::normal(fresh), first_normals[0]);
    EXPECT_DOUBLE_EQ(StatFunc::normal(fresh), first_normals[1]);
    EXPECT_DOUBLE_EQ(StatFunc::normal(fresh), first_normals[2]);
}

TEST(Shuffle, CopiesArePermutationsAndRepeatable) {
    Vec v(300);
    // The values are distinct and ascending, so a copy equals v only if no element has moved.
    for (int i = 0; i < 300; ++i) v[i] = 0.5 * i - 40.0;
    Mat first{{1.0}};
    Mat second(60, Vec(500, -7.0));  // stale content of another shape
    MatFunc::ShuffleVec(v, 50, first);
    MatFunc::ShuffleVec(v, 50, second);
    ASSERT_EQ(first.size(), 50u);
    EXPECT_EQ(first, second);
    Vec sorted_v = v;
    std::sort(sorted_v.begin(), sorted_v.end());
    int unchanged = 0;
    for (const auto& copy : first) {
        Vec s = copy;
        std::sort(s.begin(), s.end());
        EXPECT_EQ(s, sorted_v);
        if (copy == v) ++unchanged;
    }
    EXPECT_EQ(unchanged, 0);
    EXPECT_NE(first[0], first[1]);
}

TEST(Shuffle, FirstCopiesFromTheFixedSeed) {
    // Every copy starts from the input; position j swaps with floor(u*n).
    Mat out;
    MatFunc::ShuffleVec({10, 20, 30, 40, 50}, 3, out);
    // For the first copy, five times the first five uniforms floors to 1, 2, 1, 1, 3. Swapping
    // positions 0 to 4 with these in turn gives 20 10 30 40 50, then 20 30 10 40 50, 20 10 30 40
    // 50, 20 40 30 10 50 and finally 20 40 30 50 10. Later copies go on with the following
    // uniforms.
    EXPECT_EQ(out, (Mat{{20, 40, 30, 50, 10}, {20, 40, 10, 30, 50}, {50, 40, 20, 30, 10}}));
}

TEST(Shuffle, ContiguousFormsMatchTheListForm) {
    Vec v(37);
    for (int i = 0; i < 37; ++i) v[i] = i * i;
    Mat list;
    MatFunc::ShuffleVec(v, 20, list);
    Vec flat{1, 2, 3};
    MatFunc::ShuffleVec(v, 20, flat);
    ASSERT_EQ(flat.size(), 20u * 37u);
    std::vector<double> block(21 * 37, -1.0);
    // The pointer form can't resize its target, so the caller provides room: 37 skipped values
    // plus 20 * 37 written fill the block exactly.
    MatFunc::ShuffleVec(v, 20, block.data() + 37);  // after one leading column
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 37; ++j) {
            EXPECT_EQ(flat[i * 37 + j], list[i][j]);
            EXPECT_EQ(block[(i + 1) * 37 + j], list[i][j]);
        }
    EXPECT_EQ(block[0], -1.0);
}

TEST(Shuffle, NoCopiesLeavesOutputEmpty) {
    Mat out{{1, 2}};
    MatFunc::ShuffleVec({1, 2}, 0, out);
    EXPECT_TRUE(out.empty());
    // Refilled so that the negative count, too, has old content to clear.
    out = {{1, 2}};
    MatFunc::ShuffleVec({1, 2}, -3, out);
    EXPECT_TRUE(out.empty());
    Vec flat{1};
    MatFunc::ShuffleVec({1, 2}, 0, flat);
    EXPECT_TRUE(flat.empty());
}

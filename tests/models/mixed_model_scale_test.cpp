// The small-estimate replacement stays a small positive value when the first
// observation is 0.
#include <gtest/gtest.h>

#include <cmath>

#include "models/mixed_model.h"
#include "numeric/random_stream.h"

namespace {

// A balanced one-way design whose groups have equal means, so the MINQUE(1)
// estimate of the group variance is negative and gets replaced.
mixed_model equal_group_means(const Vec& y) {
    mixed_model m;
    m.import(y);
    m.push_back_X(Mat{Vec(4, 1.0)});
    m.push_back_U(Mat{{1, 1, 0, 0}, {0, 0, 1, 1}});
    m.minque1();
    return m;
}

TEST(MixedModelReplacement, ScaleIsTheFirstNonZeroObservation) {
    const double u = StatFunc::random_stream(StatFunc::fixed_seed).uniform();
    {
        // First observation 2: the replaced estimate is u * 2 * 1e-5.
        const mixed_model m = equal_group_means({2, 8, 3, 7});
        EXPECT_DOUBLE_EQ(m._var[0], u * 2 * 1e-5);
    }
    {
        // First observation 0: the next one, 10, sets the scale, so the
        // estimate is still positive and the residual weight stays usable.
        mixed_model m = equal_group_means({0, 10, 1, 9});
        EXPECT_DOUBLE_EQ(m._var[0], u * 10 * 1e-5);
        m.minque_iterative();
        for (double v : m._var) {
            EXPECT_TRUE(std::isfinite(v));
            EXPECT_GT(v, 0.0);
        }
    }
}

}  // namespace

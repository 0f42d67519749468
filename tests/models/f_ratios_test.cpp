// F statistics of many responses from their reductions, four at a time and in
// the tail: every rule of a usable mean square, each case worked by hand, in
// every lane of a group of four and in the tail.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "models/cross_func.h"

namespace {

struct ratio_case {
    const char* what;
    double R, yy, R_base;
    double F;  // with df1 = 2, df2 = 10
};

const std::vector<ratio_case>& cases() {
    static const std::vector<ratio_case> all = {
        {"ordinary: (4 / 2) / (5 / 10)", 5, 10, 1, 4},
        {"no residual: F 0", 10, 10, 1, 0},
        {"factor mean square above 1e28: F 0", 3e29, 3e29 + 1e14, 0, 0},
        {"reduction below the base's: its absolute value, (2 / 2) / (5 / 10)", 4, 9, 6, 2},
        {"factor mean square below the tolerance: F 0", 1e-16, 10, 0, 0},
        {"residual mean square above 1e28: F 0", 1, 1e30, 0, 0},
        {"ordinary: (5 / 2) / (1 / 10)", 7, 8, 2, 25},
        {"ordinary: (2 / 2) / (1 / 10)", 3, 4, 1, 10},
    };
    return all;
}

TEST(FRatios, EveryCaseInEveryLaneAndInTheTail) {
    const std::vector<ratio_case>& c = cases();
    const std::size_t m = c.size();
    // Each case once in every position of a list of m + 3 responses: the
    // groups of four and the tail of three take it in turn.
    for (std::size_t shift = 0; shift < m; ++shift) {
        const std::size_t ny = m + 3;
        std::vector<double> R(ny), yy(ny), Rb(ny), want(ny), F(ny, -1.0);
        for (std::size_t t = 0; t < ny; ++t) {
            const ratio_case& x = c[(t + shift) % m];
            R[t] = x.R;
            yy[t] = x.yy;
            Rb[t] = x.R_base;
            want[t] = x.F;
        }
        CrossFunc::f_ratios(R.data(), yy.data(), Rb.data(), static_cast<int>(ny), 2, 10, true, F.data());
        for (std::size_t t = 0; t < ny; ++t)
            EXPECT_DOUBLE_EQ(F[t], want[t]) << c[(t + shift) % m].what << ", response " << t;

        // Without usable degrees of freedom every F is 0.
        CrossFunc::f_ratios(R.data(), yy.data(), Rb.data(), static_cast<int>(ny), 2, 10, false, F.data());
        for (std::size_t t = 0; t < ny; ++t) EXPECT_EQ(F[t], 0.0) << "response " << t;
    }
}

}  // namespace

// The Gibbs sweep builds each conditional mean's sum while the parameters
// before it are drawn; every sum must still be the plain running sum over
// l = 0 .. j-1, then l = j+1 .. f-1. The figures below were produced by the
// sampler written as that plain double loop, on the same model, and must
// come out bit for bit.
#include <gtest/gtest.h>

#include "models/mixed_model.h"

namespace {

// The figures were taken with V^-1 and Q held as matrices; the sweep itself
// is the same on the structured route, whose components differ in the last bits.
struct dense_model : mixed_model {
    dense_model() { use_dense_route(); }
};

// 30 observations: mean and a covariate fixed, 5 groups random.
mixed_model small_model() {
    const int n = 30;
    Vec y(n), x(n);
    Mat U(5, Vec(n, 0.0));
    unsigned s = 7;
    auto r = [&] {
        s = s * 1103515245u + 12345u;
        return (s >> 8) / 16777216.0 - 0.5;
    };
    for (int i = 0; i < n; ++i) {
        x[i] = r();
        U[i % 5][i] = 1.0;
        y[i] = 2.0 + 0.8 * x[i] + 0.3 * (i % 5) + r();
    }
    dense_model m;
    m.import(y);
    m.push_back_X(Vec(n, 1.0));
    m.push_back_X(x);
    m.push_back_U(U);
    return m;
}

}  // namespace

TEST(GibbsSweep, ConditionalMeansAreThePlainRunningSums) {
    mixed_model m = small_model();
    m.gibbs_sampling(1000);
    const Vec b = {0x1.4f5c1849351e5p+1, 0x1.790ab9b644e3ap-1};
    const Vec b_se = {0x1.c9116a5794654p-3, 0x1.f5c9c20070878p-3};
    const Vec e = {-0x1.44636d5ab9df3p-1, -0x1.38c1db6cc7c9cp-3, -0x1.9a99cc9711976p-5, 0x1.6d80e10bea3fbp-3,
                   0x1.569fb3165d4a2p-1};
    const Vec e_se = {0x1.f4f921c61adcfp-3, 0x1.ef9b016ea6674p-3, 0x1.eeb37b4f70ed9p-3, 0x1.efbe44925d52dp-3,
                      0x1.efe40f01bb877p-3};
    EXPECT_EQ(m._b, b);
    EXPECT_EQ(m._b_se, b_se);
    ASSERT_EQ(m._e.size(), 2u);
    EXPECT_EQ(m._e[0], e);
    ASSERT_EQ(m._e_se.size(), 1u);
    EXPECT_EQ(m._e_se[0], e_se);
}

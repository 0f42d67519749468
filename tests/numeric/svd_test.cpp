#include "numeric/inverse.h"
#include "numeric/mat_func.h"
#include "numeric/svd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace {

Mat product(const Mat& a, const Mat& b) {
    Mat r(a.size(), Vec(b[0].size(), 0.0));
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t k = 0; k < b.size(); ++k)
            for (std::size_t j = 0; j < b[0].size(); ++j) r[i][j] += a[i][k] * b[k][j];
    return r;
}

double max_abs_diff(const Mat& a, const Mat& b) {
    double d = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < a[i].size(); ++j) d = std::fmax(d, std::fabs(a[i][j] - b[i][j]));
    return d;
}

Mat random_matrix(int rows, int cols, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-3.0, 3.0);
    Mat m(rows, Vec(cols));
    for (auto& r : m)
        for (auto& x : r) x = u(gen);
    return m;
}

// X'X of a design given as columns.
Mat cross_product(const Mat& columns) {
    Mat xtx;
    MatFunc::At_A(columns, xtx);
    return xtx;
}

// Decomposes a copy of `a` and checks U diag(w) V' = a, w >= 0, V'V = I.
void check_decomposition(const Mat& a, double tol, double accuracy) {
    Mat u = a;
    const std::size_t n = a[0].size();
    Vec w(n);
    Mat v(n, Vec(n));
    nr_function::svdcmp(u, w, v, tol);
    Mat usv(a.size(), Vec(n, 0.0));
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < n; ++j)
            for (std::size_t k = 0; k < n; ++k) usv[i][j] += u[i][k] * w[k] * v[j][k];
    EXPECT_LT(max_abs_diff(usv, a), accuracy);
    for (double x : w) EXPECT_GE(x, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            double s = 0.0;
            for (std::size_t k = 0; k < n; ++k) s += v[k][i] * v[k][j];
            EXPECT_NEAR(s, i == j ? 1.0 : 0.0, accuracy);
        }
}

// A A- A = A, A- A A- = A-, and A A- symmetric: the Moore-Penrose conditions
// that a symmetric input needs.
void check_generalized_inverse(const Mat& a, const Mat& inv, double accuracy) {
    EXPECT_LT(max_abs_diff(product(product(a, inv), a), a), accuracy);
    EXPECT_LT(max_abs_diff(product(product(inv, a), inv), inv), accuracy);
    const Mat ai = product(a, inv);
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < a.size(); ++j) EXPECT_NEAR(ai[i][j], ai[j][i], accuracy);
    for (const auto& r : inv)
        for (double x : r) EXPECT_TRUE(std::isfinite(x));
}

}  // namespace

TEST(Hypotenuse, SafeLength) {
    EXPECT_DOUBLE_EQ(nr_function::hypotenuse(3, 4), 5.0);
    EXPECT_DOUBLE_EQ(nr_function::hypotenuse(-4, 3), 5.0);
    EXPECT_EQ(nr_function::hypotenuse(0, 0), 0.0);
    EXPECT_NEAR(nr_function::hypotenuse(1e200, 1e200) / 1e200, std::sqrt(2.0), 1e-15);
    EXPECT_NEAR(nr_function::hypotenuse(4e-200, 3e-200) / 1e-200, 5.0, 1e-14);
    // When the larger magnitude is the second and below the tolerance, the
    // length counts as zero.
    EXPECT_EQ(nr_function::hypotenuse(3e-200, 4e-200), 0.0);
    EXPECT_EQ(nr_function::hypotenuse(1e-17, 2e-17), 0.0);
}

TEST(Decomposition, ReconstructsItsInput) {
    check_decomposition(random_matrix(5, 5, 1), 1e-8, 1e-7);
    check_decomposition(random_matrix(7, 4, 2), 1e-8, 1e-7);
    check_decomposition(random_matrix(12, 12, 3), 1e-13, 1e-11);
    check_decomposition(Mat{{1, 2}, {3, 4}, {5, 6}}, 1e-13, 1e-12);
    check_decomposition(Mat{{1, 1}, {1, 1}}, 1e-8, 1e-12);
}

TEST(Decomposition, KnownSingularValuesUnsorted) {
    // A'A = [[35, 44], [44, 56]]: singular values sqrt((91 +- sqrt(8185)) / 2).
    Mat a{{1, 2}, {3, 4}, {5, 6}};
    Vec w(2);
    Mat v(2, Vec(2));
    nr_function::svdcmp(a, w, v, 1e-8);
    const double big = std::sqrt((91.0 + std::sqrt(8185.0)) / 2.0);
    const double small = std::sqrt((91.0 - std::sqrt(8185.0)) / 2.0);
    EXPECT_NEAR(w[0], small, 1e-12);  // no sorting: the small value comes first here
    EXPECT_NEAR(w[1], big, 1e-12);

    Mat d{{2, 0, 0}, {0, 0, 0}, {0, 0, 5}};
    Vec wd(3);
    Mat vd(3, Vec(3));
    nr_function::svdcmp(d, wd, vd, 1e-8);
    EXPECT_EQ(wd, (Vec{2, 0, 5}));
}

TEST(GeneralizedInverse, SmallCasesByHand) {
    struct Case {
        Mat a;
        Mat inverse;
        double rank;
    };
    const std::vector<Case> cases = {
        {{{4}}, {{0.25}}, 1},
        {{{1e-9}}, {{0}}, 0},
        {{{1, 1}, {1, 1}}, {{0.25, 0.25}, {0.25, 0.25}}, 1},
        {{{2, 0, 0}, {0, 0, 0}, {0, 0, 5}}, {{0.5, 0, 0}, {0, 0, 0}, {0, 0, 0.2}}, 2},
        {{{0, 0}, {0, 0}}, {{0, 0}, {0, 0}}, 0},
        // [[2,1],[1,1]] has inverse [[1,-1],[-1,2]].
        {{{2, 1}, {1, 1}}, {{1, -1}, {-1, 2}}, 2},
    };
    for (const auto& c : cases) {
        Mat a = c.a;
        EXPECT_EQ(mat_function::inverse_svdcmp(a, 1e-8), c.rank);
        EXPECT_LT(max_abs_diff(a, c.inverse), 1e-12);
    }
}

TEST(GeneralizedInverse, RankOfFactorDesigns) {
    // Mean plus three environment indicators: the indicators sum to the mean.
    Mat env;
    MatFunc::coeff_X({"E1", "E2", "E3", "E1", "E2", "E3", "E1"}, env);
    Mat design{Vec(7, 1.0)};
    design.insert(design.end(), env.begin(), env.end());
    const Mat xtx = cross_product(design);
    Mat inv = xtx;
    EXPECT_EQ(mat_function::inverse_svdcmp(inv, 1e-8), 3.0);
    check_generalized_inverse(xtx, inv, 1e-10);

    // Mean, two crossed factors and their interaction: rank 2*3 = 6 of 1+2+3+6 columns.
    Mat a, b, ab;
    MatFunc::coeff_X({"a", "b", "a", "b", "a", "b", "a", "b", "a", "b", "a", "b"}, a);
    MatFunc::coeff_X({"x", "x", "y", "y", "z", "z", "x", "x", "y", "y", "z", "z"}, b);
    MatFunc::coeff_interaction(a, b, ab);
    Mat full{Vec(12, 1.0)};
    full.insert(full.end(), a.begin(), a.end());
    full.insert(full.end(), b.begin(), b.end());
    full.insert(full.end(), ab.begin(), ab.end());
    const Mat big = cross_product(full);
    Mat big_inv = big;
    EXPECT_EQ(mat_function::inverse_svdcmp(big_inv, 1e-8), 6.0);
    check_generalized_inverse(big, big_inv, 1e-9);
}

TEST(GeneralizedInverse, FullRankGivesTheInverse) {
    const Mat x = random_matrix(8, 30, 7);  // 8 columns of 30 observations
    const Mat xtx = cross_product(x);
    Mat inv = xtx;
    EXPECT_EQ(mat_function::inverse_svdcmp(inv, 1e-8), 8.0);
    const Mat id = product(xtx, inv);
    for (std::size_t i = 0; i < 8; ++i)
        for (std::size_t j = 0; j < 8; ++j) EXPECT_NEAR(id[i][j], i == j ? 1.0 : 0.0, 1e-9);
}

// A cross product with two identical blocks, as two environments with every
// cross observed in both give: environment indicators and two coefficient
// columns crossed with them. Its QR sweep meets a rotation whose length is
// exactly zero in the first of its two Givens rotations.
TEST(GeneralizedInverse, TwoIdenticalBlocksStayFinite) {
    struct Case {
        std::vector<Vec> coefficients;  // per column, values of the 3 or 4 crosses
        double rank;                    // twice the rank of one environment's block
    };
    const std::vector<Case> cases = {
        {{{1, 1, 0.75}, {1, 0.75, 0.75}}, 6},
        {{{0.5, 1, 0.5, 1}, {1, 1, 1, 0.5}, {-1, 0, 0.5, 0}}, 8},
    };
    for (const auto& c : cases) {
        const std::size_t crosses = c.coefficients[0].size();
        Mat env;
        std::vector<std::string> labels(crosses, "E1");
        labels.resize(2 * crosses, "E2");
        MatFunc::coeff_X(labels, env);
        Mat columns;
        for (const auto& coef : c.coefficients) {
            Vec both(coef);
            both.insert(both.end(), coef.begin(), coef.end());  // same crosses in E1 and E2
            columns.push_back(both);
        }
        Mat crossed;
        MatFunc::coeff_interaction(columns, env, crossed);
        Mat design = env;
        design.insert(design.end(), crossed.begin(), crossed.end());
        const Mat xtx = cross_product(design);

        Mat inv = xtx;
        EXPECT_EQ(mat_function::inverse_svdcmp(inv, 1e-8), c.rank);
        for (const auto& r : inv)
            for (double x : r) ASSERT_TRUE(std::isfinite(x));
        EXPECT_LT(max_abs_diff(product(product(xtx, inv), xtx), xtx), 1e-8);
        // Full rank: the inverse proper, to the accuracy that the absolute
        // negligibility threshold of the sweeps allows.
        const Mat id = product(xtx, inv);
        for (std::size_t i = 0; i < id.size(); ++i)
            for (std::size_t j = 0; j < id.size(); ++j) EXPECT_NEAR(id[i][j], i == j ? 1.0 : 0.0, 1e-6);

        Mat u = xtx;
        Vec w(xtx.size());
        Mat v(xtx.size(), Vec(xtx.size()));
        nr_function::svdcmp(u, w, v, 1e-8);
        for (double x : w) EXPECT_TRUE(std::isfinite(x));
    }
}

TEST(GeneralizedInverse, AllFormsAgreeBitForBit) {
    for (int n : {1, 3, 6, 17}) {
        const Mat x = random_matrix(n, n + 5, 10 + n);  // n columns
        Mat a = cross_product(x);
        a[0] = a[n - 1];  // make it singular when n > 1
        for (int i = 0; i < n; ++i) a[i][0] = a[i][n - 1];

        Mat plain = a;
        const double rank = mat_function::inverse_svdcmp(plain, 1e-8);

        // From the decomposition, as the generalized inverse is defined.
        Mat u = a;
        Vec w(n);
        Mat v(n, Vec(n));
        nr_function::svdcmp(u, w, v, 1e-8);
        Mat expect(n, Vec(n, 0.0));
        double kept = 0;
        for (int k = 0; k < n; ++k)
            if (std::fabs(w[k]) > 1e-8) kept += 1;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                double s = 0.0;
                for (int k = 0; k < n; ++k)
                    if (std::fabs(w[k]) > 1e-8) s += v[i][k] * u[j][k] / w[k];
                expect[i][j] = s;
            }
        EXPECT_EQ(rank, kept);
        EXPECT_EQ(plain, expect);

        mat_function::inverse_workspace ws;
        Mat again = a;
        EXPECT_EQ(mat_function::inverse_svdcmp(again, 1e-8, ws), rank);
        EXPECT_EQ(again, plain);
        Mat twice = a;
        EXPECT_EQ(mat_function::inverse_svdcmp(twice, 1e-8, ws), rank);  // reused workspace
        EXPECT_EQ(twice, plain);

        Vec flat;
        for (const auto& r : a) flat.insert(flat.end(), r.begin(), r.end());
        EXPECT_EQ(mat_function::inverse_svdcmp(flat.data(), n, 1e-8, ws), rank);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) EXPECT_EQ(flat[i * n + j], plain[i][j]);
    }
}

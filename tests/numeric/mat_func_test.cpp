/*
 * Checks the vector and matrix helpers on inputs small enough to work out by hand. For At_A and
 * the design columns the outer index of a Mat is the column, so {{1, 0, 1}, {0, 1, 0}} is two
 * columns of three rows. Most outputs start with stale content of another shape, which the helpers
 * must replace.
 */
#include "numeric/mat_func.h"
#include "numeric/multi_multiply.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Codes = std::vector<std::string>;

TEST(Tolerance, AbsoluteEqualityAtMachineEpsilon) {
    // 1.0 + 1e-17 already rounds to 1.0, so this compares two identical doubles.
    EXPECT_TRUE(is_equal(1.0, 1.0 + 1e-17));
    EXPECT_FALSE(is_equal(0.0, 1e-15));
    EXPECT_TRUE(is_equal(0.0, 1e-16));
    EXPECT_FALSE(is_equal(1e6, 1e6 + 1e-9));  // absolute, not relative
}

TEST(VectorProducts, DotAndElementwise) {
    EXPECT_DOUBLE_EQ(MatFunc::vec_multiply({1, 2, 3}, {4, -5, 6}), 12.0);
    Vec out{9, 9, 9, 9, 9};
    MatFunc::comp_product({1, 2, 3}, {4, -5, 0.5}, out);
    EXPECT_EQ(out, (Vec{4, -10, 1.5}));
}

TEST(CrossProducts, AtAIsTheGramMatrix) {
    Mat out{{7}};
    MatFunc::At_A({{1, 2, 2}}, out);
    EXPECT_EQ(out, (Mat{{9}}));

    // Columns (1,0,1), (2,1,0), (0,3,1): out[j][l] = column j . column l.
    MatFunc::At_A({{1, 0, 1}, {2, 1, 0}, {0, 3, 1}}, out);
    EXPECT_EQ(out, (Mat{{2, 2, 1}, {2, 5, 3}, {1, 3, 10}}));
}

TEST(CrossProducts, QuadraticForm) {
    const Vec a{1, -2, 3};
    const Mat I{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // With the identity as B the form reduces to a . a = 1 + 4 + 9 = 14.
    EXPECT_DOUBLE_EQ(MatFunc::At_B_A(a, I), MatFunc::vec_multiply(a, a));
    // Non-symmetric B: a'Ba = sum_i a[i] * sum_l a[l] B[l][i].
    const Mat B{{1, 2}, {0, 3}};
    // The inner sums are 2 and 19, so the value is 2 * 2 + 5 * 19 = 99.
    EXPECT_DOUBLE_EQ(MatFunc::At_B_A({2, 5}, B), 2 * (2 * 1 + 5 * 0) + 5 * (2 * 2 + 5 * 3));
}

TEST(DesignColumns, IndicatorsInOrderOfFirstAppearance) {
    Mat out{{1, 2}, {3}};
    MatFunc::coeff_X(Codes{"E2", "E1", "E2"}, out);
    EXPECT_EQ(out, (Mat{{1, 0, 1}, {0, 1, 0}}));
    MatFunc::coeff_X(Codes{"only"}, out);
    EXPECT_EQ(out, (Mat{{1}}));
    // Case-sensitive labels, no column dropped.
    MatFunc::coeff_X(Codes{"a", "A", "b", "a"}, out);
    EXPECT_EQ(out, (Mat{{1, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 1, 0}}));
}

TEST(DesignColumns, InteractionOfTwoMatricesIsBMajor) {
    Mat out{{5}};
    MatFunc::coeff_interaction(Mat{{1, 2}, {3, 4}}, Mat{{1, 1}, {0, 2}}, out);
    // All columns of A come first under B's column (1, 1), then again under (0, 2): (1 * 0, 2 * 2)
    // = (0, 4) and (3 * 0, 4 * 2) = (0, 8).
    EXPECT_EQ(out, (Mat{{1, 2}, {3, 4}, {0, 4}, {0, 8}}));
}

TEST(DesignColumns, InteractionOfVectorAndMatrix) {
    Mat out{{5}, {6}, {7}};
    MatFunc::coeff_interaction(Vec{1, 0, 2}, Mat{{1, 1, 1}, {3, 4, 5}}, out);
    EXPECT_EQ(out, (Mat{{1, 0, 2}, {3, 0, 10}}));
    // A matrix without columns clears the output in this overload and does not throw.
    MatFunc::coeff_interaction(Vec{1, 0, 2}, Mat{}, out);
    EXPECT_TRUE(out.empty());
}

// Here the outer index is the row: B on the right swaps the columns of A, B on the left swaps its
// rows.
TEST(ChainProduct, MultipliesLeftToRight) {
    const Mat A{{1, 2}, {3, 4}};
    const Mat B{{0, 1}, {1, 0}};
    const Mat C{{2, 0}, {0, 3}};
    Mat out{{9}};
    mat_funcion::multi_multiply({A}, out);
    EXPECT_EQ(out, A);
    mat_funcion::multi_multiply({A, B}, out);
    EXPECT_EQ(out, (Mat{{2, 1}, {4, 3}}));  // columns swapped
    mat_funcion::multi_multiply({B, A}, out);
    EXPECT_EQ(out, (Mat{{3, 4}, {1, 2}}));  // rows swapped
    mat_funcion::multi_multiply({A, B, C}, out);
    EXPECT_EQ(out, (Mat{{4, 3}, {8, 9}}));
}

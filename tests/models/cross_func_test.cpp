// The blocked kernels must give exactly the scalar running sums.
#include <gtest/gtest.h>

#include "models/cross_func.h"
#include "numeric/mat_func.h"
#include "test_linalg.h"

namespace {

// Every (rows, columns, observations) shape exercises a different mix of the
// kernel's 8-wide, 4-wide and single-row paths.
TEST(CrossFunc, MultiDotEqualsScalarRunningSums) {
    test_la::lcg g(11);
    for (int rows : {1, 3, 4, 5, 9}) {
        for (int c : {1, 2, 3, 4, 5, 7, 8, 9, 13}) {
            for (int n : {1, 7, 64}) {
                const Mat Y = test_la::random_cols(g, n, rows);
                const Mat X = test_la::random_cols(g, n, c);
                std::vector<const double*> yp, xp;
                for (const Vec& v : Y) yp.push_back(v.data());
                for (const Vec& v : X) xp.push_back(v.data());
                Vec xt;
                const int ld = CrossFunc::transpose_columns(xp.data(), c, n, xt);
                ASSERT_EQ(ld % 4, 0);
                Vec out(static_cast<std::size_t>(rows) * c, -1.0);
                CrossFunc::multi_dot(yp.data(), rows, xt.data(), n, c, ld, out.data(), c);
                for (int r = 0; r < rows; ++r)
                    for (int j = 0; j < c; ++j)
                        EXPECT_EQ(out[r * c + j], MatFunc::vec_multiply(Y[r], X[j]))
                            << rows << " " << c << " " << n << " at " << r << "," << j;
            }
        }
    }
}

TEST(CrossFunc, QuadFormEqualsAtBA) {
    test_la::lcg g(5);
    for (int p : {1, 2, 5, 11}) {
        const Vec a = test_la::random_vec(g, p);
        Mat B = test_la::random_cols(g, p, p);  // any square matrix, rows = outer index
        Vec flat;
        for (const Vec& row : B) flat.insert(flat.end(), row.begin(), row.end());
        Vec scratch(p);
        EXPECT_EQ(CrossFunc::quad_form(a.data(), flat.data(), p, scratch.data()), MatFunc::At_B_A(a, B));
    }
}

TEST(CrossFunc, BilinearSumsEqualLeftToRightDoubleSum) {
    test_la::lcg g(9);
    for (int p : {1, 3, 6}) {
        for (int nj : {1, 4, 5, 16, 21, 37}) {
            const Vec P = test_la::random_vec(g, static_cast<std::size_t>(p) * p);
            const int lda = nj + 3;
            const Vec A = test_la::random_vec(g, static_cast<std::size_t>(p) * lda);
            Vec out(nj);
            CrossFunc::bilinear_sums(P.data(), p, A.data(), lda, nj, out.data());
            for (int j = 0; j < nj; ++j) {
                double s = 0.0;
                for (int l = 0; l < p; ++l)
                    for (int m = 0; m < p; ++m) s += P[l * p + m] * A[m * lda + j];
                EXPECT_EQ(out[j], s) << p << " " << nj << " " << j;
            }
        }
    }
}

}  // namespace

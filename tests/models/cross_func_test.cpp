// The blocked kernels must give exactly the scalar running sums.
#include <gtest/gtest.h>

#include "models/cross_func.h"
#include "numeric/mat_func.h"
#include "tests/support/reference_linalg.h"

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
                // The columns are copied observation by observation into rows of ld entries, so ld
                // is the stride of xt from here on. For c = 5 it is 8, for c = 13 it is 16.
                const int ld = CrossFunc::transpose_columns(xp.data(), c, n, xt);
                ASSERT_EQ(ld % 4, 0);
                // Both result buffers start at -1, so an entry that a kernel leaves unwritten does
                // not pass for a sum. Results are stored without padding, response r and column j
                // at r * c + j.
                Vec out(static_cast<std::size_t>(rows) * c, -1.0), base(out);
                CrossFunc::multi_dot(yp.data(), rows, xt.data(), n, c, ld, out.data(), c);
                CrossFunc::multi_dot_base(yp.data(), rows, xt.data(), n, c, ld, base.data(), c);
                for (int r = 0; r < rows; ++r)
                    for (int j = 0; j < c; ++j) {
                        // The comparison is exact, not within a tolerance: a kernel that added the
                        // products in another order could round differently and fail here.
                        const double ref = MatFunc::vec_multiply(Y[r], X[j]);
                        EXPECT_EQ(out[r * c + j], ref) << rows << " " << c << " " << n << " at " << r << "," << j;
                        EXPECT_EQ(base[r * c + j], ref) << rows << " " << c << " " << n << " at " << r << "," << j;
                    }
            }
        }
    }
}

// Observation-major copies of the columns, whole blocks of four columns and
// four observations and the rest alike: every value where it belongs, the
// padding columns 0, whatever was in the buffer before.
TEST(CrossFunc, TransposeColumnsPlacesEveryValue) {
    test_la::lcg g(5);
    for (int c : {1, 3, 4, 8, 9, 12}) {
        for (int n : {0, 1, 3, 4, 7, 300}) {
            const Mat X = test_la::random_cols(g, n, c);
            std::vector<const double*> xp;
            for (const Vec& v : X) xp.push_back(v.data());
            // The buffer starts longer than any shape needs (the widest row is 12) and full of -9,
            // so stale values and a wrong final size both show. With n = 0 it must shrink to
            // nothing.
            Vec xt(static_cast<std::size_t>(n) * 16 + 1, -9.0);
            const int ld = CrossFunc::transpose_columns(xp.data(), c, n, xt);
            // The column count rounded up to a multiple of four: 9 columns give 12 / 4 * 4 = 12,
            // hence three padding columns, while 8 give 11 / 4 * 4 = 8 and none.
            ASSERT_EQ(ld, (c + 3) / 4 * 4);
            ASSERT_EQ(xt.size(), static_cast<std::size_t>(n) * ld);
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < ld; ++j)
                    ASSERT_EQ(xt[static_cast<std::size_t>(i) * ld + j], j < c ? X[j][i] : 0.0)
                        << c << " columns, " << n << " observations, at " << i << "," << j;
        }
    }
}

TEST(CrossFunc, ElementwiseUpdatesEqualScalarStatements) {
    test_la::lcg g(19);
    for (int n : {1, 3, 4, 9, 301}) {
        const Vec x = test_la::random_vec(g, n), v = test_la::random_vec(g, n), y = test_la::random_vec(g, n);
        const double a = g.normal(), s = g.normal(), d = 0.5 + g.next();
        // The first three updates work in place, so each gets its own copy, and y keeps the
        // starting values for the scalar statements below.
        Vec y1 = y, y2 = y, y3 = y, out(n);
        CrossFunc::sub_scaled(y1.data(), x.data(), a, n);
        CrossFunc::add_scaled(y2.data(), x.data(), a, n);
        CrossFunc::add_to(y3.data(), x.data(), n);
        CrossFunc::sub_ratio(out.data(), v.data(), x.data(), s, d, n);
        for (int i = 0; i < n; ++i) {
            double e1 = y[i], e2 = y[i], e3 = y[i];
            e1 -= x[i] * a;
            e2 += x[i] * a;
            e3 += x[i];
            EXPECT_EQ(y1[i], e1);
            EXPECT_EQ(y2[i], e2);
            EXPECT_EQ(y3[i], e3);
            // Evaluated as (s * x) / d; dividing first could round differently and break the exact
            // match.
            EXPECT_EQ(out[i], v[i] - s * x[i] / d);
        }
    }
}

TEST(CrossFunc, QuadFormEqualsAtBA) {
    test_la::lcg g(5);
    for (int p : {1, 2, 5, 11}) {
        const Vec a = test_la::random_vec(g, p);
        Mat B = test_la::random_cols(g, p, p);  // any square matrix, rows = outer index
        Vec flat;
        // Rows are laid end to end, so B[r][k] lands at flat[r * p + k].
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
            // Rows of A are three entries longer than the nj columns summed, so stride and count
            // cannot be confused unnoticed once p > 1. With nj = 5, row 2, column 4 is at 2 * 8 +
            // 4 = 20, not 14.
            const int lda = nj + 3;
            const Vec A = test_la::random_vec(g, static_cast<std::size_t>(p) * lda);
            Vec out(nj), base(nj);
            CrossFunc::bilinear_sums(P.data(), p, A.data(), lda, nj, out.data());
            CrossFunc::bilinear_base(P.data(), p, A.data(), lda, nj, base.data());
            for (int j = 0; j < nj; ++j) {
                // One sum runs through both loops; a subtotal for each l could round differently.
                double s = 0.0;
                for (int l = 0; l < p; ++l)
                    for (int m = 0; m < p; ++m) s += P[l * p + m] * A[m * lda + j];
                EXPECT_EQ(out[j], s) << p << " " << nj << " " << j;
                EXPECT_EQ(base[j], s) << p << " " << nj << " " << j;
            }
        }
    }
}

}  // namespace

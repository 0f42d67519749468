// The stored triangle of the pair-F matrix against the full matrix it stands for.
#include "selection/pair_f_table.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>

TEST(PairFTable, StandsForTheMatrixWithZerosOnAndBelowTheDiagonal) {
    for (const int N : {0, 1, 2, 5}) {
        SCOPED_TRACE(N);
        pair_f_table F(N);
        Mat full(N, Vec(N, 0.0));
        // Every cell above the diagonal gets its own value, through at() and
        // through the rows.
        for (int j = 0; j < N; ++j)
            for (int k = j + 1; k < N; ++k) {
                const double v = 10 * j + k + 0.5;
                if ((j + k) % 2 == 0) {
                    F.at(j, k) = v;
                } else {
                    F.row(j)[k - j - 1] = v;
                }
                full[j][k] = v;
            }
        EXPECT_EQ(F.size(), N);
        for (int j = 0; j < N; ++j)
            for (int k = 0; k < N; ++k) EXPECT_EQ(F(j, k), full[j][k]) << j << ", " << k;
        // Rows follow one another: row j + 1 starts where row j ends.
        for (int j = 0; j + 2 < N; ++j) EXPECT_EQ(F.row(j) + (N - j - 1), F.row(j + 1));
        EXPECT_EQ(F, pair_f_table(F));
        EXPECT_EQ(F == pair_f_table(N), N < 2);
    }
}

TEST(PairFTable, CellsOffTheTriangleCannotBeWritten) {
    pair_f_table F(4);
    for (const auto& cell : {std::array<int, 2>{1, 1}, {2, 1}, {0, 4}, {-1, 2}, {3, 4}})
        EXPECT_THROW(F.at(cell[0], cell[1]), std::out_of_range) << cell[0] << ", " << cell[1];
    F.assign(3);
    EXPECT_EQ(F, pair_f_table(3));
    EXPECT_EQ(F(0, 2), 0.0);
}

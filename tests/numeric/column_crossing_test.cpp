#include "numeric/column_crossing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

// Three observations in two environments (first, third in level 0; second in
// level 1), and two columns.
const Mat levels = {{1, 0, 1}, {0, 1, 0}};
// The entries of u and v and all their products are exact in binary, so the tests can compare with
// == and need no tolerance.
const Vec u = {2, 3, 5};
const Vec v = {-1, 4, 0.5};

TEST(ColumnCrossing, CrossedColumnsAreEachColumnWithinEachLevelColumnMajor) {
    const Vec* const columns[2] = {&u, &v};
    Mat out = {{9, 9}};  // stale content and shape are replaced
    column_crossing(levels).apply(columns, 2, out);
    // Written out by hand: column i * 2 + e is column i inside level e.
    const Mat expected = {{2, 0, 5}, {0, 3, 0}, {-1, 0, 0.5}, {0, 4, 0}};
    EXPECT_EQ(out, expected);
    EXPECT_EQ(column_crossing(levels).width(), 2u);

    // The overload that takes the columns as a Mat must agree with the pointer form, here starting
    // from an empty output.
    Mat from_list;
    column_crossing(levels).apply(Mat{u, v}, from_list);
    EXPECT_EQ(from_list, expected);
}

TEST(ColumnCrossing, CrossingInPlaceGivesTheCrossedColumnsAndKeepsTheirStorage) {
    // One, two and three level columns: the source columns stand where the
    // groups of the others begin, so a crossing that overwrote a source
    // before using it would show.
    const Vec w = {7, -2, 3};
    const std::vector<Mat> level_sets = {{{1, 1, 1}}, levels, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    for (const Mat& L : level_sets) {
        SCOPED_TRACE("levels " + std::to_string(L.size()));
        const column_crossing cross(L);
        Mat expected;
        cross.apply(Mat{u, v, w}, expected);
        Mat out = {u, v, w};
        cross.apply_in_place(out, 3);
        EXPECT_EQ(out, expected);
        // Again, from the crossed list: its first three columns are
        // overwritten with the sources, and no column is made anew.
        std::vector<const double*> storage;
        for (const Vec& c : out) storage.push_back(c.data());
        out[0] = u;
        out[1] = v;
        out[2] = w;
        cross.apply_in_place(out, 3);
        EXPECT_EQ(out, expected);
        std::vector<const double*> after;
        for (const Vec& c : out) after.push_back(c.data());
        std::sort(storage.begin(), storage.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, storage);
    }
    Mat plain = {u, v, {1, 2, 3}};
    column_crossing().apply_in_place(plain, 2);
    EXPECT_EQ(plain, (Mat{u, v}));
    Mat none = {u};
    EXPECT_THROW(column_crossing(Mat{}).apply_in_place(none, 1), const char*);
}

TEST(ColumnCrossing, IdentityGivesTheColumnsThemselves) {
    const column_crossing identity;
    EXPECT_TRUE(identity.is_identity());
    EXPECT_EQ(identity.width(), 1u);
    // Five columns of length seven must shrink to two columns of length three.
    Mat out(5, Vec(7, 1.0));
    identity.apply(Mat{u, v}, out);
    EXPECT_EQ(out, (Mat{u, v}));

    // The product is (2 * -1, 3 * 4, 5 * 0.5) = (-2, 12, 2.5), and with width 1 it stays one
    // column.
    const std::array<column_crossing::product, 1> uv = {{{&u, &v}}};
    identity.apply_products(uv.data(), 1, out);
    EXPECT_EQ(out, (Mat{{-2, 12, 2.5}}));
}

TEST(ColumnCrossing, ProductColumnsAreCrossedAfterTheProduct) {
    // (u x v) and (v x v), each inside both levels.
    const std::array<column_crossing::product, 2> factors = {{{&u, &v}, {&v, &v}}};
    // v x v is (1, 16, 0.25); level 0 keeps the first and third rows, (1, 0, 0.25), and level 1
    // keeps the second, (0, 16, 0).
    const Mat expected = {{-2, 0, 2.5}, {0, 12, 0}, {1, 0, 0.25}, {0, 16, 0}};
    Mat out;
    column_crossing(levels).apply_products(factors.data(), factors.size(), out);
    EXPECT_EQ(out, expected);

    // The same values into caller storage, in the same column order.
    std::vector<Vec> room(4, Vec(3, -7.0));
    // Bare pointers cannot be resized, so the caller provides products times width columns, 2 * 2
    // = 4, of three rows each. The -7 fill shows that the zeros are written too.
    double* const pointers[4] = {room[0].data(), room[1].data(), room[2].data(), room[3].data()};
    column_crossing(levels).apply_products(factors.data(), factors.size(), pointers);
    EXPECT_EQ(room, expected);

    const column_crossing identity;
    // The identity has width 1, so two products need two columns only.
    double* const plain[2] = {room[0].data(), room[1].data()};
    identity.apply_products(factors.data(), factors.size(), plain);
    EXPECT_EQ(room[0], (Vec{-2, 12, 2.5}));
    EXPECT_EQ(room[1], (Vec{1, 16, 0.25}));
}

TEST(ColumnCrossing, MissingLevelsAndLengthMismatchAreReported) {
    const Mat none;
    // Two rows of levels against the three rows of u.
    const Mat short_levels = {{1, 0}};
    const Vec* const columns[1] = {&u};
    const std::array<column_crossing::product, 1> uv = {{{&u, &v}}};
    struct failure_case {
        const char* message;
        const Mat& levels;
        bool products;
    };
    for (const failure_case& c :
         {failure_case{"Empty matrix! MatFunc::interact_coeff", none, false},
          failure_case{"Empty matrix! MatFunc::interact_coeff", none, true},
          failure_case{"The two matrices mismatch! MatFunc::coeff_interaction", short_levels, false},
          failure_case{"The two matrices mismatch! MatFunc::coeff_interaction", short_levels, true}}) {
        Mat out;
        try {
            if (c.products)
                column_crossing(c.levels).apply_products(uv.data(), 1, out);
            else
                column_crossing(c.levels).apply(columns, 1, out);
            ADD_FAILURE() << "no failure for " << c.message;
        } catch (const char* message) {
            EXPECT_STREQ(message, c.message);
        }
    }
    // Crossing without levels leaves caller storage untouched.
    double cell = 3.0;
    // The same empty levels that throw with a Mat output give no columns here, so there is nothing
    // to write. The storage is a single cell, too small for even one column of three rows.
    double* const one[1] = {&cell};
    column_crossing(none).apply_products(uv.data(), 1, one);
    EXPECT_EQ(cell, 3.0);
}

}  // namespace

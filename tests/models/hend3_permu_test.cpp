// Multi-response and permutation F values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "models/hend3_mt.h"
#include "models/hend3_permu.h"
#include "numeric/shuffle.h"
#include "tests/support/reference_linalg.h"

namespace {

using test_la::ones;

// Single-response F of factor X for y against base `base` (empty base: the
// tester is not fitted, so its base reduction and rank are 0).
double st_F(const Vec& y, const Mat& base, const Mat& X, double* df1 = nullptr, double* df2 = nullptr) {
    Hend3_ST h;
    h.init(y);
    h.CalcuYY();
    if (!base.empty()) {
        h.PushBackX(base);
        h.FitBase();
    }
    double F = 0.0;
    // FTest writes F through its second argument and returns the p-value, which is dropped here;
    // df1 and df2 are read afterwards because they belong to the latest test.
    h.FTest(X, F);
    if (df1) *df1 = h.df1();
    if (df2) *df2 = h.df2();
    return F;
}

// The comparisons are exact, so a change in the order of summation in one tester but not in the
// other can fail this test.
TEST(Hend3MT, FValuesEqualSingleResponseTestsPerResponse) {
    test_la::lcg g(31);
    const std::size_t n = 45;
    const Mat base = {ones(n), test_la::random_vec(g, n)};
    std::vector<Vec> ys;
    for (int t = 0; t < 7; ++t) ys.push_back(test_la::random_vec(g, n));
    for (int c : {1, 4, 6}) {
        const Mat X = test_la::random_cols(g, n, c);
        Hend3_MT h;
        // Each init call adds one more response, so all seven must be in before CalcuYY and
        // FitBase.
        for (const Vec& y : ys) h.init(y);
        h.CalcuYY();
        h.PushBackX(base);
        h.FitBase();
        Vec F;
        h.FValues(X, F);
        ASSERT_EQ(F.size(), ys.size());
        for (std::size_t t = 0; t < ys.size(); ++t) {
            double df1 = 0.0, df2 = 0.0;
            EXPECT_EQ(F[t], st_F(ys[t], base, X, &df1, &df2)) << c << " " << t;
            // One pair of degrees of freedom serves all responses, since they share the columns.
            // With independent columns and c = 4, df1 = 4 and df2 = 45 - (2 + 4) = 39.
            EXPECT_EQ(h.df1(), df1);
            EXPECT_EQ(h.df2(), df2);
        }
        // The const form gives the same values and leaves the tester alone.
        Hend3_workspace ws;
        Hend3_result res;
        Vec F2;
        // The cast selects the const overload, which puts its degrees of freedom in res instead of
        // in the tester.
        static_cast<const Hend3_MT&>(h).FValues(X, F2, ws, &res);
        EXPECT_EQ(F2, F);
        EXPECT_EQ(res.df1, h.df1());
        // The two base columns were pushed in one call and count as one factor; a count of 2 would
        // mean that the tested factor was left behind.
        EXPECT_EQ(h.factor_count(), 1);
    }
}

TEST(Hend3MT, InitChecks) {
    Hend3_MT h;
    const Vec empty, a = {1, 2, 3}, b = {1, 2};
    EXPECT_THROW(h.init(empty), const char*);
    h.init(a);
    // The first response fixes the number of observations at 3, so one of length 2 is refused, and
    // the count below shows that it was not stored.
    EXPECT_THROW(h.init(b), const char*);
    EXPECT_EQ(h.trait_num(), 1);
}

TEST(Hend3MT, PrintDump) {
    const Vec y1 = {1, 2}, y2 = {3, 4};
    const Mat a = {{5, 6}};
    Hend3_MT h;
    h.init(y1);
    h.init(y2);
    h.PushBackX(a);
    std::ostringstream os;
    h.Print(os);
    // Each data line is one observation, with the responses first in init order and then the
    // pushed columns: "1 3 5" is y1[0], y2[0], a[0][0].
    EXPECT_EQ(os.str(), "_n = 2\nfactor level number: \n1 \ndata lines: \n1 3 5 \n2 4 6 \n");
}

struct PermuData {
    Vec y;
    Mat base;
    PermuData() {
        test_la::lcg g(99);
        const std::size_t n = 30;
        base = {ones(n), test_la::random_vec(g, n)};
        y = test_la::random_vec(g, n);
        // The added slope and intercept lie in the space of the base columns, so fitting the base
        // removes them and the residual differs clearly from y.
        for (std::size_t i = 0; i < n; ++i) y[i] += 1.5 * base[1][i] + 4.0;
    }
};

TEST(Hend3Permu, ResidualIsTheLeastSquaresResidual) {
    const PermuData d;
    Hend3_Permu h(5);
    h.init(d.y);
    h.CalcuYY();
    h.PushBackX(d.base);
    Vec e;
    h.Residual(e);
    const Vec b = test_la::ols(d.base, d.y);
    // b[0] belongs to the column of ones and therefore needs no multiplier; b[1] is the slope on
    // the random column.
    for (std::size_t i = 0; i < d.y.size(); ++i) EXPECT_NEAR(e[i], d.y[i] - b[0] - b[1] * d.base[1][i], 1e-12);
}

TEST(Hend3Permu, FValuesEqualTestsOnExplicitlyPermutedCopies) {
    const PermuData d;
    const int T = 9;
    Hend3_Permu h(T);
    h.init(d.y);
    h.CalcuYY();
    h.PushBackX(d.base);
    Vec e;
    // Residual has to come before FitBase: it needs the pushed base columns, and FitBase takes
    // them out of the tester, as the factor count of 0 below shows.
    h.Residual(e);
    h.FitBase();
    EXPECT_EQ(h.factor_count(), 0);
    // Response 0 is the unpermuted residual and responses 1 to T are its shuffled copies, hence 10
    // responses for T = 9.
    EXPECT_EQ(h.trait_num(), T + 1);
    EXPECT_EQ(h.rank_base(), 0.0);

    Mat copies;
    // No seed is passed, so the comparisons below rely on ShuffleVec drawing the same T
    // permutations here as the tester draws for itself.
    MatFunc::ShuffleVec(e, T, copies);
    test_la::lcg g(5);
    const Mat X = test_la::random_cols(g, d.y.size(), 4);
    Vec F;
    h.FValues(X, F);
    ASSERT_EQ(F.size(), static_cast<std::size_t>(T + 1));
    EXPECT_EQ(F[0], st_F(e, Mat(), X));
    // Copy t is response t + 1 because F[0] holds the unpermuted residual. The reference has no
    // base either, so four independent factor columns give df2 = 30 - 4 = 26.
    for (int t = 0; t < T; ++t) EXPECT_EQ(F[t + 1], st_F(copies[t], Mat(), X)) << t;

    // A second object on the same data draws the same permutations.
    Hend3_Permu h2(T);
    h2.init(d.y);
    h2.CalcuYY();
    h2.PushBackX(d.base);
    h2.FitBase();
    Vec F2;
    h2.FValues(X, F2);
    EXPECT_EQ(F2, F);
}

TEST(PermutationTable, CopiesEqualTheDrawnShuffles) {
    test_la::lcg g(13);
    // Length 2 has only two arrangements, so its seven copies must repeat some; the test asks for
    // the same draws in the same order, not for distinct ones.
    for (int n : {2, 3, 30}) {
        const Vec v = test_la::random_vec(g, n);
        Mat drawn;
        MatFunc::ShuffleVec(v, 7, drawn);
        const permutation_table table(n, 7);
        // The caller provides the room for all copies, stored one after another: with n = 3,
        // element 1 of copy 2 is at 2 * 3 + 1 = 7.
        Vec copies(7 * n);
        table.apply(v.data(), copies.data());
        for (int t = 0; t < 7; ++t)
            for (int j = 0; j < n; ++j) EXPECT_EQ(copies[t * n + j], drawn[t][j]) << n << " " << t << " " << j;
    }
}

// The permutation tester of d's response on d's base, fitted.
void fit(Hend3_Permu& h, const PermuData& d) {
    h.init(d.y);
    h.CalcuYY();
    h.PushBackX(d.base);
    h.FitBase();
}

TEST(Hend3Permu, TableGivesTheSameResponsesAndValues) {
    const PermuData d;
    const int T = 12;
    const permutation_table table(static_cast<int>(d.y.size()), T);
    const permutation_table other_length(static_cast<int>(d.y.size()) - 1, T);
    test_la::lcg g(21);
    const Mat X = test_la::random_cols(g, d.y.size(), 3);
    Vec F_ref;
    Vec block_ref;
    for (const permutation_table* tab : {static_cast<const permutation_table*>(nullptr), &table, &other_length}) {
        Hend3_Permu h(T, tab);
        fit(h, d);
        Vec F;
        h.FValues(X, F);
        if (tab == nullptr) {
            F_ref = F;
            block_ref = h.permu_Y();
        } else {
            EXPECT_EQ(h.permu_Y(), block_ref);
            EXPECT_EQ(F, F_ref);
        }
    }
}

// Testers started one after the other in one lent room (stale values of
// another length in it at first) test as testers with rooms of their own,
// and the room comes back holding the responses of the last one.
TEST(Hend3Permu, LentRoomGivesTheSameValues) {
    const PermuData d;
    const int T = 12;
    const permutation_table table(static_cast<int>(d.y.size()), T);
    test_la::lcg g(23);
    const Mat X = test_la::random_cols(g, d.y.size(), 3);
    Vec room(3 * d.y.size() * (T + 1) + 5, -7.0);
    for (const permutation_table* tab : {static_cast<const permutation_table*>(nullptr), &table, &table}) {
        Hend3_Permu own(T, tab);
        fit(own, d);
        Vec F_own;
        own.FValues(X, F_own);

        Vec F_lent;
        {
            Hend3_Permu h(T, tab);
            const lent_storage lent(&h, room);
            fit(h, d);
            h.FValues(X, F_lent);
            EXPECT_EQ(h.permu_Y(), own.permu_Y());
        }
        EXPECT_EQ(F_lent, F_own);
        EXPECT_EQ(room, own.permu_Y());
    }
    // Without a tester nothing is lent.
    Vec kept = room;
    { const lent_storage none(nullptr, room); }
    EXPECT_EQ(room, kept);
}

TEST(Hend3Permu, SecondFitBaseFindsNoColumns) {
    const PermuData d;
    Hend3_Permu h(3);
    h.init(d.y);
    h.CalcuYY();
    h.PushBackX(d.base);
    // The first fit removes the base columns, so the second call has nothing to invert and the
    // matrix routine throws.
    h.FitBase();
    try {
        h.FitBase();
        FAIL() << "expected a throw";
    } catch (const char* msg) {
        EXPECT_STREQ(msg, "Can not inverse this matrix! mat_function::inverse_svdcmp");
    }
}

}  // namespace

// Products of the factor with the responses computed elsewhere (here as the
// plain running sums, response t of column j at xy[j][t * stride]) give the
// very F values the tester forms itself, on a base of columns and on the
// empty base of a permutation tester.
TEST(Hend3MT, GivenResponseProductsGiveTheSameFValues) {
    const PermuData d;
    test_la::lcg g(31);
    const Mat X = test_la::random_cols(g, d.y.size(), 8);
    Hend3_MT with_base;
    Hend3_Permu permuted(6);
    const Mat more = test_la::random_cols(g, d.y.size(), 2);
    // The casts give both entries the same pointer type, which the braced list needs to deduce its
    // element type.
    for (Hend3_MT* h : {static_cast<Hend3_MT*>(&with_base), static_cast<Hend3_MT*>(&permuted)}) {
        h->init(d.y);
        // Only the plain tester gets extra responses, three in all; the permutation tester takes
        // one and makes its own copies, seven responses for 6 permutations.
        if (h == &with_base)
            for (const Vec& y : more) h->init(y);
        h->CalcuYY();
        h->PushBackX(d.base);
        h->FitBase();
        // The count and the responses are read after FitBase, when the permuted copies are in
        // place; products formed from earlier responses would not match.
        const int ny = h->trait_num();
        const int stride = 3;  // entries between two responses' products
        Vec products(static_cast<std::size_t>(ny) * stride * X.size(), 0.0);
        std::vector<const double*> xy, cols;
        for (std::size_t j = 0; j < X.size(); ++j) {
            // Column j owns ny * stride entries. With ny = 7 and stride 3, column 2 starts at 42
            // and its response 4 is at 42 + 12 = 54. The entries between products stay 0, so
            // reading them by mistake changes F.
            double* column = products.data() + j * static_cast<std::size_t>(ny) * stride;
            for (int t = 0; t < ny; ++t) {
                double s = 0.0;
                for (std::size_t i = 0; i < d.y.size(); ++i) s += h->responses()[t][i] * X[j][i];
                column[t * stride] = s;
            }
            xy.push_back(column);
            cols.push_back(X[j].data());
        }
        Vec F, given;
        Hend3_workspace ws;
        Hend3_result res;
        h->FValues(X, F);
        h->FValues_given(cols.data(), 8, xy.data(), stride, given, ws, &res);
        EXPECT_EQ(given, F) << (h == &with_base ? "with a base" : "permutation tester");
        EXPECT_EQ(res.df1, h->df1());
        EXPECT_EQ(res.df2, h->df2());
    }
}

// Responses whose mean squares are not usable give F = 0 among ordinary
// ones, response by response as the single-response test decides: all
// zeros (nothing to explain), a response the base fits exactly, one the
// factor fits exactly (no residual), and a factor that adds no rank.
TEST(Hend3MT, DegenerateResponsesGiveTheSingleResponseF) {
    test_la::lcg g(47);
    const std::size_t n = 30;
    const Mat base = {ones(n), test_la::random_vec(g, n)};
    const Mat X = test_la::random_cols(g, n, 2);
    std::vector<Vec> ys;
    ys.push_back(Vec(n, 0.0));
    ys.push_back(base[1]);
    ys.push_back(X[0]);
    for (int t = 0; t < 6; ++t) ys.push_back(test_la::random_vec(g, n));
    // The second factor repeats a base column, so df1 is 0 and F is 0 for every response; the
    // exact fit of X[0] by the factor arises only in the first pass.
    for (const Mat& factor : {X, Mat{base[1]}}) {
        Hend3_MT h;
        for (const Vec& y : ys) h.init(y);
        h.CalcuYY();
        h.PushBackX(base);
        h.FitBase();
        Vec F;
        h.FValues(factor, F);
        ASSERT_EQ(F.size(), ys.size());
        for (std::size_t t = 0; t < ys.size(); ++t) EXPECT_EQ(F[t], st_F(ys[t], base, factor)) << "response " << t;
        // A zero response leaves both sums of squares at 0, so F is pinned to 0 here as well as
        // compared; otherwise both testers could share a wrong value.
        EXPECT_EQ(F[0], 0.0);
    }
}

TEST(PermutationBlocks, BlocksAreTheWholeTableInCopyOrder) {
    // Blocks that divide the copies evenly, that leave a short last block, of
    // one copy, and of more copies than there are.
    for (const int n : {2, 17}) {
        const int T = 11;
        const permutation_table whole(n, T);
        for (const int size : {1, 4, 11, 20}) {
            permutation_blocks blocks(n, T, size);
            const int expected_blocks = (T + size - 1) / size;
            EXPECT_EQ(blocks.block_count(), expected_blocks);
            int seen = 0;
            int next_first = 0;
            while (const permutation_table* b = blocks.next()) {
                ASSERT_EQ(b->first(), next_first);
                EXPECT_EQ(b->times(), T);
                EXPECT_EQ(b->count(), std::min(size, T - next_first));
                for (int c = 0; c < b->count(); ++c)
                    for (int j = 0; j < n; ++j)
                        EXPECT_EQ(b->source(c)[j], whole.source(b->first() + c)[j]) << size << " " << c << " " << j;
                next_first += b->count();
                ++seen;
            }
            EXPECT_EQ(next_first, T);
            EXPECT_EQ(seen, expected_blocks);
            EXPECT_EQ(blocks.next(), nullptr);
        }
    }
}

TEST(PermutationBlocks, BlockSizeKeepsTheValuesWithinTheBudget) {
    struct row {
        int n, times;
        std::size_t values;
        int size;
    };
    const row rows[] = {
        {300, 1000, 1u << 22, 1000},   // everything fits: one block
        {100000, 1000, 1u << 22, 41},  // 4194304 / 100000
        {100000, 1000, 1000, 16},      // never fewer than 16 copies
        {100000, 10, 1000, 10},        // nor more than there are
        {10, 0, 100, 0},               // no permutations
    };
    for (const row& r : rows) EXPECT_EQ(permutation_block_size(r.n, r.times, r.values), r.size) << r.n;
}

TEST(Hend3Permu, BlocksGiveTheFValuesOfTheWholeTester) {
    // Each block's tester (the first by FitBase, the later ones by use_copies
    // or from the kept residual) gives F[0] of the residual and F[1 + c] of
    // copy first + c, bit for bit those of the tester holding every copy.
    const PermuData d;
    const int n = static_cast<int>(d.y.size());
    const int T = 10;
    test_la::lcg g(5);
    const Mat X = test_la::random_cols(g, d.y.size(), 3);
    Hend3_Permu whole(T);
    whole.init(d.y);
    whole.CalcuYY();
    whole.PushBackX(d.base);
    whole.FitBase();
    Vec F_all;
    whole.FValues(X, F_all);
    ASSERT_EQ(F_all.size(), static_cast<std::size_t>(T + 1));

    permutation_blocks blocks(n, T, 4);
    const permutation_table* b = blocks.next();
    Hend3_Permu moving(T, b);
    moving.init(d.y);
    moving.CalcuYY();
    moving.PushBackX(d.base);
    moving.FitBase();
    EXPECT_EQ(moving.residual(), whole.residual());
    for (; b != nullptr; b = blocks.next()) {
        if (b->first() > 0) moving.use_copies(*b);
        Hend3_Permu restarted(T, b);
        restarted.FitResidual(whole.residual());
        for (Hend3_Permu* h : {&moving, &restarted}) {
            Vec F;
            h->FValues(X, F);
            ASSERT_EQ(F.size(), static_cast<std::size_t>(b->count() + 1));
            EXPECT_EQ(F[0], F_all[0]);
            for (int c = 0; c < b->count(); ++c) EXPECT_EQ(F[1 + c], F_all[1 + b->first() + c]) << b->first() + c;
        }
    }
}

// Henderson III F tests for one response: hand-computed example, the nested
// least-squares ANOVA F, degenerate tests, the base cache against a literal
// recomputation, the const test, stepwise selection and the dump.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <thread>

#include "models/hend3_st.h"
#include "numeric/f_dist.h"
#include "numeric/inverse.h"
#include "numeric/mat_func.h"
#include "tests/support/reference_linalg.h"

namespace {

using test_la::ones;

// F test computed literally: X'X by MatFunc::At_A, X'y by vec_multiply, the
// Mat generalized inverse and MatFunc::At_B_A, for base and base + factor.
struct literal_test {
    double R_base, rank_base, R_full, rank_full, F, p, df1, df2;
};

void literal_reduction(const Mat& cols, const Vec& y, double& R, double& rank) {
    Mat S;
    MatFunc::At_A(cols, S);
    Vec r;
    for (const Vec& c : cols) r.push_back(MatFunc::vec_multiply(y, c));
    rank = mat_function::inverse_svdcmp(S, 1e-8);
    R = MatFunc::At_B_A(r, S);
}

// Steps 2 to 5 of the F test from the two reductions.
void literal_finish(literal_test& t, const Vec& y) {
    double yy = 0.0;
    for (double v : y) yy += v * v;
    auto usable = [](double x) { return std::fabs(x) >= zero_tolerance && std::fabs(x) <= 1e28; };
    double SSE = std::fabs(yy - t.R_full), SS1 = std::fabs(t.R_full - t.R_base);
    t.df2 = static_cast<double>(y.size()) - t.rank_full;
    t.df1 = std::fabs(t.rank_full - t.rank_base);
    t.F = 0.0;
    t.p = 1.0;
    if (usable(t.df1) && usable(t.df2)) {
        SS1 /= t.df1;
        SSE /= t.df2;
        if (usable(SS1) && usable(SSE)) t.F = SS1 / SSE;
        t.p = StatFunc::FProb(t.df1, t.df2, t.F);
    }
}

literal_test literal(const Mat& base, const Mat& factor, const Vec& y) {
    literal_test t{};
    literal_reduction(base, y, t.R_base, t.rank_base);
    Mat full = base;
    full.insert(full.end(), factor.begin(), factor.end());
    literal_reduction(full, y, t.R_full, t.rank_full);
    literal_finish(t, y);
    return t;
}

TEST(Hend3ST, HandExampleOfFourObservations) {
    const Vec y = {1, 2, 3, 6};
    const Mat base = {ones(4)};
    const Mat factor = {{1, 1, 0, 0}};
    Hend3_ST h;
    h.init(y);
    h.CalcuYY();
    h.PushBackX(base);
    h.FitBase();
    EXPECT_DOUBLE_EQ(h.yy(), 50.0);
    EXPECT_NEAR(h.R_base(), 36.0, 1e-12);
    EXPECT_EQ(h.rank_base(), 1.0);

    h.PushBackX(factor);
    double R = 0.0, rank = 0.0;
    h.Reduction(R, rank);
    EXPECT_NEAR(R, 45.0, 1e-12);
    EXPECT_EQ(rank, 2.0);
    h.PopBackX(1);

    double F = 0.0;
    const double p = h.FTest(factor, F);
    EXPECT_NEAR(F, 3.6, 1e-12);
    EXPECT_EQ(h.df1(), 1.0);
    EXPECT_EQ(h.df2(), 2.0);
    EXPECT_NEAR(h.SS1(), 9.0, 1e-12);  // mean squares after the test
    EXPECT_NEAR(h.SSE(), 2.5, 1e-12);
    // F(1, 2) tail: I_x(1, 1/2) = 1 - sqrt(1 - x) with x = 2 / (2 + 3.6).
    EXPECT_NEAR(p, 1.0 - std::sqrt(3.6 / 5.6), 1e-9);
    EXPECT_EQ(h.column_count(), 1);  // the factor is gone again
}

TEST(Hend3ST, FTestEqualsNestedLeastSquaresAnova) {
    test_la::lcg g(42);
    const std::size_t n = 37;
    Mat base = {ones(n)};
    for (const Vec& c : test_la::random_cols(g, n, 2)) base.push_back(c);
    const Mat factor = test_la::random_cols(g, n, 3);
    Vec y = test_la::random_vec(g, n);
    for (std::size_t i = 0; i < n; ++i) y[i] += 0.8 * factor[1][i] + 2.0;

    Mat full = base;
    full.insert(full.end(), factor.begin(), factor.end());
    const double rss0 = test_la::rss(base, y), rss1 = test_la::rss(full, y);
    const double df1 = 3.0, df2 = static_cast<double>(n) - 6.0;
    const double F_ref = ((rss0 - rss1) / df1) / (rss1 / df2);

    Hend3_ST h;
    h.init(y);
    h.CalcuYY();
    h.PushBackX(base);
    h.FitBase();
    double F = 0.0;
    const double p = h.FTest(factor, F);
    EXPECT_NEAR(F, F_ref, 1e-9 * F_ref);
    EXPECT_EQ(h.df1(), df1);
    EXPECT_EQ(h.df2(), df2);
    EXPECT_NEAR(p, StatFunc::FProb(df1, df2, F_ref), 1e-9);
}

TEST(Hend3ST, HalfIndicatorGivesOneWayAnova) {
    const Vec y = {3.1, 2.4, 4.0, 3.3, 5.2, 6.1, 4.9, 5.5};
    const Vec ind = {1, 1, 1, 1, 0, 0, 0, 0};
    // Between groups: 8 * (mean1 - mean)^2 ... computed directly.
    const double m1 = (3.1 + 2.4 + 4.0 + 3.3) / 4, m2 = (5.2 + 6.1 + 4.9 + 5.5) / 4, m = (m1 + m2) / 2;
    const double ssb = 4 * (m1 - m) * (m1 - m) + 4 * (m2 - m) * (m2 - m);
    double ssw = 0.0;
    for (int i = 0; i < 8; ++i) {
        const double mi = i < 4 ? m1 : m2;
        ssw += (y[i] - mi) * (y[i] - mi);
    }
    const double F_ref = (ssb / 1.0) / (ssw / 6.0);
    Hend3_ST h;
    h.init(y);
    h.CalcuYY();
    const Mat base = {ones(8)};
    h.PushBackX(base);
    h.FitBase();
    double F = 0.0;
    h.FTest(Mat{ind}, F);
    EXPECT_NEAR(F, F_ref, 1e-10 * F_ref);
    EXPECT_EQ(h.df1(), 1.0);
    EXPECT_EQ(h.df2(), 6.0);
}

TEST(Hend3ST, FactorCopyingABaseColumnGivesFZeroAndPOne) {
    test_la::lcg g(3);
    const Vec y = test_la::random_vec(g, 12);
    const Mat base = {ones(12), test_la::random_vec(g, 12)};
    Hend3_ST h;
    h.init(y);
    h.CalcuYY();
    h.PushBackX(base);
    h.FitBase();
    double F = -1.0;
    EXPECT_EQ(h.FTest(Mat{base[1]}, F), 1.0);
    EXPECT_EQ(F, 0.0);
    EXPECT_EQ(h.df1(), 0.0);
}

// The cached base and the blocked products must reproduce the literal
// algorithm bit for bit, with base sizes that use every kernel path, and also
// when the columns changed after FitBase (the cache is then not used).
TEST(Hend3ST, CachedTestEqualsLiteralRecomputationExactly) {
    test_la::lcg g(77);
    const std::size_t n = 53;
    for (int base_cols : {1, 3, 4, 9, 17}) {
        for (int factor_cols : {1, 2, 4, 5}) {
            Mat base = {ones(n)};
            for (const Vec& c : test_la::random_cols(g, n, base_cols - 1)) base.push_back(c);
            Mat factor = test_la::random_cols(g, n, factor_cols);
            factor[0] = base.back();  // one dependent column: rank matters too
            const Vec y = test_la::random_vec(g, n);

            Hend3_ST h;
            h.init(y);
            h.CalcuYY();
            h.PushBackX(base);
            h.FitBase();
            const literal_test ref = literal(base, factor, y);
            EXPECT_EQ(h.R_base(), ref.R_base);
            EXPECT_EQ(h.rank_base(), ref.rank_base);
            for (int rep = 0; rep < 2; ++rep) {  // the second test reuses the warm workspace
                double F = 0.0;
                const double p = h.FTest(factor, F);
                EXPECT_EQ(F, ref.F) << base_cols << "+" << factor_cols;
                EXPECT_EQ(p, ref.p);
                EXPECT_EQ(h.df1(), ref.df1);
                EXPECT_EQ(h.df2(), ref.df2);
            }

            // Push another factor without refitting: R(base + factor) must
            // include it while the base values stay those of the last FitBase.
            const Mat extra = test_la::random_cols(g, n, 2);
            h.PushBackX(extra);
            Mat grown = base;
            grown.insert(grown.end(), extra.begin(), extra.end());
            literal_test stale = ref;
            Mat all = grown;
            all.insert(all.end(), factor.begin(), factor.end());
            literal_reduction(all, y, stale.R_full, stale.rank_full);
            literal_finish(stale, y);
            double F = 0.0;
            EXPECT_EQ(h.FTest(factor, F), stale.p);
            EXPECT_EQ(F, stale.F);
            EXPECT_EQ(h.df1(), stale.df1);
            EXPECT_EQ(h.df2(), stale.df2);
        }
    }
}

TEST(Hend3ST, ConstTestMatchesAndRunsConcurrently) {
    test_la::lcg g(8);
    const std::size_t n = 40;
    const Vec y = test_la::random_vec(g, n);
    const Mat base = {ones(n), test_la::random_vec(g, n)};
    std::vector<Mat> factors;
    for (int i = 0; i < 8; ++i) factors.push_back(test_la::random_cols(g, n, 4));
    Hend3_ST h;
    h.init(y);
    h.CalcuYY();
    h.PushBackX(base);
    h.FitBase();

    std::vector<double> F_ref(factors.size()), p_ref(factors.size());
    for (std::size_t i = 0; i < factors.size(); ++i) p_ref[i] = h.FTest(factors[i], F_ref[i]);
    const double df1 = h.df1();

    const Hend3_ST& ch = h;
    std::vector<double> F_par(factors.size()), p_par(factors.size()), df1_par(factors.size());
    std::vector<std::thread> pool;
    for (int w = 0; w < 4; ++w)
        pool.emplace_back([&, w] {
            Hend3_workspace ws;
            for (std::size_t i = static_cast<std::size_t>(w); i < factors.size(); i += 4) {
                Hend3_result res;
                p_par[i] = ch.FTest(factors[i], F_par[i], ws, &res);
                df1_par[i] = res.df1;
            }
        });
    for (auto& t : pool) t.join();
    for (std::size_t i = 0; i < factors.size(); ++i) {
        EXPECT_EQ(F_par[i], F_ref[i]);
        EXPECT_EQ(p_par[i], p_ref[i]);
        EXPECT_EQ(df1_par[i], df1);
    }
    EXPECT_EQ(h.column_count(), 2);
    EXPECT_EQ(h.factor_count(), 1);
}

TEST(Hend3ST, PopBackXBeyondThePushedFactorsThrowsAndKeepsThem) {
    Hend3_ST h;
    const Vec y = {1, 2, 3};
    h.init(y);
    const Mat f = {ones(3), {1, 0, 1}};
    h.PushBackX(f);
    EXPECT_THROW(h.PopBackX(2), const char*);
    EXPECT_EQ(h.column_count(), 2);
    EXPECT_EQ(h.factor_count(), 1);
    h.PopBackX(1);
    EXPECT_EQ(h.column_count(), 0);
}

// Candidates for stepwise: y depends strongly on candidate 1 only.
struct StepwiseData {
    Vec y;
    Mat base;
    std::vector<Mat> cands;
    StepwiseData() {
        test_la::lcg g(2024);
        const std::size_t n = 60;
        base = {ones(n)};
        for (int i = 0; i < 4; ++i) cands.push_back(test_la::random_cols(g, n, 2));
        y = test_la::random_vec(g, n);
        for (std::size_t i = 0; i < n; ++i) y[i] += 3.0 * cands[1][0][i];
    }
    std::vector<int> run(double p_in, double p_out) const {
        Hend3_ST h;
        h.init(y);
        h.CalcuYY();
        h.PushBackX(base);
        const std::vector<int> sel = h.Stepwise(cands, p_in, p_out);
        EXPECT_EQ(h.factor_count(), 1);  // the base stays pushed underneath
        return sel;
    }
};

TEST(Hend3ST, StepwiseCases) {
    const StepwiseData d;
    EXPECT_TRUE(d.run(0.0, 0.0).empty());                 // nothing has p < 0
    EXPECT_EQ(d.run(1e-6, 1e-6), std::vector<int>({1}));  // the strong candidate alone
    // Everything enters (p < 1.01) and nothing leaves (p >= 1.5 never holds).
    const std::vector<int> all = d.run(1.01, 1.5);
    EXPECT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0], 1);
    // Everything that enters leaves again (p >= 0 always): the re-added best
    // candidate repeats the first selection, which ends the search.
    EXPECT_EQ(d.run(1.01, 0.0), std::vector<int>({1}));
}

TEST(Hend3ST, PrintDump) {
    const Vec y = {1, 2};
    const Mat a = {{1, 1}}, b = {{0, 1}, {1, 0}};
    Hend3_ST h;
    h.init(y);
    h.PushBackX(a);
    h.PushBackX(b);
    std::ostringstream os;
    h.Print(os);
    EXPECT_EQ(os.str(), "_n = 2\nFactor level number: \n1 2 \nData lines: \n1 1 0 1 \n2 1 1 0 \n");
}

}  // namespace

// The structured route of the mixed model (block part by level, low-rank
// part by the Woodbury identity) against the dense route on the same data:
// random models with each kind of random factor, every variance method,
// both fixed-effect methods and every prediction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "models/mixed_model.h"
#include "numeric/mat_func.h"
#include "tests/support/reference_linalg.h"

namespace {

using test_la::lcg;

// The same model on the general dense route whatever its columns: the reference.
class dense_model : public mixed_model {
public:
    dense_model() { use_dense_route(); }
};

// Random factor kinds.
enum class kind {
    per_observation,    // one level per observation
    repeated,           // consecutive groups of 3 observations
    unbalanced,         // levels of random sizes, in random order, some rows without a level
    with_zero_columns,  // a grouping with some all-zero columns
    more_levels,        // more levels than observations (most columns zero)
    low_rank,           // two dense random columns
    interaction,        // a coefficient column crossed with 3 environments
    wide,               // more dense columns than observations: no low-rank part
};

Mat factor(kind f, std::size_t n, lcg& g) {
    Mat U;
    switch (f) {
        case kind::per_observation:
            U.assign(n, Vec(n, 0.0));
            for (std::size_t i = 0; i < n; ++i) U[i][i] = 1.0;
            break;
        case kind::repeated:
            U.assign((n + 2) / 3, Vec(n, 0.0));
            for (std::size_t i = 0; i < n; ++i) U[i / 3][i] = 1.0;
            break;
        case kind::unbalanced:
            U.assign(n / 4 + 1, Vec(n, 0.0));
            for (std::size_t i = 0; i < n; ++i) {
                const double u = g.next();
                if (u < 0.1) continue;  // no level
                const std::size_t l = static_cast<std::size_t>(u * u * static_cast<double>(U.size())) % U.size();
                U[l][i] = 0.5 + g.next();  // not an indicator: a coefficient
            }
            break;
        case kind::with_zero_columns:
            U.assign(6, Vec(n, 0.0));
            for (std::size_t i = 0; i < n; ++i) U[(i % 3) * 2][i] = 1.0;  // columns 1, 3, 5 stay zero
            break;
        case kind::more_levels:
            U.assign(n + 7, Vec(n, 0.0));
            for (std::size_t i = 0; i < n; ++i) U[(i * 5) % (n + 7)][i] = 1.0;
            break;
        case kind::low_rank:
            U = test_la::random_cols(g, n, 2);
            break;
        case kind::wide:
            U = test_la::random_cols(g, n, n + 2);
            break;
        case kind::interaction: {
            U.assign(3, Vec(n, 0.0));
            for (std::size_t i = 0; i < n; ++i) {
                const double x = static_cast<double>(static_cast<int>(g.next() * 3.0)) - 1.0;
                U[i % 3][i] = x;
            }
            break;
        }
    }
    return U;
}

struct model_design {
    std::string name;
    std::size_t n;
    int fixed;  // fixed columns: the column of ones, then covariates (-1: one covariate alone)
    std::vector<kind> factors;
    bool structured;  // whether the structured route applies
};

template <class Model>
void fill(Model& m, const model_design& design, std::uint64_t seed) {
    lcg g(seed);
    const std::size_t n = design.n;
    Vec y(n);
    for (std::size_t i = 0; i < n; ++i) y[i] = 5.0 + g.normal() + 2.0 * static_cast<double>((i / 3) % 4);
    m.import(y);
    if (design.fixed < 0) {
        m.push_back_X(test_la::random_vec(g, n));
    } else {
        m.push_back_X(test_la::ones(n));
        for (int c = 1; c < design.fixed; ++c) m.push_back_X(test_la::random_vec(g, n));
    }
    for (kind f : design.factors) m.push_back_U(factor(f, n, g));
}

// Largest difference of two equally long lists relative to their largest
// entry (absolute when both are zero).
double rel_diff(const Vec& a, const Vec& b) {
    if (a.size() != b.size()) return HUGE_VAL;
    double scale = 0.0, d = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) scale = std::max({scale, std::fabs(a[i]), std::fabs(b[i])});
    for (std::size_t i = 0; i < a.size(); ++i) d = std::max(d, std::fabs(a[i] - b[i]));
    return scale == 0.0 ? d : d / scale;
}

double rel_diff(const std::vector<Vec>& a, const std::vector<Vec>& b) {
    if (a.size() != b.size()) return HUGE_VAL;
    double d = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) d = std::max(d, rel_diff(a[i], b[i]));
    return d;
}

// Every kind of factor, alone and with others; small enough for the dense
// route to be the reference.
const std::vector<model_design>& designs() {
    static const std::vector<model_design> all = {
        {"one level per observation", 40, 1, {kind::per_observation}, true},
        {"repeated levels and a low-rank factor", 45, 3, {kind::repeated, kind::low_rank}, true},
        {"unbalanced coefficient levels after a low-rank factor", 50, 2, {kind::low_rank, kind::unbalanced}, true},
        {"all-zero columns", 36, 1, {kind::with_zero_columns, kind::interaction}, true},
        {"more levels than observations", 30, 2, {kind::more_levels, kind::repeated}, true},
        {"environment interactions", 60, 4, {kind::interaction, kind::interaction, kind::interaction}, true},
        {"a covariate as the only fixed column", 33, -1, {kind::repeated, kind::per_observation}, true},
        {"no random factor", 25, 2, {}, true},
        {"more dense columns than observations", 20, 2, {kind::wide, kind::repeated}, false},
    };
    return all;
}

constexpr double tol = 1e-9;

// The two routes on one design after the variance method `run`, then GLS,
// OLS and the three predictions.
void compare_methods(const model_design& design, int var_method, void (mixed_model::*run)(), const char* name) {
    mixed_model s;
    dense_model d;
    fill(s, design, 3);
    fill(d, design, 3);
    (s.*run)();
    (d.*run)();
    SCOPED_TRACE(design.name + ", " + name);
    EXPECT_EQ(s.structured(), design.structured);
    EXPECT_FALSE(d.structured());
    EXPECT_LT(rel_diff(s._var, d._var), 1e-8);
    EXPECT_LT(rel_diff(s.UQy(), d.UQy()), tol);
    EXPECT_LT(rel_diff(s.yQVQy(), d.yQVQy()), tol);
    EXPECT_LT(rel_diff(s.S(), d.S()), tol);
    s._var_method = d._var_method = static_cast<variance_method>(var_method);  // 2 and 3 keep their last V^-1 for GLS
    s.fixed_gls();
    d.fixed_gls();
    EXPECT_LT(rel_diff(s._b, d._b), 1e-8);
    for (void (mixed_model::*predict)() : {&mixed_model::lup, &mixed_model::aup, &mixed_model::blup}) {
        (s.*predict)();
        (d.*predict)();
        EXPECT_LT(rel_diff(s._e, d._e), 1e-8);
    }
    s.fixed_ols();
    d.fixed_ols();
    EXPECT_EQ(s._b, d._b);
}

// The message a call throws (null when it throws none).
template <class F>
const char* expect_throw(F f) {
    try {
        f();
    } catch (const char* msg) {
        return msg;
    }
    return nullptr;
}

}  // namespace

TEST(MixedModelStructured, EveryVarianceMethodMatchesTheDenseRoute) {
    struct method {
        const char* name;
        int code;
        void (mixed_model::*run)();
    };
    const method methods[] = {{"MINQUE(0)", 0, &mixed_model::minque0},
                              {"MINQUE(1)", 1, &mixed_model::minque1},
                              {"iterated MINQUE", 2, &mixed_model::minque_iterative},
                              {"EM for maximum likelihood", 3, &mixed_model::em_ml},
                              {"two-step MINQUE", 5, &mixed_model::minque_two_step}};
    for (const model_design& design : designs())
        for (const method& m : methods) compare_methods(design, m.code, m.run, m.name);
}

// V^-1 and Q written out from the structured factors equal the dense
// matrices and are exactly symmetric.
TEST(MixedModelStructured, WrittenOutInverseAndProjectionMatchTheDenseMatrices) {
    for (const model_design& design : designs()) {
        if (!design.structured) continue;
        mixed_model s;
        dense_model d;
        fill(s, design, 8);
        fill(d, design, 8);
        Vec w(static_cast<std::size_t>(s.k()) + 1);
        for (std::size_t i = 0; i < w.size(); ++i) w[i] = 0.4 + 0.3 * static_cast<double>(i);
        s.minque_prior(w);
        d.minque_prior(w);
        SCOPED_TRACE(design.name);
        const std::size_t n = design.n;
        ASSERT_EQ(s.Vi().size(), n * n);
        EXPECT_LT(rel_diff(s.Vi(), d.Vi()), 1e-12);
        EXPECT_LT(rel_diff(s.Q(), d.Q()), 1e-12);
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < i; ++j) {
                EXPECT_EQ(s.Vi()[i * n + j], s.Vi()[j * n + i]);
                EXPECT_EQ(s.Q()[i * n + j], s.Q()[j * n + i]);
            }
    }
}

// The resampling procedures on the structured route: the jackknife (with
// predictions, blocks of 2) and the Gibbs sampler agree with the dense route
// to rounding.
TEST(MixedModelStructured, JackknifeAndGibbsMatchTheDenseRoute) {
    for (const model_design& design : designs()) {
        if (design.factors.empty() || !design.structured) continue;
        SCOPED_TRACE(design.name);
        mixed_model s;
        dense_model d;
        fill(s, design, 5);
        fill(d, design, 5);
        s.jackknife(true, 2);
        d.jackknife(true, 2);
        EXPECT_LT(rel_diff(s._b, d._b), 1e-8);
        EXPECT_LT(rel_diff(s._b_se, d._b_se), 1e-6);
        EXPECT_LT(rel_diff(s._e_se, d._e_se), 1e-6);

        mixed_model gs;
        dense_model gd;
        fill(gs, design, 6);
        fill(gd, design, 6);
        gs.gibbs_sampling(1000);
        gd.gibbs_sampling(1000);
        EXPECT_LT(rel_diff(gs._b, gd._b), 1e-6);
        EXPECT_LT(rel_diff(gs._b_se, gd._b_se), 1e-6);
        EXPECT_LT(rel_diff(gs._e, gd._e), 1e-6);
    }
}

// The route follows the columns: a model with the genotype factor of the
// heritability model takes the structured route; one whose low-rank part
// would have as many columns as observations keeps the dense route.
TEST(MixedModelStructured, TheColumnsChooseTheRoute) {
    const std::size_t n = 120;
    lcg g(2);
    mixed_model m;
    m.import(test_la::random_vec(g, n));
    m.push_back_X(test_la::ones(n));
    m.push_back_U(factor(kind::interaction, n, g));
    std::vector<std::string> crosses(n);
    for (std::size_t i = 0; i < n; ++i) crosses[i] = "cross" + std::to_string(i);
    m.push_back_U_labels(crosses);
    m.minque_iterative();
    EXPECT_TRUE(m.structured());

    mixed_model wide;
    fill(wide, designs().back(), 1);
    wide.minque1();
    EXPECT_FALSE(wide.structured());
}

// A factor pushed by its labels is the factor of their indicator columns
// (levels in order of first appearance), with the same failures.
TEST(MixedModelStructured, LabelFactorIsTheIndicatorFactorOfTheLabels) {
    const std::vector<std::string> labels = {"A1xB2", "C3xA1", "A1xB2", "B2xC3", "C3xA1", "A1xB2", "D4xA1"};
    Mat indicators;
    MatFunc::coeff_X(labels, indicators);
    mixed_model by_labels, by_columns;
    for (mixed_model* m : {&by_labels, &by_columns}) {
        m->import({3, 1, 4, 1, 5, 9, 2});
        m->push_back_X(test_la::ones(7));
    }
    by_labels.push_back_U_labels(labels);
    by_columns.push_back_U(indicators);
    EXPECT_EQ(by_labels.levels(), (std::vector<int>{4, 7}));
    EXPECT_EQ(by_labels.levels(), by_columns.levels());
    EXPECT_EQ(by_labels.U_row(), by_columns.U_row());
    EXPECT_EQ(by_labels.U_val(), by_columns.U_val());
    by_labels.minque_iterative();
    by_columns.minque_iterative();
    EXPECT_EQ(by_labels._var, by_columns._var);

    mixed_model m;
    m.import({1, 2, 3});
    EXPECT_STREQ(expect_throw([&] { m.push_back_U_labels({}); }), "Empty Ui! mixed_model::push_back_U");
    EXPECT_STREQ(expect_throw([&] {
                     m.push_back_U_labels({"a", "b"});
                 }),
                 "The row number of \"Ui\" and \"_n\" mismatch! mixed_model::push_back_U");
}

// A factor whose estimate comes out negative is replaced by a tiny value;
// the next step weighs it with that value (a very large 1/w in the low-rank
// part, a block part close to the identity) on both routes alike.
TEST(MixedModelStructured, ReplacedTinyComponentsWeighTheSameOnBothRoutes) {
    const std::size_t n = 24;
    Vec y(n);
    for (std::size_t i = 0; i < n; ++i) y[i] = (i % 2 == 0 ? -1.0 : 3.0) + 0.01 * static_cast<double>(i % 5);
    Mat groups(n / 4, Vec(n, 0.0));  // equal group means: no group variance
    for (std::size_t i = 0; i < n; ++i) groups[i / 4][i] = 1.0;
    Mat pairs(2, Vec(n, 0.0));  // the same groups as a low-rank factor
    for (std::size_t i = 0; i < n; ++i) pairs[(i / 4) % 2][i] = 1.0;
    for (void (mixed_model::*run)() : {&mixed_model::minque_two_step, &mixed_model::minque_iterative}) {
        mixed_model s;
        dense_model d;
        for (mixed_model* m : {&s, static_cast<mixed_model*>(&d)}) {
            m->import(y);
            m->push_back_X(test_la::ones(n));
            m->push_back_U(groups);
            m->push_back_U(pairs);
            (m->*run)();
            m->fixed_gls();
            m->blup();
        }
        ASSERT_TRUE(s.structured());
        EXPECT_LT(s._var[0], 1e-4);  // replaced
        EXPECT_LT(rel_diff(s._var, d._var), 1e-8);
        EXPECT_LT(rel_diff(s._b, d._b), 1e-8);
        EXPECT_LT(rel_diff(s._e, d._e), 1e-8);
    }
}

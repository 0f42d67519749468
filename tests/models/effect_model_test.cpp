// Effect model: the estimates read through a term's handle belong to that
// term, whatever the order in which the terms were added.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "models/effect_model.h"

namespace {

constexpr int n = 24;

// Mean, two effects orthogonal to it and to each other, two environments
// (even and odd observations), and y = 5 + 3 x1 - x2 + a small irregular
// rest with an environment-specific part for x1.
struct data_set {
    Vec ones = Vec(n, 1.0), x1 = Vec(n), x2 = Vec(n), y = Vec(n);
    Mat env = Mat(2, Vec(n, 0.0));
    data_set() {
        for (int i = 0; i < n; ++i) {
            x1[i] = (i / 2) % 2 ? 1.0 : -1.0;
            x2[i] = (i / 4) % 2 ? 1.0 : -1.0;
            env[i % 2][i] = 1.0;
            y[i] = 5 + 3 * x1[i] - x2[i] + 0.3 * std::sin(1.7 * i) + (i % 2 ? 0.4 : -0.4) * x1[i];
        }
    }
    double projection(const Vec& x) const {
        double xy = 0, xx = 0;
        for (int i = 0; i < n; ++i) {
            xy += x[i] * y[i];
            xx += x[i] * x[i];
        }
        return xy / xx;
    }
};

void jackknife(effect_model& m) {
    m.model()._var_method = variance_method::minque1;
    m.model()._fix_method = fixed_method::gls;
    m.model()._pred_method = prediction_method::lup;
    m.model().jackknife(true, 1);
}

void expect_same(const effect_model::estimate& a, const effect_model::estimate& b, const char* what) {
    EXPECT_NEAR(a.b, b.b, 1e-9) << what;
    EXPECT_NEAR(a.se, b.se, 1e-9) << what;
    EXPECT_NEAR(a.p, b.p, 1e-9) << what;
    ASSERT_EQ(a.levels.size(), b.levels.size()) << what;
    ASSERT_EQ(a.levels_p.size(), b.levels_p.size()) << what;
    for (std::size_t e = 0; e < a.levels.size(); ++e) EXPECT_NEAR(a.levels[e], b.levels[e], 1e-9) << what;
    for (std::size_t e = 0; e < a.levels_p.size(); ++e) EXPECT_NEAR(a.levels_p[e], b.levels_p[e], 1e-9) << what;
}

TEST(EffectModel, FixedTermsReadTheirOwnLeastSquaresEstimates) {
    // Without random factors the fit is ordinary least squares, and with
    // orthogonal columns each coefficient is the projection on its column.
    const data_set d;
    effect_model first(d.y), second(d.y);
    const effect_model::term mean1 = first.add_fixed(d.ones);
    const effect_model::term x1_1 = first.add_effect(d.x1);
    const effect_model::term x2_1 = first.add_effect(d.x2);
    const effect_model::term x2_2 = second.add_effect(d.x2);
    const effect_model::term mean2 = second.add_fixed(d.ones);
    const effect_model::term x1_2 = second.add_effect(d.x1);
    EXPECT_EQ(x1_1.random, -1) << "no interactions without levels";
    jackknife(first);
    jackknife(second);

    const double mean = d.projection(d.ones), b1 = d.projection(d.x1), b2 = d.projection(d.x2);
    ASSERT_GT(std::fabs(b1 - b2), 1.0);
    for (const effect_model* m : {&first, &second}) {
        const bool one = m == &first;
        EXPECT_NEAR(m->read(one ? mean1 : mean2).b, mean, 1e-9);
        EXPECT_NEAR(m->read(one ? x1_1 : x1_2).b, b1, 1e-9);
        EXPECT_NEAR(m->read(one ? x2_1 : x2_2).b, b2, 1e-9);
        EXPECT_TRUE(m->read(one ? x1_1 : x1_2).levels.empty());
    }
    expect_same(first.read(x1_1), second.read(x1_2), "x1");
    expect_same(first.read(x2_1), second.read(x2_2), "x2");
    expect_same(first.read(mean1), second.read(mean2), "mean");
}

TEST(EffectModel, CrossedEffectsReadTheirOwnInteractionLevels) {
    // The same model with every effect crossed with the environments, its
    // terms added in two orders and with an extra random factor in between:
    // each handle reads the fixed estimate and the two environment levels
    // of its own effect.
    const data_set d;
    const column_crossing by_env(d.env);
    effect_model first(d.y, by_env), second(d.y, by_env);
    const effect_model::term mean1 = first.add_fixed(d.ones);
    first.add_random(d.env);
    const effect_model::term x1_1 = first.add_effect(d.x1);
    const effect_model::term x2_1 = first.add_effect(d.x2);

    const effect_model::term x2_2 = second.add_effect(d.x2);
    second.add_random(d.env);
    const effect_model::term x1_2 = second.add_effect(d.x1);
    const effect_model::term mean2 = second.add_fixed(d.ones);
    jackknife(first);
    jackknife(second);

    const effect_model::estimate e1 = first.read(x1_1);
    ASSERT_EQ(e1.levels.size(), 2u);
    EXPECT_EQ(first.read(mean1).levels.size(), 0u) << "the mean has no interaction";
    // x1 has the environment-specific part (-0.4 in the first, +0.4 in the
    // second environment), x2 none: the levels tell the two effects apart.
    EXPECT_LT(e1.levels[0], 0.0);
    EXPECT_GT(e1.levels[1], 0.0);
    const effect_model::estimate e2 = first.read(x2_1);
    EXPECT_LT(std::fabs(e2.levels[1] - e2.levels[0]), std::fabs(e1.levels[1] - e1.levels[0]));
    EXPECT_NEAR(e1.b, 3.0, 0.2);
    EXPECT_NEAR(e2.b, -1.0, 0.2);

    expect_same(e1, second.read(x1_2), "x1");
    expect_same(e2, second.read(x2_2), "x2");
    expect_same(first.read(mean1), second.read(mean2), "mean");
}

}  // namespace

// Genotype prediction from a trait's effect model, on models written by hand:
// the superior genotype of two QTLs and one epistatic pair against values
// worked out from the coefficient formulas (embryo and endosperm), the
// weights of environments, the groups searched locus by locus, the offspring
// classes, the ordering of the cross lists and the correlation.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "mapping/prediction.h"

namespace {

// Probability that a gamete of a fixed line of class c (P1, F1, P2) carries
// the P1 allele.
double p1_allele(int c) { return c == 0 ? 1.0 : c == 1 ? 0.5 : 0.0; }

// The four coefficients of a cross of fixed lines, written out from the
// formulas of the analysis: Am = 1, 0, -1 and Dm = 0, 1, 0 for a mother P1,
// F1, P2; Ae the centred dosage of P1 alleles in the seed tissue (embryo: one
// allele from each parent; endosperm: two maternal doses, one paternal);
// De the probability of a heterozygous seed.
std::array<double, 4> hand_coefficients(int mother, int father, bool endosperm) {
    const double am = p1_allele(mother), af = p1_allele(father);
    const double ae = endosperm ? (2 * am + af) - 1.5 : (am + af) - 1;
    return {mother == 0 ? 1.0 : mother == 2 ? -1.0 : 0.0, ae, mother == 1 ? 1.0 : 0.0, am * (1 - af) + (1 - am) * af};
}

effect_estimates effects(std::array<double, 4> est, std::array<double, 4> p) {
    effect_estimates e;
    e.est = est;
    e.p = p;
    return e;
}

// Two QTLs (intervals 2 and 9) and their pair; mean 10. Dm of the first QTL,
// Dm of the second and AmAe of the pair are not significant at 0.05 and large
// enough to change the answers if they counted.
fitted_effects two_qtl_model() {
    fitted_effects m;
    m.mean = 10;
    m.add_qtl(2, 5.0, effects({1.0, 0.5, 3.0, 0.3}, {0.001, 0.01, 0.2, 0.001}));
    m.add_qtl(9, 0.0, effects({-0.4, 0.6, 2.0, -0.2}, {0.001, 0.001, 0.5, 0.03}));
    m.add_pair(2, 5.0, 9, 0.0, effects({0.7, -1.5, 4.0, 0.2}, {0.001, 0.001, 0.3, 0.04}));
    return m;
}

// The value of classes (m1, f1) at the first QTL and (m2, f2) at the second,
// from the significant effects of two_qtl_model.
double hand_value(int m1, int f1, int m2, int f2, bool endosperm) {
    const std::array<double, 4> a = hand_coefficients(m1, f1, endosperm);
    const std::array<double, 4> b = hand_coefficients(m2, f2, endosperm);
    return 10 + (1.0 * a[0] + 0.5 * a[1] + 0.3 * a[3]) + (-0.4 * b[0] + 0.6 * b[1] - 0.2 * b[3]) + 0.7 * a[0] * b[0] -
           1.5 * a[1] * b[1] + 0.2 * a[1] * b[0];
}

struct superior_case {
    bool endosperm;
    bool highest;
    std::array<int, 4> classes;  // mother, father at QTL 1, mother, father at QTL 2
    double value;                // worked out by hand
};

void PrintTo(const superior_case& c, std::ostream* os) {
    *os << (c.endosperm ? "endosperm" : "embryo") << (c.highest ? " highest" : " lowest");
}

class SuperiorGenotype : public testing::TestWithParam<superior_case> {};

TEST_P(SuperiorGenotype, TwoQtlsAndAPairAgainstTheFormulas) {
    const superior_case& c = GetParam();
    const genetic_predictor predictor(two_qtl_model(), 0.05, -1);
    const superior_genotype s = find_superior(predictor, c.endosperm, c.highest);

    // Every combination of the 81, from the formulas.
    double extreme = c.highest ? -1e300 : 1e300;
    for (int i = 0; i < 81; ++i) {
        const double v = hand_value(i / 27, i / 9 % 3, i / 3 % 3, i % 3, c.endosperm);
        extreme = c.highest ? std::max(extreme, v) : std::min(extreme, v);
    }
    EXPECT_NEAR(extreme, c.value, 1e-12);
    EXPECT_NEAR(s.value, c.value, 1e-12);
    ASSERT_EQ(s.loci, (std::vector<int>{0, 1}));
    EXPECT_EQ(s.classes[0].mother, c.classes[0]);
    EXPECT_EQ(s.classes[0].father, c.classes[1]);
    EXPECT_EQ(s.classes[1].mother, c.classes[2]);
    EXPECT_EQ(s.classes[1].father, c.classes[3]);
    EXPECT_NEAR(hand_value(c.classes[0], c.classes[1], c.classes[2], c.classes[3], c.endosperm), c.value, 1e-12);
    EXPECT_TRUE(s.local_groups.empty());
    EXPECT_EQ(s.any_father, (std::vector<bool>{false, false}));
}

TEST(Prediction, FatherMattersOnlyThroughTheOffspringEffects) {
    // Locus 0: Am and Dm only; locus 1: its Am in AmAe with locus 2's Ae
    // (so the father matters at locus 2, not at 1); locus 3: De only.
    fitted_effects m;
    m.add_qtl(1, 0.0, effects({1, 0, 1, 0}, {0, 1, 0, 1}));
    m.add_pair(3, 0.0, 5, 0.0, effects({0, 0, 1, 0}, {1, 1, 0, 1}));
    m.add_qtl(7, 0.0, effects({0, 0, 0, -1}, {1, 1, 1, 0}));
    const genetic_predictor p(m, 0.05, -1);
    EXPECT_FALSE(p.father_matters(0));
    EXPECT_FALSE(p.father_matters(1));
    EXPECT_TRUE(p.father_matters(2));
    EXPECT_TRUE(p.father_matters(3));
    const superior_genotype s = find_superior(p, false, true);
    EXPECT_EQ(s.any_father, (std::vector<bool>{true, true, false, false}));
    // De -1: the highest value avoids a heterozygous seed, P1 x P1 first.
    EXPECT_EQ(s.classes[3].mother, 0);
    EXPECT_EQ(s.classes[3].father, 0);
}

// Embryo, highest: QTL 1 P1 x P2 (Am 1, Ae 0, De 1), QTL 2 P1 x P1 (Am 1,
// Ae 1): 10 + 1.3 + 0.2 + AmAm 0.7 = 12.2. Each QTL alone would choose
// otherwise (P1 x P1 and P2 x P1): the pair decides.
// Embryo, lowest: P2 x P2 (-1.5), P1 x P2 (-0.6), AmAm -0.7, AeAm -0.2: 7.
// Endosperm, highest: P1 x P1 (Am 1, Ae 1.5: 1.75), P2 x P2 (-0.5), AmAm
// -0.7, AeAe -1.5 x 1.5 x -1.5 = 3.375, AeAm -0.3: 13.625.
// Endosperm, lowest: P2 x P2 twice: -1.75 - 0.5 + 0.7 - 3.375 + 0.3 = 5.375.
INSTANTIATE_TEST_SUITE_P(Modes, SuperiorGenotype,
                         testing::Values(superior_case{false, true, {0, 2, 0, 0}, 12.2},
                                         superior_case{false, false, {2, 2, 0, 2}, 7.0},
                                         superior_case{true, true, {0, 0, 2, 2}, 13.625},
                                         superior_case{true, false, {2, 2, 2, 2}, 5.375}));

TEST(CrossCoefficients, AgreeWithTheFormulasForEveryClassPairAndForProbabilities) {
    for (bool endosperm : {false, true})
        for (int m = 0; m < 3; ++m)
            for (int f = 0; f < 3; ++f) {
                class_prob pm{0, 0, 0}, pf{0, 0, 0};
                pm[m] = 1;
                pf[f] = 1;
                const locus_coeff got = cross_coefficients(pm, pf, endosperm);
                const std::array<double, 4> want = hand_coefficients(m, f, endosperm);
                for (int j = 0; j < 4; ++j) EXPECT_DOUBLE_EQ(got[j], want[j]) << m << f << endosperm << j;
            }
    // Mother (0.5, 0.3, 0.2), father (0.1, 0.4, 0.5): a_m = 0.65, a_f = 0.3.
    const locus_coeff c = cross_coefficients({0.5, 0.3, 0.2}, {0.1, 0.4, 0.5}, false);
    EXPECT_NEAR(c[0], 0.3, 1e-15);
    EXPECT_NEAR(c[1], -0.05, 1e-15);
    EXPECT_NEAR(c[2], 0.3, 1e-15);
    EXPECT_NEAR(c[3], 0.65 * 0.7 + 0.35 * 0.3, 1e-15);
    EXPECT_NEAR(cross_coefficients({0.5, 0.3, 0.2}, {0.1, 0.4, 0.5}, true)[1], 1.3 + 0.3 - 1.5, 1e-15);
}

TEST(Prediction, EnvironmentLevelsAddToTheMainEffectsWhenSignificant) {
    // One QTL: Am 1 (significant) with levels 0.3 (p 0.01) and -0.2 (p 0.5);
    // Ae 0.4 not significant but its level in environment 2 is (0.25, p 0.02);
    // Dm has levels without p-values, which never count.
    fitted_effects m;
    m.mean = 5;
    effect_estimates e = effects({1.0, 0.4, 0.0, 0.0}, {0.001, 0.2, 1, 1});
    e.env_est = {Vec{0.3, -0.2}, Vec{0.1, 0.25}, Vec{9, 9}, Vec{}};
    e.env_p = {Vec{0.01, 0.5}, Vec{0.3, 0.02}, Vec{}, Vec{}};
    m.add_qtl(1, 2.0, e);
    // Mother P1 x father P1: Am 1, Ae 1.
    const std::vector<locus_coeff> p1{cross_coefficients({1, 0, 0}, {1, 0, 0}, false)};
    EXPECT_DOUBLE_EQ(genetic_predictor(m, 0.05, -1).value(p1), 5 + 1.0);
    EXPECT_DOUBLE_EQ(genetic_predictor(m, 0.05, 0).value(p1), 5 + 1.3);
    EXPECT_DOUBLE_EQ(genetic_predictor(m, 0.05, 1).value(p1), 5 + 1.0 + 0.25);
    // An effect whose p-value equals the level does not count.
    EXPECT_TRUE(genetic_predictor(m, 0.001, -1).empty());
    EXPECT_FALSE(genetic_predictor(m, 0.001, -1).locus_used(0));
}

TEST(Prediction, LociSharedByQtlsAndPairsAreOneLocus) {
    fitted_effects m;
    m.add_qtl(4, 1.5, effects({1, 0, 0, 0}, {0, 1, 1, 1}));
    m.add_pair(7, 0.0, 4, 1.5, effects({1, 0, 0, 0}, {0, 1, 1, 1}));
    m.add_pair(7, 0.0, 4, 1.6, effects({1, 0, 0, 0}, {1, 1, 1, 1}));  // nothing significant
    ASSERT_EQ(m.loci.size(), 3u);
    EXPECT_EQ(m.pair_locus[0], (std::array<int, 2>{1, 0}));
    const genetic_predictor p(m, 0.05, -1);
    EXPECT_FALSE(p.locus_used(2));
    EXPECT_EQ(p.locus_groups(), (std::vector<std::vector<int>>{{0, 1}}));
}

// A chain of n loci, each joined to the next by an AmAm pair of weight w: the
// best genotype gives every mother the same homozygous class.
fitted_effects chain(int n, double w) {
    fitted_effects m;
    for (int l = 0; l + 1 < n; ++l) m.add_pair(2 * l + 1, 0.0, 2 * l + 3, 0.0, effects({w, 0, 0, 0}, {0, 1, 1, 1}));
    m.add_qtl(1, 0.0, effects({-0.1, 0, 0, 0}, {0, 1, 1, 1}));
    return m;
}

TEST(Prediction, LargeGroupsAreImprovedLocusByLocusAndSaySo) {
    // 6 loci: exhaustive, all mothers P2 (5 products of 1, and +0.1). 7 loci:
    // locus by locus from mother P1 everywhere, ending where no single locus
    // can improve the value.
    const superior_genotype six = find_superior(genetic_predictor(chain(6, 1.0), 0.05, -1), false, true);
    EXPECT_TRUE(six.local_groups.empty());
    EXPECT_NEAR(six.value, 5 + 0.1, 1e-12);
    for (const parent_classes& c : six.classes) EXPECT_EQ(c.mother, 2);

    const genetic_predictor seven_p(chain(7, 1.0), 0.05, -1);
    const superior_genotype seven = find_superior(seven_p, false, true);
    EXPECT_EQ(seven.local_groups, std::vector<int>{7});
    ASSERT_EQ(seven.loci.size(), 7u);
    std::vector<locus_coeff> c(7);
    for (int l = 0; l < 7; ++l) {
        class_prob m{0, 0, 0}, f{0, 0, 0};
        m[seven.classes[l].mother] = 1;
        f[seven.classes[l].father] = 1;
        c[l] = cross_coefficients(m, f, false);
    }
    EXPECT_DOUBLE_EQ(seven_p.value(c), seven.value);
    for (int l = 0; l < 7; ++l)
        for (int i = 0; i < 9; ++i) {
            std::vector<locus_coeff> other = c;
            class_prob m{0, 0, 0}, f{0, 0, 0};
            m[i / 3] = 1;
            f[i % 3] = 1;
            other[l] = cross_coefficients(m, f, false);
            EXPECT_LE(seven_p.value(other), seven.value + 1e-12);
        }
}

TEST(Prediction, OffspringClassesOfFixedParents) {
    struct row {
        int mother, father;
        const char* embryo;
        const char* endosperm;
    };
    const row rows[] = {
        {0, 0, "P1", "111"},
        {0, 2, "F1", "112"},
        {2, 0, "F1", "221"},
        {2, 2, "P2", "222"},
        {1, 0, "P1/F1", "111/221"},
        {0, 1, "P1/F1", "111/112"},
        {1, 1, "P1/F1/P2", "111/112/221/222"},
    };
    for (const row& r : rows) {
        EXPECT_EQ(offspring_class({r.mother, r.father}, false), r.embryo);
        EXPECT_EQ(offspring_class({r.mother, r.father}, true), r.endosperm);
    }
    // A father of any class.
    EXPECT_EQ(offspring_class({0, 0}, false, true), "P1/F1");
    EXPECT_EQ(offspring_class({2, 0}, false, true), "F1/P2");
    EXPECT_EQ(offspring_class({1, 0}, false, true), "P1/F1/P2");
    EXPECT_EQ(offspring_class({2, 0}, true, true), "221/222");
}

TEST(Prediction, ExtremeCrossesInValueOrderTiesInListOrder) {
    const std::vector<cross_value> all = {{0, 1, 2.0},  {0, 2, 5.0}, {1, 0, 5.0},
                                          {1, 2, -1.0}, {2, 0, 3.0}, {2, 1, -1.0}};
    const std::vector<cross_value> best = extreme_crosses(all, 3, true);
    const std::vector<cross_value> worst = extreme_crosses(all, 10, false);
    ASSERT_EQ(best.size(), 3u);
    EXPECT_EQ(std::make_pair(best[0].mother, best[0].father), std::make_pair(0, 2));
    EXPECT_EQ(std::make_pair(best[1].mother, best[1].father), std::make_pair(1, 0));
    EXPECT_EQ(best[2].value, 3.0);
    ASSERT_EQ(worst.size(), 6u);
    EXPECT_EQ(std::make_pair(worst[0].mother, worst[0].father), std::make_pair(1, 2));
    EXPECT_EQ(std::make_pair(worst[1].mother, worst[1].father), std::make_pair(2, 1));
    EXPECT_EQ(worst[5].value, 5.0);
}

TEST(Prediction, CorrelationByHandAndUndefinedCases) {
    // (1, 2, 3) against (1, 3, 2): covariance 1, variances 2 and 2: r = 0.5.
    EXPECT_NEAR(correlation({1, 2, 3}, {1, 3, 2}), 0.5, 1e-15);
    EXPECT_NEAR(correlation({1, 2, 3}, {6, 4, 2}), -1.0, 1e-15);
    EXPECT_TRUE(std::isnan(correlation({1}, {1})));
    EXPECT_TRUE(std::isnan(correlation({1, 2}, {3, 3})));
}

}  // namespace

// The two orders of the four single-locus effects, and a QTL with one effect
// alone, whose estimate, table cell and heritability must all stand at that
// effect's place.
#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "mapping/effect_order.h"
#include "mapping/mcim.h"
#include "tests/mapping/edit_result.h"
#include "tests/selection/sim_population.h"
#include "tests/support/scratch.h"
#include "tests/mapping/trait_start.h"

namespace {

std::string names(const std::array<qtl_effect, 4>& order) {
    std::string s;
    for (const qtl_effect e : order) s += std::string(s.empty() ? "" : " ") + effect_name(e);
    return s;
}

TEST(EffectOrder, TheTwoOrdersAreFixed) {
    EXPECT_EQ(names(table_order), "Am Ae Dm De");
    EXPECT_EQ(names(model_order), "Am Dm Ae De");
    // The table index of the effect at each model index: the offspring
    // additive and the maternal dominance effects change places.
    const int table_of_model[4] = {0, 2, 1, 3};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(table_index(model_effect(k)), table_of_model[k]) << k;
}

TEST(EffectOrder, IndexAndEffectAreInverse) {
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(table_index(table_effect(j)), j);
        EXPECT_EQ(model_index(model_effect(j)), j);
        // From one order to the other and back.
        EXPECT_EQ(model_index(table_effect(table_index(model_effect(j)))), j);
        EXPECT_EQ(table_index(model_effect(model_index(table_effect(j)))), j);
    }
    for (const qtl_effect e : table_order) {
        EXPECT_EQ(table_effect(table_index(e)), e) << effect_name(e);
        EXPECT_EQ(model_effect(model_index(e)), e) << effect_name(e);
    }
}

// The whitespace-separated words of a table line.
std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string s; in >> s;) w.push_back(s);
    return w;
}

std::string fixed(double v, int decimals) {
    std::ostringstream os;
    os << std::fixed << std::setprecision(decimals) << v;
    return os.str();
}

struct lone_effect {
    qtl_effect effect;
    const char* title;   // its title in the single-locus effect table
    double coefficient;  // V(effect) / effect^2 at the genotype frequencies 1/4, 1/2, 1/4
};

void PrintTo(const lone_effect& c, std::ostream* os) { *os << effect_name(c.effect); }

// One QTL on marker 3 of chromosome 1 with the single effect of the case,
// placed at its marker and estimated in one environment by the jackknife.
class LoneEffectTest : public ::testing::TestWithParam<lone_effect> {};

TEST_P(LoneEffectTest, EstimateCellAndHeritabilityStandAtItsPlace) {
    const lone_effect c = GetParam();
    SCOPED_TRACE(effect_name(c.effect));
    sim::design d;
    d.observations = 300;
    sim::qtl q{0, 2};
    double* size[4] = {&q.am, &q.ae, &q.dm, &q.de};  // the design's fields in table order
    *size[table_index(c.effect)] = 1.5;
    d.qtls = {q};
    const std::unique_ptr<data> pop = sim::load(d, hv_test::scratch_dir().string());
    mapping_options o;
    o.effects = resampling_choice::jackknife();
    MCIM m(std::make_unique<mk_slct>(*pop), *pop, o);
    std::ostringstream console;
    m.set_console(console);
    start_traits(m, 0);
    locus l;
    l.interval = 3;  // C1M03-C1M04, at its left marker
    l.lower = 15;
    l.upper = 25;
    edit_result(m, 0, [&](trait_result& r) { r.qtl = {l}; });
    m.estimate_effects(4);

    const trait_result r = m.get_result(0);
    ASSERT_EQ(r.effects.qtl.size(), 1u);
    const effect_estimates& e = r.effects.qtl[0];
    const int j = table_index(c.effect);
    EXPECT_NEAR(e.est[j], 1.5, 0.4);
    EXPECT_LT(e.p[j], 1e-4);
    for (int other = 0; other < 4; ++other)
        if (other != j) {
            EXPECT_LT(std::abs(e.est[other]), 0.5) << effect_name(table_effect(other));
        }

    // The table cell under the effect's title holds its estimate.
    const std::vector<std::string>& lines = m.get_effect_lines(0);
    ASSERT_EQ(lines.size(), 2u);
    const std::vector<std::string> titles = words(lines[0]), row = words(lines[1]);
    ASSERT_EQ(titles.size(), row.size()) << lines[1];
    std::size_t column = 0;
    while (column < titles.size() && titles[column] != c.title) ++column;
    ASSERT_LT(column, row.size()) << lines[0];
    EXPECT_EQ(row[column], fixed(e.est[j], 4)) << lines[1];

    // The heritability of the effect is its variance share, from its own
    // coefficient; the other effects share what their estimates give.
    const double var = c.coefficient * e.est[j] * e.est[j];
    EXPECT_NEAR(r.h2.qtl[0][j] * r.h2.var_p, var, 1e-9);
    EXPECT_NEAR(r.h2.qtl_total[j], var / r.h2.var_p, 1e-12);
    for (int other = 0; other < 4; ++other)
        if (other != j) {
            EXPECT_LT(r.h2.qtl[0][other], r.h2.qtl[0][j]) << effect_name(table_effect(other));
        }
}

INSTANTIATE_TEST_SUITE_P(
    EveryEffect, LoneEffectTest,
    ::testing::Values(lone_effect{qtl_effect::Am, "A_m", 0.5}, lone_effect{qtl_effect::Ae, "A_Em", 1.25},
                      lone_effect{qtl_effect::Dm, "D_m", 0.5}, lone_effect{qtl_effect::De, "D_Em", 0.5}),
    [](const ::testing::TestParamInfo<lone_effect>& info) { return std::string(effect_name(info.param.effect)); });

}  // namespace

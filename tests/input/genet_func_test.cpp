/*
 * Checks the conversion of a map distance in centimorgans to a recombination fraction, first
 * through the two closed-form functions directly and then through r, which picks a formula by the
 * map function passed to it. One test compares results with formulas worked out here; the other
 * sends bad input through catch_message and compares the thrown text.
 */
#include "input/genet_func.h"

#include <gtest/gtest.h>

#include <cmath>

#include "input_fixture.h"

using namespace input_test;

TEST(GenetFunc, ClosedFormsAtZeroAndFiftyCentimorgans) {
    // Haldane's formula at 50 cM: 0.5 * (1 - exp(-2 * 50 / 100)) is about 0.3161. The
    // Haldane-Waddington value follows from it as 0.6321 / 1.6321, about 0.3873.
    const double h50 = 0.5 * (1 - std::exp(-1.0));
    EXPECT_EQ(GenetFunc::haldance(0), 0);
    EXPECT_EQ(GenetFunc::haldance_wadington(0), 0);
    EXPECT_NEAR(GenetFunc::haldance(50), h50, 1e-16);
    EXPECT_NEAR(GenetFunc::haldance_wadington(50), 2 * h50 / (1 + 2 * h50), 1e-16);

    struct r_case {
        map_function map_func;
        double d, want;
    };
    constexpr map_function H = map_function::haldane, HW = map_function::haldane_waddington, K = map_function::kosambi;
    const std::vector<r_case> cases = {
        {H, 0, 0},
        {HW, 0, 0},
        {K, 0, 0},
        {H, 50, h50},
        {HW, 50, 2 * h50 / (1 + 2 * h50)},
        {K, 50, 0.5 * std::tanh(1.0)},
        // Far along the map every function tends to 0.5.
        {H, 2000, 0.5},
        {HW, 2000, 0.5},
        {K, 2000, 0.5},
        // Kosambi does not check the sign.
        {K, -1, 0.5 * std::tanh(-0.02)},
        // Beyond the exponential's range Kosambi gives its limits, not NaN.
        {K, 1e6, 0.5},
        {K, -1e6, -0.5},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(GenetFunc::r(c.d, c.map_func), c.want, 1e-15) << static_cast<int>(c.map_func) << " " << c.d;
    }
}

TEST(GenetFunc, Failures) {
    EXPECT_EQ(catch_message([] { GenetFunc::haldance(-1); }).text, "Illegal distance value! GenetFunc::haldance");
    EXPECT_EQ(catch_message([] { GenetFunc::haldance_wadington(-1); }).text,
              "Illegal distance value! GenetFunc::haldance_wadington");
    EXPECT_EQ(catch_message([] { GenetFunc::r(-1, map_function::haldane); }).text,
              "Illegal distance value! GenetFunc::haldance");
    EXPECT_EQ(catch_message([] { GenetFunc::r(-0.5, map_function::haldane_waddington); }).text,
              "Illegal distance value! GenetFunc::haldance_wadington");
    // A number the map's description does not name.
    const thrown t = catch_message([] { GenetFunc::r(10, static_cast<map_function>(3)); });
    // plain is set just for a thrown const char*, so a change to std::string fails here even when
    // the text agrees.
    EXPECT_TRUE(t.plain);
    EXPECT_EQ(t.text, "Illegal map GenetFunc! GenetFunc::r");
}

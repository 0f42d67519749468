// Estimate and prediction cells of the environment effect table.
#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>

#include "mapping/effect_cells.h"

namespace {

TEST(EffectCells, EstimateThenPValueWithSixDecimalsAndThePrecisionLeftAtTheTablesDigits) {
    std::ostringstream os;
    os << std::fixed << std::left << std::setprecision(2);
    EffectCells::write_estimate(os, 8, 3, -2.5, 0.125);
    EXPECT_EQ(os.str(), "-2.50   0.125000");
    EXPECT_EQ(os.precision(), 3);
}

TEST(EffectCells, PredictionsLevelByLevelEachWithItsPValue) {
    // The first prediction takes the stream's precision, every later one the
    // table's digits.
    std::ostringstream os;
    os << std::fixed << std::left << std::setprecision(1);
    EffectCells::write_predictions(os, 9, 3, {-0.5, 0.5}, {0.03125, 0.0625});
    EXPECT_EQ(os.str(), "-0.5     0.031250 0.500    0.062500 ");
    EXPECT_EQ(os.precision(), 3);

    // Levels without a p-value (the residual's predictions) get the
    // prediction cell alone; no level, nothing written.
    std::ostringstream bare;
    bare << std::fixed << std::left << std::setprecision(2);
    EffectCells::write_predictions(bare, 9, 2, {1, 2.25}, {0.5});
    EXPECT_EQ(bare.str(), "1.00     0.500000 2.25     ");
    std::ostringstream none;
    none << std::setprecision(5);
    EffectCells::write_predictions(none, 7, 2, {}, {});
    EXPECT_EQ(none.str(), "");
    EXPECT_EQ(none.precision(), 5);
}

}  // namespace

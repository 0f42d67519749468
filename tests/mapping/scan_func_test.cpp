#include "mapping/scan_func.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "input/data.h"

namespace {

// A map of two chromosomes: 3 markers at 0, 5.2, 15.2 cM and 2 markers 0 cM apart.
void two_chromosome_map(data& pop) {
    pop.chr_num = 2;
    pop.marker_num = {3, 2};
    pop.dist = {{0, 5.2, 10}, {0, 0, 0}};
}

TEST(ScanFunc, WindowStepsTruncateAndCapAtTheProfile) {
    struct Case {
        double window, step;
        int positions, want;
    };
    const Case cases[] = {
        {10, 1, 500, 10},      // the default window of 10 positions
        {10, 3, 500, 3},       // truncated
        {2, 10, 500, 0},       // a step wider than the window: every position alone
        {50, 1e-8, 500, 500},  // 5e9 steps would overflow an int: capped at the profile
        {50, 1e-8, 0, 0},     {10, 1, 7, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScanFunc::window_steps(c.window, c.step, c.positions), c.want)
            << c.window << " / " << c.step << " over " << c.positions;
}

TEST(ScanFunc, PositionsPerIntervalBelowItsLength) {
    data pop;
    two_chromosome_map(pop);
    // 5.2 cM at 1 cM: 0..5 (6 positions); 10 cM: 0..9 (10); the 0 cM interval: none.
    EXPECT_EQ(ScanFunc::count_scan_positions(pop, 1), 16);
    // A step wider than an interval still tests its left end.
    EXPECT_EQ(ScanFunc::count_scan_positions(pop, 20), 2);
    EXPECT_EQ(ScanFunc::count_scan_positions(pop, 1e-8), 1520000000LL);
}

TEST(ScanFunc, TooFineAStepStopsTheRunWithItsCount) {
    data pop;
    two_chromosome_map(pop);
    EXPECT_NO_THROW(ScanFunc::check_scan_size(pop, 1e-5));  // 1,520,000 positions
    try {
        ScanFunc::check_scan_size(pop, 1e-8);
        FAIL() << "no message";
    } catch (const std::string& message) {
        EXPECT_EQ(message, "Too many scan positions (1520000000), please increase \"_walk_speed\"!");
    }
}

}  // namespace

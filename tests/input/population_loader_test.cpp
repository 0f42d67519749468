#include "input/population_loader.h"

#include <gtest/gtest.h>

#include "input/data_embryo.h"
#include "input_fixture.h"

using namespace input_test;

TEST(LoadPopulation, ModeWordChoosesTheClass) {
    temp_dir dir;
    const auto map = dir.write("map.txt", valid_map);
    struct mode_case {
        std::string mode_line;
        bool endosperm;
    };
    const std::vector<mode_case> cases = {
        {"_Mode ENDOSPERM", true},
        {"_MODE endosperm", false},
        {"_Mode Endosperm", false},
        {"_Mode EMBRYO", false},
        {"", false},
        // A keyword given twice takes its last value.
        {"_Mode EMBRYO\n_Mode ENDOSPERM", true},
    };
    for (const auto& c : cases) {
        const auto file = dir.write("data.txt", replace_once(valid_data, "_Mode EMBRYO", c.mode_line));
        const auto pop = load_population(map, file);
        ASSERT_TRUE(pop) << c.mode_line;
        EXPECT_EQ(dynamic_cast<const data_embryo*>(pop.get()) == nullptr, c.endosperm) << c.mode_line;
        // Read, map length computed, prior set.
        EXPECT_EQ(pop->get_map_length(), 112);
        EXPECT_EQ(pop->prior, (Vec{0.25, 0.5, 0.25}));
        EXPECT_EQ(pop->get_obs_names(0).size(), 6u);
        // The class decides the offspring additive coefficient: cross L1 x L2
        // is P1 x P2 at marker M1 (endosperm 0.5, embryo 0).
        std::vector<Mat> a;
        pop->marker_coeff_a(0, a);
        EXPECT_EQ(a[0][0][0], 1);
        EXPECT_EQ(a[0][1][0], c.endosperm ? 0.5 : 0.0) << c.mode_line;
    }
}

TEST(LoadPopulation, MapMessageComesFirst) {
    temp_dir dir;
    const auto missing_map = dir.path("none.map");
    const auto missing_data = dir.path("none.dat");
    thrown t = catch_message([&] { load_population(missing_map, missing_data); });
    EXPECT_EQ(t.text, "Can not open the map file \"" + missing_map + "\" !");
    // A faulty map is reported before a faulty data file, too.
    const auto bad_map = dir.write("bad.map", replace_once(valid_map, "*MapEnd*\n", ""));
    t = catch_message([&] { load_population(bad_map, dir.write("bad.dat", "_Mode")); });
    EXPECT_EQ(t.text, "Can not find the key word \"*MapEnd*\"!");
    const auto good_map = dir.write("good.map", valid_map);
    t = catch_message([&] { load_population(good_map, missing_data); });
    EXPECT_EQ(t.text, "Can not open the data file \"" + missing_data + "\" !");
    t = catch_message([&] { load_population(good_map, dir.write("bad.dat", valid_header)); });
    EXPECT_EQ(t.text, "Can not find the key word \"*MarkerBegin*\" in data file!");
}

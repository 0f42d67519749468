/*
 * Loads small populations and compares what the accessors return with values worked out by hand.
 * In most tests the fixture's map and data texts, often with one piece replaced, go through load,
 * which writes them to files and hands them to load_population. The expected numbers rest on the
 * fixture's layout: three chromosomes of 5, 3 and 4 markers, four lines and six crosses. A change
 * to the fixture texts therefore has to be carried over to the numbers here.
 */
#include "input/data.h"

#include <gtest/gtest.h>

#include <cmath>

#include "input/population_loader.h"
#include "input_fixture.h"

using namespace input_test;

namespace {
// The folder object ends with this function, so the returned population is used after it is gone.
// The two writes may run in either order, which does not matter as they go to different names.
std::unique_ptr<data> load(const std::string& map, const std::string& text) {
    temp_dir dir;
    return load_population(dir.write("map.txt", map), dir.write("data.txt", text));
}
}  // namespace

TEST(DataModel, GlobalMarkerNumbering) {
    const auto pop = load(valid_map, valid_data);
    // Marker counts 5, 3, 4.
    struct g_case {
        int g, chr, pos;
        bool first, last;
    };
    // g counts from 1 over the whole map, chr and pos count from 0. For g = 7, the 5 markers of
    // the first chromosome are passed, leaving the second marker of the next one: chr 1, pos 1.
    const std::vector<g_case> cases = {
        {1, 0, 0, true, false},  {2, 0, 1, false, false}, {5, 0, 4, false, true}, {6, 1, 0, true, false},
        {7, 1, 1, false, false}, {8, 1, 2, false, true},  {9, 2, 0, true, false}, {12, 2, 3, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pop->get_chr_of(c.g), c.chr) << c.g;
        EXPECT_EQ(pop->get_pos_in_chr(c.g), c.pos) << c.g;
        EXPECT_EQ(pop->is_first_marker(c.g), c.first) << c.g;
        EXPECT_EQ(pop->is_last_marker(c.g), c.last) << c.g;
        EXPECT_EQ(pop->get_marker_name(c.g), "M" + std::to_string(c.g));
    }
    std::string left, right;
    // Both arguments count from 0: the second chromosome holds M6, M7 and M8, so its interval 1
    // lies between M7 and M8.
    pop->get_flank_names(1, 1, left, right);
    EXPECT_EQ(left + "-" + right, "M7-M8");
    EXPECT_EQ(pop->get_total_marker(), 12);
    EXPECT_EQ(pop->get_chr_num(), 3);
    EXPECT_EQ(pop->get_marker_num(2), 4);
    EXPECT_EQ(pop->get_max_name_len(), 3);
    // M3 has index 2 on its chromosome but the result is 3, so a hit counts from 1 and -1 means
    // not found. The search minds case and stays within the chromosome given.
    EXPECT_EQ(pop->find_marker(0, "M3"), 3);
    EXPECT_EQ(pop->find_marker(0, "m3"), -1);
    EXPECT_EQ(pop->find_marker(1, "M3"), -1);
}

TEST(DataModel, PositionsSpansAndMapLength) {
    // Chromosome 1 starts 5 cM into its linkage group.
    const auto pop = load(replace_once(valid_map, "1 0 0 0", "1 5 0 0"), valid_data);
    EXPECT_EQ(pop->get_pos(0, 0), 5);
    EXPECT_EQ(pop->get_pos(1, 0), 0);
    // Index -1 is accepted and gives the start of the linkage group, 5 cM before the first marker
    // here.
    EXPECT_EQ(pop->get_pos(0, -1), 0);
    EXPECT_EQ(pop->get_pos(0, 4), 70);
    EXPECT_EQ(pop->get_dist(2, 3), 7);
    for (int a = 0; a < 5; ++a) {
        for (int b = 0; b < 5; ++b) {
            EXPECT_EQ(pop->get_span(0, a, b), pop->get_span(0, b, a));
            // This asks for exact equality of floating-point values, so a span summed up in
            // another way could fail by a rounding step.
            EXPECT_EQ(pop->get_span(0, a, b), std::fabs(pop->get_pos(0, a) - pop->get_pos(0, b)));
        }
    }
    EXPECT_EQ(pop->get_span(2, 3, 1), 22);
    EXPECT_EQ(pop->get_span(2, 2, 2), 0);
    // 70 + 20 + 27 cM over 12 - 3 intervals.
    EXPECT_EQ(pop->get_map_length(), 117);
    EXPECT_EQ(pop->get_mean_interval(), 13);
}

TEST(DataModel, TraitListsHoldPresentObservationsInOrder) {
    // T1 has every value (one written with a sign and an exponent); T2 misses two.
    const auto pop = load(valid_map, replace_once(valid_data, "L4XL1 4.5 40", "L4XL1 -45e-1 40"));
    EXPECT_EQ(pop->get_trait_num(), 2);
    EXPECT_EQ(pop->get_trait_name(1), "T2");
    Vec v;
    pop->get_trait_values(0, v);
    EXPECT_EQ(v, (Vec{1.5, 2.5, 3.5, -4.5, 5.5, 6.5}));
    // v still holds six values of T1; the four expected below show that the call replaces the
    // content and does not append.
    pop->get_trait_values(1, v);
    EXPECT_EQ(v, (Vec{10, 30, 40, 60}));
    EXPECT_EQ(pop->get_obs_names(1), (std::vector<std::string>{"L1XL2", "L3-L4", "L4XL1", "L2XL4"}));
    EXPECT_EQ(pop->get_obs_names(0).size(), 6u);
    std::vector<std::string> labels;
    pop->get_pop_labels(1, labels);
    EXPECT_EQ(labels, std::vector<std::string>(4, "IF2RND"));
    EXPECT_EQ(pop->get_mode(), "EMBRYO");
    EXPECT_EQ(pop->get_env_num(), 1);
    EXPECT_EQ(pop->get_rep_num(), 1);
    // Without the columns the labels are empty, one per present observation.
    EXPECT_EQ(pop->get_env_labels(1), std::vector<std::string>(4));
    EXPECT_EQ(pop->get_rep_labels(0), std::vector<std::string>(6));
}

TEST(DataModel, EnvironmentAndReplicationLabelsFollowPresentObservations) {
    std::string text = replace_once(valid_header, "_Environments no", "_Environments yes");
    text = replace_once(text, "_Replications no", "_Replications yes") + valid_markers;
    // Records end at the semicolon, so two share a text line. T2 is missing in records 2 and 5,
    // which leaves the labels of records 1, 3, 4 and 6.
    text +=
        "*TraitBegin*\nE R Cross T1 T2;\n"
        "e1 r1 L1xL2 1 1; e1 r2 L2xL3 2 .; e2 r1 L3xL4 3 3;\n"
        "e2 r2 L4xL1 4 4; e3 r1 L1xL3 5 .; e3 r2 L2xL4 6 6;\n*TraitEnd*;\n";
    const auto pop = load(valid_map, text);
    EXPECT_EQ(pop->get_env_num(), 3);
    EXPECT_EQ(pop->get_rep_num(), 2);
    EXPECT_EQ(pop->get_env_labels(1), (std::vector<std::string>{"e1", "e2", "e2", "e3"}));
    EXPECT_EQ(pop->get_rep_labels(1), (std::vector<std::string>{"r1", "r1", "r2", "r2"}));
    EXPECT_EQ(pop->get_env_labels(0).size(), 6u);
}

TEST(DataModel, LinesParentsAndTissueThroughTheOperations) {
    const auto embryo = load(valid_map, valid_data);
    EXPECT_EQ(embryo->get_line_num(), 4);
    EXPECT_EQ(embryo->get_line_name(2), "L3");
    EXPECT_EQ(embryo->get_max_line_name_len(), 2);
    // L1 at M4 (chromosome 1, marker 4), L2 at M9 (chromosome 3, marker 1).
    EXPECT_EQ(embryo->get_marker_code(0, 0, 3), 'B');
    EXPECT_EQ(embryo->get_marker_code(2, 1, 0), '.');
    // T2 is present for L1xL2, l3-l4, L4XL1 and L2xL4.
    EXPECT_EQ(embryo->get_mothers(1), (std::vector<int>{0, 2, 3, 1}));
    EXPECT_EQ(embryo->get_fathers(1), (std::vector<int>{1, 3, 0, 3}));
    EXPECT_FALSE(embryo->endosperm_offspring());
    // The loaded population is a temporary that lives until the end of the full expression, long
    // enough for the call.
    EXPECT_TRUE(load(valid_map, replace_once(valid_data, "_Mode EMBRYO", "_Mode ENDOSPERM"))->endosperm_offspring());
}

TEST(DataModel, ChromosomeNamesFallBackOnTheirNumbers) {
    const auto pop = load(valid_map, valid_data);
    EXPECT_EQ(pop->get_chr_name(1), "C2");
    data unnamed;
    // Index 1 has an empty name and index 2 lies past the list; both give the index plus 1 as
    // text.
    unnamed.chr_names = {"A", ""};
    EXPECT_EQ(unnamed.get_chr_name(0), "A");
    EXPECT_EQ(unnamed.get_chr_name(1), "2");
    EXPECT_EQ(unnamed.get_chr_name(2), "3");
}

TEST(DataModel, RecombinationUnderTheMapFileFunction) {
    // 50 cM is 0.5 Morgan, so Haldane's exponent -2d is -1 and h50 is about 0.3161. The HW case
    // turns this into 0.6321 / 1.6321, about 0.3873.
    const double h50 = 0.5 * (1 - std::exp(-1.0));
    struct function_case {
        const char* word;
        map_function f;
        double r50;
    };
    const function_case cases[] = {
        {"H", map_function::haldane, h50},
        {"HW", map_function::haldane_waddington, 2 * h50 / (1 + 2 * h50)},
        {"K", map_function::kosambi, 0.5 * std::tanh(1.0)},
    };
    for (const function_case& c : cases) {
        const auto pop =
            load(replace_once(valid_map, "_MapFunction K", std::string("_MapFunction ") + c.word), valid_data);
        EXPECT_EQ(pop->get_map_func(), c.f) << c.word;
        // The tolerance leaves room for a few rounding steps; at distance 0 the formulas give
        // exactly 0, so the next check needs none.
        EXPECT_NEAR(pop->recombination(50), c.r50, 1e-15) << c.word;
        EXPECT_EQ(pop->recombination(0), 0) << c.word;
    }
}

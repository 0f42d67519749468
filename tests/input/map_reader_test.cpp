/*
 * Writes small map files into a scratch folder, runs read_map on them and checks the data object
 * it fills, the message it throws or the warning it prints to standard error. Many inputs are
 * valid_map with a piece replaced, so a failure can be tied to the changed text; the warning test
 * builds its maps from lists of distances through map_of. catch_message turns a thrown string into
 * a value to compare, and a new data object per run keeps one map's values out of the next.
 */
#include "input/map_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <utility>

#include "input/data.h"
#include "input_fixture.h"

using namespace input_test;

namespace {

// plain records how the message is thrown: a fixed text comes as a C string, one with a number put
// into it as a std::string. A handler for one type does not catch the other, so the kind matters
// to callers as much as the wording.
struct map_case {
    const char* what;
    std::string map;
    std::string message;
    bool plain;
};

// The text to replace must occur in valid_map: replace_once throws std::runtime_error otherwise,
// so a case that no longer matches the fixture fails instead of running on an unchanged map.
std::string with(const std::string& from, const std::string& to) { return replace_once(valid_map, from, to); }

}  // namespace

TEST(ReadMap, EveryMessage) {
    const std::vector<map_case> cases = {
        {"no chromosome value", with("_Chromosomes 3", "_Chromosomes ;"),
         "No number found after \"_Chromosomes\" in map file", true},
        {"zero chromosomes", with("_Chromosomes 3", "_chromosomes 0"),
         "Invalid chromosome number after \"_Chromosomes\" in map file!", true},
        {"chromosome count beyond int", with("_Chromosomes 3", "_Chromosomes 99999999999"),
         "Invalid chromosome number after \"_Chromosomes\" in map file!", true},
        {"no chromosome keyword", with("_Chromosomes 3", "Chromosomes 3"),
         "Can not find the keyword \"_Chromosomes\" in map file!", true},
        {"no unit value", with("_DistanceUnit cM", "_DistanceUnit"),
         "No distance unit found after \"_DistanceUnit\" in map file", true},
        {"bad unit", with("_DistanceUnit cM", "_Distance mm"), "Incorrect distance unit in the map file!", true},
        {"no map function value", with("_MapFunction K", "_MapFunction ,"),
         "No map function found after \"_MapFunction\" in map file", true},
        {"bad map function", with("_MapFunction K", "_MapFunction X"),
         "Invalid map function after \"_MapFunction\" in map file!", true},
        {"marker counts absent", with("_MarkerNumbers 5 3 4", "_MarkerNumbers 5"),
         "2 marker number(s) absent after \"_MarkerNumbers\" in map file!", false},
        {"too many marker counts", with("_MarkerNumbers 5 3 4", "_MarkerNumbers 5 3 4 2"),
         "Too many marker number specified after \"_MarkerNumbers\" in map file!", true},
        {"marker count 1", with("_MarkerNumbers 5 3 4", "_MarkerNumbers 1 3 4"),
         "The 1th marker number after \"_MarkerNumbers\" is invalid in map file!", false},
        {"marker count beyond int", with("_MarkerNumbers 5 3 4", "_MarkerNumbers 5 3 4294967300"),
         "The 3th marker number after \"_MarkerNumbers\" is invalid in map file!", false},
        {"no block start", with("*MapBegin*", "*Map Begin*"), "Can not find the key word \"*MAPBEGIN*\" in map file!",
         true},
        {"no marker counts", with("_MarkerNumbers 5 3 4", "# counts forgotten"),
         "Can not find the key word \"_MarkerNumbers\" in map file!", true},
        {"names absent", with("Marker C1 C2 C3", "Marker C1"), "2 chromosome name(s) absent in map file!", false},
        {"too many names", with("Marker C1 C2 C3", "Marker C1 C2 C3 C4"),
         "Too many chromosome names specified in map file!", true},
        {"distances absent", with("4 5 7\n", "4 5\n"), "1 distance(s) absent in line 5 in map file!", false},
        {"too many distances", with("5 30\n", "5 30 1\n"), "Too many distances specified in line 6 in map file!",
         false},
        {"distance above 200", with("3 20 8 15", "3 20 8 200.5"),
         "Invalid distance of the 3th marker in the 3th chromosome!", false},
        {"negative distance", with("2 10 12 5", "2 10 -1 5"),
         "Invalid distance of the 2th marker in the 2th chromosome!", false},
        {"no block end", with("*MapEnd*\n", "\n"), "Can not find the key word \"*MapEnd*\"!", true},
        {"distance lines absent", with("4 5 7\n5 30\n", ""), "2 distance line(s) absent in map file!", false},
        {"block ends before names", replace_once(valid_map, "Marker C1 C2 C3\n", "*mapend*\n"),
         "3 chromosome name(s) absent in map file!", false},
    };
    temp_dir dir;
    for (const auto& c : cases) {
        data pop;
        const auto file = dir.write("map.txt", c.map);
        const thrown t = catch_message([&] { read_map(file, pop); });
        EXPECT_TRUE(t.any) << c.what;
        EXPECT_EQ(t.text, c.message) << c.what;
        EXPECT_EQ(t.plain, c.plain) << c.what;
    }
}

TEST(ReadMap, UnopenableFileIsNamed) {
    temp_dir dir;
    // A missing file, and a folder, which opens as a stream but holds no text.
    std::filesystem::create_directories(dir.path("folder.map"));
    for (const char* name : {"absent.map", "folder.map"}) {
        data pop;
        const auto file = dir.path(name);
        const thrown t = catch_message([&] { read_map(file, pop); });
        EXPECT_FALSE(t.plain);
        // No separate check of any is needed: had nothing been thrown, the text would be empty and
        // differ here.
        EXPECT_EQ(t.text, "Can not open the map file \"" + file + "\" !");
    }
}

TEST(ReadMap, ValidMapFillsEveryField) {
    temp_dir dir;
    data pop;
    // Starts from a function other than the map's K, so the Kosambi value expected below can only
    // come from the file.
    pop.map_func = map_function::haldane;
    read_map(dir.write("map.txt", valid_map), pop);
    EXPECT_EQ(pop.chr_num, 3);
    EXPECT_EQ(pop.marker_num, (std::vector<int>{5, 3, 4}));
    EXPECT_EQ(pop.chr_names, (std::vector<std::string>{"C1", "C2", "C3"}));
    EXPECT_EQ(pop.unit_factor, 1);
    EXPECT_EQ(pop.map_func, map_function::kosambi);
    // Stops the test before the indexing below if the number of lists is wrong.
    ASSERT_EQ(pop.dist.size(), 3u);
    // Every list is as long as the longest chromosome; entries past a
    // chromosome's markers hold no distance.
    EXPECT_EQ(pop.dist[0], (Vec{0, 10, 20, 5, 30}));
    // Chromosome 2 has 3 markers and the longest chromosome 5, hence two filler zeros. The values
    // are distances from the previous marker: 0, 12, 8 stand for positions 0, 12, 20.
    EXPECT_EQ(pop.dist[1], (Vec{0, 12, 8, 0, 0}));
    EXPECT_EQ(pop.dist[2], (Vec{0, 5, 15, 7, 0}));
}

TEST(ReadMap, UnitsMapFunctionsAndZeroDistances) {
    temp_dir dir;
    const std::string in_morgans = "1 0 0 0\n2 0.25 0 0.05\n3 .2 .08 .15\n4 .05 .07\n5 .3\n";
    const std::string in_cm = "1 0 0 0\n2 10 12 5\n3 20 8 15\n4 5 7\n5 30\n";
    struct unit_case {
        std::string header, lines;
        double unit;
        map_function map_func;
        Vec chr1, chr2;
    };
    // A value no map file gives, to see that a map without the line leaves it.
    const map_function untouched = static_cast<map_function>(-1);
    const std::vector<unit_case> cases = {
        // M: every distance times 100; a zero after distance line 1 becomes 0.1 cM.
        {"_DistanceUnit m\n_MAPFUNCTION h\n", in_morgans, 100, map_function::haldane, {0, 25, 20, 5, 30}, {0, 0.1, 8}},
        {"_distance CM\n_mapfunction Hw\n", in_cm, 1, map_function::haldane_waddington, {0, 10, 20, 5, 30}, {0, 12, 8}},
        {"", in_cm, 1, untouched, {0, 10, 20, 5, 30}, {0, 12, 8}},  // defaults: cM, selector untouched
    };
    for (const auto& c : cases) {
        const std::string map = "_Chromosomes 3\n_MarkerNumbers 5 3 4\n" + c.header + "*MapBegin*\nMarker C1 C2 C3\n" +
                                c.lines + "*MapEnd*\n";
        data pop;
        // Set before the read, since the last case expects this very value back.
        pop.map_func = untouched;
        const thrown t = catch_message([&] { read_map(dir.write("map.txt", map), pop); });
        ASSERT_FALSE(t.any) << c.header << ": " << t.text;
        EXPECT_EQ(pop.unit_factor, c.unit);
        EXPECT_EQ(pop.map_func, c.map_func);
        for (std::size_t k = 0; k < c.chr1.size(); ++k) EXPECT_DOUBLE_EQ(pop.dist[0][k], c.chr1[k]) << k;
        // The loop runs over the expected list, which holds just the three real markers of
        // chromosome 2, so the filler entries after them are not compared.
        for (std::size_t k = 0; k < c.chr2.size(); ++k) EXPECT_DOUBLE_EQ(pop.dist[1][k], c.chr2[k]) << k;
    }
}

TEST(ReadMap, DistanceLimits) {
    temp_dir dir;
    struct limit_case {
        std::string unit, value;
        bool accepted;
    };
    // The limit of 200 cM is inclusive and applies after the unit conversion: 2 M becomes 200 and
    // passes, 2.5 M becomes 250 and is refused.
    const std::vector<limit_case> cases = {
        {"cM", "200", true},
        {"cM", "200.0001", false},
        {"cM", "-0.5", false},
        {"M", "2", true},
        {"M", "2.5", false},
        {"M", "-0.01", false},
        // No number at all: not read as 0 (which would move the markers after it).
        {"cM", "nan", false},
        {"cM", "inf", false},
        {"cM", "-inf", false},
        {"cM", "NA", false},
        {"cM", "1e999", false},
        {"M", "nan", false},
    };
    for (const auto& c : cases) {
        std::string map = replace_once(valid_map, "_DistanceUnit cM", "_DistanceUnit " + c.unit);
        // The value under test goes to the fifth marker of chromosome 1, alone on the last
        // distance line. Lines before it are valid, so the error must name that marker.
        map = replace_once(map, "5 30\n", "5 " + c.value + "\n");
        if (c.unit == "M")
            map =
                replace_once(replace_once(replace_once(map, "2 10 12 5", "2 .1 .12 .05"), "3 20 8 15", "3 .2 .08 .15"),
                             "4 5 7", "4 .05 .07");
        data pop;
        const thrown t = catch_message([&] { read_map(dir.write("map.txt", map), pop); });
        if (c.accepted) {
            EXPECT_FALSE(t.any) << c.unit << " " << c.value << ": " << t.text;
            // Distances are stored in cM whichever unit the file uses, so both accepted cases end
            // at 200.
            EXPECT_DOUBLE_EQ(pop.dist[0][4], 200);
        } else {
            EXPECT_EQ(t.text, "Invalid distance of the 5th marker in the 1th chromosome!") << c.unit << " " << c.value;
        }
    }
}

TEST(ReadMap, RepeatedMarkerNumbersReplace) {
    temp_dir dir;
    data pop;
    // The second line must replace the first, not add to it: six counts for three chromosomes
    // would be refused as too many. Its odd spelling also shows that the keyword's case does not
    // matter.
    const std::string map =
        replace_once(valid_map, "_MarkerNumbers 5 3 4", "_MarkerNumbers 2 2 2\n_MARKERnumbers 5 3 4");
    read_map(dir.write("map.txt", map), pop);
    EXPECT_EQ(pop.marker_num, (std::vector<int>{5, 3, 4}));
}

TEST(ReadMap, BlockEndStopsReadingAndValuesStayOnTheirLine) {
    temp_dir dir;
    // Text after *MapEnd* is not read; blank lines and separators inside the
    // block are skipped; keyword values on a later line are not found.
    data pop;
    std::string map = replace_once(valid_map, "*MapEnd*\n", "*MAPEND* trailing words\n9 garbage line\n");
    // Adds an empty line and a line of separators alone, then writes the first record with a
    // comma, a semicolon and a tab between its values.
    map = replace_once(map, "1 0 0 0\n", "\n ; ,\n1,0;0\t0\n");
    read_map(dir.write("map.txt", map), pop);
    // The 7 is the second distance on record 4, yet belongs to chromosome 3, because chromosome 2
    // has no fourth marker. Finding it here shows that the skipped lines did not shift the
    // records.
    EXPECT_EQ(pop.dist[2][3], 7);

    data pop2;
    const std::string late = replace_once(valid_map, "_Chromosomes 3", "_Chromosomes\n3");
    EXPECT_EQ(catch_message([&] { read_map(dir.write("map.txt", late), pop2); }).text,
              "No number found after \"_Chromosomes\" in map file");
}

namespace {

// A map file of chromosomes given by their distance lines (first-marker
// position, then one distance per marker), in cM unless `unit` says M.
std::string map_of(const std::vector<std::pair<std::string, std::vector<double>>>& chromosomes,
                   const std::string& unit = "cM") {
    std::string text = "_Chromosomes " + std::to_string(chromosomes.size()) + "\n_MarkerNumbers";
    std::size_t longest = 0;
    for (const auto& c : chromosomes) {
        text += " " + std::to_string(c.second.size());
        longest = std::max(longest, c.second.size());
    }
    text += "\n_DistanceUnit " + unit + "\n*MapBegin*\nMarker";
    for (const auto& c : chromosomes) text += " " + c.first;
    text += "\n";
    // Writes one record per marker rank. A chromosome that has run out of markers gets no
    // placeholder, so later chromosomes move left on that line, as in the record "4 5 7" of
    // valid_map.
    for (std::size_t k = 0; k < longest; ++k) {
        std::ostringstream line;
        line << k + 1;
        for (const auto& c : chromosomes) {
            if (k < c.second.size()) line << " " << c.second[k];
        }
        text += line.str() + "\n";
    }
    return text + "*MapEnd*\n";
}

// What read_map wrote to standard error.
std::string map_warnings(const temp_dir& dir, const std::string& map) {
    data pop;
    std::ostringstream captured;
    // Sends std::cerr to a local buffer. The old buffer has to be put back before captured goes
    // out of scope, or std::cerr would keep pointing to a destroyed object; catch_message returns
    // normally after a thrown string, so the restoring line is reached in that case too.
    std::streambuf* const saved = std::cerr.rdbuf(captured.rdbuf());
    const thrown t = catch_message([&] { read_map(dir.write("map.txt", map), pop); });
    std::cerr.rdbuf(saved);
    EXPECT_FALSE(t.any) << t.text;
    return captured.str();
}

}  // namespace

TEST(ReadMap, DistancesThatLookLikePositionsAreWarnedAbout) {
    temp_dir dir;
    const std::vector<double> positions = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100};  // 0 + 10 + ... + 100 = 550
    const std::vector<double> real = {0, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
    // The total is passed as text because the message shows it with one decimal, as in 550.0.
    const auto warning = [](const std::string& name, const std::string& total) {
        return "map file: the distances of chromosome \"" + name + "\" grow at every marker, to " + total +
               " cM in all; the map file wants the distance from the previous marker, not the position\n";
    };
    struct warn_case {
        const char* what;
        std::string map;
        std::string want;
    };
    // The cases mark out the rule: a warning needs five markers, a total above 300 cM and
    // distances that strictly grow from the second marker on. The first entry counts in the total
    // but not in the growth: 60, 50, 70, 89.7, 90.1 still warns, with 359.8. Four markers adding
    // up to 449 stay silent, as do five adding up to exactly 300, and one equal or smaller
    // distance is enough to silence a long list.
    const std::vector<warn_case> cases = {
        {"positions on the second of two", map_of({{"C1", real}, {"Chr2", positions}}), warning("Chr2", "550.0")},
        {"positions in morgans", map_of({{"C1", {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8}}}, "M"),
         warning("C1", "360.0")},
        {"five markers, just over 300", map_of({{"C1", {0.5, 50, 70, 89.7, 90.1}}}), warning("C1", "300.3")},
        {"the first marker's distance is not one between markers", map_of({{"C1", {60, 50, 70, 89.7, 90.1}}}),
         warning("C1", "359.8")},
        {"every chromosome named", map_of({{"A", positions}, {"B", positions}}),
         warning("A", "550.0") + warning("B", "550.0")},
        {"a real map of even distances", map_of({{"C1", real}, {"C2", real}}), ""},
        {"the small valid map", valid_map, ""},
        {"four markers only", map_of({{"C1", {0, 100, 150, 199}}}), ""},
        {"300 cM exactly", map_of({{"C1", {0, 50, 70, 80, 100}}}), ""},
        {"one distance smaller", map_of({{"C1", {0, 10, 20, 30, 40, 50, 45, 70, 80, 90, 100}}}), ""},
        {"two distances equal", map_of({{"C1", {0, 10, 20, 30, 40, 50, 60, 60, 80, 90, 100}}}), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(map_warnings(dir, c.map), c.want) << c.what;

    // The map is read as it stands.
    data pop;
    read_map(dir.write("map.txt", map_of({{"C1", positions}})), pop);
    // The warning changes nothing in the data: the suspicious distances are stored as given, not
    // turned into differences.
    EXPECT_EQ(pop.dist[0], Vec(positions.begin(), positions.end()));
}

TEST(ReadMap, NoExampleMapIsWarnedAbout) {
    temp_dir dir;
    for (const char* name : {"single", "two-environments", "epistasis"}) {
        std::ifstream in(std::string(HV_SOURCE_DIR) + "/examples/" + name + "/map.txt");
        std::ostringstream text;
        text << in.rdbuf();
        // A file that could not be opened leaves the text empty, and this stops the test with the
        // example's name before read_map is tried.
        ASSERT_FALSE(text.str().empty()) << name;
        EXPECT_EQ(map_warnings(dir, text.str()), "") << name;
    }
}

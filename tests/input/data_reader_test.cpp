/*
 * Feeds texts to read_data and checks either the exact message it throws or the fields it fills. A
 * map must be read into the population first, because the marker total and the split into
 * chromosomes are held against it; mapped does this in its constructor. Failure tests build tables
 * of altered texts, which expect_cases runs one by one through read_fresh, each on a new
 * population. Success tests compare the fields with values written out by hand, or with a second
 * population read from another form of the same data.
 */
#include "input/data_reader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "input/data.h"
#include "input/map_reader.h"
#include "input_fixture.h"

using namespace input_test;

namespace {

// A population with the valid map read, ready for a data file.
struct mapped {
    temp_dir dir;
    data pop;
    // Not wrapped in catch_message: if the map cannot be read, the exception leaves the
    // constructor and the test fails there, instead of the failure passing for a message of the
    // data reader.
    mapped() { read_map(dir.write("map.txt", valid_map), pop); }
    // Writes the text before the guarded call, so that only what read_data throws ends up in the
    // result. The tests read once per object; none of them shows what a second reading does to
    // fields already filled.
    thrown read(const std::string& text) {
        const auto file = dir.write("data.txt", text);
        return catch_message([&] { read_data(file, pop); });
    }
};

// The population is dropped on return, so this suits tests that look only at the message.
thrown read_fresh(const std::string& text) {
    mapped m;
    return m.read(text);
}

struct data_case {
    // A bare pointer that does not own its text, so it has to point at something that outlives the
    // table, such as a string literal.
    const char* what;
    std::string text;
    std::string message;
    // In the tables below this is true for messages of fixed wording and false for those that
    // carry a count, a name or a value from the input.
    bool plain;
};

// This helper and the next three alter one block and join it to the untouched others in the order
// header, markers, traits. The search is confined to one block, because a text such as L4 occurs
// in both the marker and the trait block.
std::string header_with(const std::string& from, const std::string& to) {
    return replace_once(valid_header, from, to) + valid_markers + valid_traits;
}
std::string markers_with(const std::string& from, const std::string& to) {
    return valid_header + replace_once(valid_markers, from, to) + valid_traits;
}
// Uses the other layout of the marker block, in which the first record lists the line names and
// each later one holds a marker with its genotypes.
std::string by_marker_with(const std::string& from, const std::string& to) {
    return valid_header + replace_once(valid_markers_by_marker, from, to) + valid_traits;
}
std::string traits_with(const std::string& from, const std::string& to) {
    return valid_header + valid_markers + replace_once(valid_traits, from, to);
}

// Checks whether anything was thrown apart from the text, so that an accepted file can be told
// from a wrong message. The EXPECT macros let the remaining cases run after a failure, and the
// label in c.what tells which one failed.
void expect_cases(const std::vector<data_case>& cases) {
    for (const auto& c : cases) {
        const thrown t = read_fresh(c.text);
        EXPECT_TRUE(t.any) << c.what;
        // The whole text is compared, so a change of wording or punctuation in the reader's
        // messages has to be made in the tables too.
        EXPECT_EQ(t.text, c.message) << c.what;
        EXPECT_EQ(t.plain, c.plain) << c.what;
    }
}

// Every field the data reader fills.
void expect_same_population(const data& a, const data& b) {
    // A failure is reported at a line in this function, which does not tell which input was read;
    // the callers add that with SCOPED_TRACE.
    EXPECT_EQ(a.pop_name, b.pop_name);
    EXPECT_EQ(a.pop_type, b.pop_type);
    EXPECT_EQ(a.mode, b.mode);
    EXPECT_EQ(a.line_num, b.line_num);
    EXPECT_EQ(a.obs_num, b.obs_num);
    EXPECT_EQ(a.total_marker, b.total_marker);
    EXPECT_EQ(a.trait_num, b.trait_num);
    EXPECT_EQ(a.marker_codes, b.marker_codes);
    EXPECT_EQ(a.has_env, b.has_env);
    EXPECT_EQ(a.has_rep, b.has_rep);
    EXPECT_EQ(a.marker_names, b.marker_names);
    EXPECT_EQ(a.line_names, b.line_names);
    EXPECT_EQ(a.geno, b.geno);
    EXPECT_EQ(a.trait_names, b.trait_names);
    EXPECT_EQ(a.env_levels, b.env_levels);
    EXPECT_EQ(a.rep_levels, b.rep_levels);
    EXPECT_EQ(a.obs_env, b.obs_env);
    EXPECT_EQ(a.obs_rep, b.obs_rep);
    EXPECT_EQ(a.obs_names, b.obs_names);
    EXPECT_EQ(a.trait_text, b.trait_text);
    EXPECT_EQ(a.present_obs, b.present_obs);
    EXPECT_EQ(a.missing_obs, b.missing_obs);
    EXPECT_EQ(a.parents, b.parents);
    EXPECT_EQ(a.env_num, b.env_num);
    EXPECT_EQ(a.rep_num, b.rep_num);
    EXPECT_EQ(a.dist, b.dist);
    EXPECT_EQ(a.marker_num, b.marker_num);
}

// Trait block with optional environment and replication columns; one record
// per observation of the valid file.
std::string trait_block(const std::vector<std::string>& env, const std::vector<std::string>& rep) {
    const std::vector<std::string> rows = {"L1xL2 1.5 10", "L2xL3 2.5 .", "l3-l4 3.5 30",
                                           "L4XL1 4.5 40", "L1xL3 5.5 .", "L2xL4 6.5 60"};
    std::string s = "*TraitBegin*\n";
    // The std::string around the first part is needed: both conditionals yield character pointers,
    // which cannot be joined with +.
    s += std::string(env.empty() ? "" : "Env ") + (rep.empty() ? "" : "Rep ") + "Cross T1 T2;\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // An empty vector leaves out both the column and its heading. A vector that is not empty
        // must hold at least six labels, one per row, as the index is not checked; further ones
        // are ignored.
        if (!env.empty()) s += env[i] + " ";
        if (!rep.empty()) s += rep[i] + " ";
        s += rows[i] + ";\n";
    }
    return s + "*TraitEnd*;\n";
}

}  // namespace

// Three kinds of trouble are kept apart for the header: a keyword that is absent, a keyword with
// no value after it, and a value that is out of range or no number. For _Genotypes these are the
// line removed, the keyword left alone, and 0 or 3000000000, which is more than a 32-bit int can
// hold. Text after the line break is not taken for a missing value, and a semicolon does not count
// as one either.
TEST(ReadData, HeaderMessages) {
    // The marker code line takes at most five tokens: X=Y in front of the usual five makes six and
    // is refused, although X is no class name. The total of 13 is well formed and fails only
    // against the map's 12 markers. The keyword _GENOTYPES is found in capitals too, and the
    // population ril is reported as RIL, so that word is capitalised before it is shown.
    expect_cases({
        {"no marker block start", valid_header + replace_once(valid_markers, "*MarkerBegin*\n", "") + valid_traits,
         "Can not find the key word \"*MarkerBegin*\" in data file!", true},
        {"no population word", header_with("_Population IF2RND", "_Population"),
         "No population name found after \"_Population\" in data file!", true},
        {"no mode word", header_with("_Mode EMBRYO", "_Mode ;"), "No mode name found after \"_Mode\" in data file!",
         true},
        {"no genotype count", header_with("_Genotypes 4", "_Genotypes"),
         "No number found after \"_Genotypes\" in data file!", true},
        {"zero genotypes", header_with("_Genotypes 4", "_GENOTYPES 0"), "Invalid genotype number in data file!", true},
        {"genotypes beyond int", header_with("_Genotypes 4", "_Genotypes 3000000000"),
         "Invalid genotype number in data file!", true},
        {"no observation count", header_with("_Observations 6", "_Observations"),
         "No number found after \"_Observations\" in data file!", true},
        {"negative observations", header_with("_Observations 6", "_Observations -2"),
         "Invalid observation number in data file!", true},
        {"no marker total", header_with("_TotalMarker 12", "_TotalMarker"),
         "No number found after \"_TotalMarker\" in data file!", true},
        {"zero marker total", header_with("_TotalMarker 12", "_TotalMarker 0"),
         "Invalid total marker number in data file!", true},
        {"marker total not the map's", header_with("_TotalMarker 12", "_TotalMarker 13"),
         "The total marker number are not the same in the map and data files!", true},
        {"no trait count", header_with("_TraitNumber 2", "_TraitNumber"),
         "No number found after \"_TraitNumber\" in data file!", true},
        {"trait count not a number", header_with("_TraitNumber 2", "_TraitNumber x2"),
         "Invalid trait number in data file!", true},
        {"six codes", header_with("_MarkerCode P1=A", "_MarkerCode X=Y P1=A"),
         "Too many marker codes specified in data file!", true},
        {"one code", header_with("_MarkerCode P1=A P2=B F1=H F1P1=D F1P2=C", "_MarkerCode P1=A"),
         "Too few marker codes specified in data file!", true},
        {"no environment switch", header_with("_Environments no", "_Environments"),
         "No information found after \"_Environments\" in data file!", true},
        {"no replication switch", header_with("_Replications no", "_Replications"),
         "No information found after \"_Replications\" in data file!", true},
        {"population absent", header_with("_Population IF2RND\n", ""),
         "Can not find the key word \"_Population\" in data file!", true},
        {"genotypes absent", header_with("_Genotypes 4\n", ""),
         "Can not find the key word \"_Genotypes\" in data file!", true},
        {"observations absent", header_with("_Observations 6\n", ""),
         "Can not find the key word \"_Observations\" in data file!", true},
        {"marker total absent", header_with("_TotalMarker 12\n", ""),
         "Can not find the key word \"_TotalMarker\" in data file!", true},
        {"trait count absent", header_with("_TraitNumber 2\n", ""),
         "Can not find the key word \"_TraitNumber\" in data file!", true},
        {"codes absent", header_with("_MarkerCode P1=A P2=B F1=H F1P1=D F1P2=C\n", ""),
         "Can not find the key word \"_MarkerCode\" in data file!", true},
        {"environment switch absent", header_with("_Environments no\n", ""),
         "Can not find the key word \"_Environments\" in data file!", true},
        {"replication switch absent", header_with("_Replications no\n", ""),
         "Can not find the key word \"_Replications\" in data file!", true},
        // The first absent keyword in the fixed order is the one reported.
        {"two keywords absent", replace_once(header_with("_Replications no\n", ""), "_Genotypes 4\n", ""),
         "Can not find the key word \"_Genotypes\" in data file!", true},
        {"unsupported population", header_with("_Population IF2RND", "_Population ril"),
         "The population \"RIL\" is not supported, please use \"IF2RND\"!", false},
    });
}

// In this layout the first record lists the marker names and each later one holds a line name with
// 12 genotypes. Shortages are reported with their size: the record of L2 is cut to 10 genotypes,
// so 12 - 10 = 2 are absent. Surpluses are reported without a number. The line written as l3
// appears as L3 in the message.
TEST(ReadData, MarkerBlockMessagesLinePerRecord) {
    // The case without the end marker has no trait block either, so it also shows that the marker
    // block's end is missed before the trait block is looked for. In the last case a check made
    // while each line record is read in would name M4 of L1, as that record comes first; the
    // expected message needs the genotypes of the lines side by side.
    expect_cases({
        {"marker names absent", markers_with(" M11 M12;", ";"), "2 marker name(s) absent in data file!", false},
        {"too many marker names", markers_with("M12;", "M12 M13;"), "Too many marker names specified in data file!",
         true},
        {"too many lines", markers_with("*MarkerEnd*", "L5 A A A A A A A A A A A A;\n*MarkerEnd*"),
         "Too many marker genotype data lines specified in data file!", true},
        {"genotypes absent", markers_with("L2 B B H A A A B B . A A B;", "L2 B B H A A A B B . A;"),
         "2 marker data of the 2th ind. absent in data file!", false},
        {"too many genotypes", markers_with("L3 A H B B D A A B A C B B;", "l3 A H B B D A A B A C B B A;"),
         "Too many marker data of ind. L3 specified in data file!", false},
        {"line records absent", markers_with("L4 . A A A B B H A B A . A;\n", ""),
         "1 line(s) of marker data absent in data file!", false},
        {"no marker block end", valid_header + replace_once(valid_markers, "*MarkerEnd*;\n", ""),
         "Can not find the key word \"*MarkerEnd*\" in data file!", true},
        // Reported marker by marker in map order: M3 of L2 before M4 of L1.
        {"invalid genotype",
         valid_header + replace_once(replace_once(valid_markers, "L1 A A A B", "L1 A A A Z"), "L2 B B H", "L2 B B X") +
             valid_traits,
         "Invalid genotype type of marker \"M3\" from ind. L2 in data file!", false},
    });
}

// The header is the same for both layouts, so the reader has to tell from the marker block itself
// which one it was given.
TEST(ReadData, MarkerBlockMessagesMarkerPerRecord) {
    // Roles are swapped here: names are counted against the 4 lines and records against the 12
    // markers. With only L1 and L2 named, 4 - 2 = 2 are absent; M13 is one record too many. In the
    // record of M6 the position of the bad letter gives the line: Q is the third genotype, hence
    // L3. Both #MK and m2 show that case does not matter for these words.
    expect_cases({
        {"line names absent", by_marker_with("#mk L1 L2 L3 L4;", "#MK L1 L2;"),
         "2 indiviudal name(s) absent in data file!", false},
        {"too many line names", by_marker_with("#mk L1 L2 L3 L4;", "#mk L1 L2 L3 L4 L5;"),
         "Too many individual names specified in data file!", true},
        {"too many marker records", by_marker_with("*MarkerEnd*", "M13 A A A A;\n*MarkerEnd*"),
         "Too many marker data lines specified in data file!", true},
        {"genotypes absent", by_marker_with("M2 A B H A;", "m2 A B H;"),
         "1 marker data point(s) of marker \"M2\" absent in data file!", false},
        {"too many genotypes", by_marker_with("M3 A H B A;", "M3 A H B A B;"),
         "Too many marker data points of marker \"M3\" specified in data file!", false},
        {"marker records absent", by_marker_with("M11 B A B .;\nM12 A B B A;\n", ""),
         "2 line(s) marker data absent in data file!", false},
        {"invalid genotype", by_marker_with("M6 H A A B;", "M6 H A Q B;"),
         "Invalid genotype type of marker \"M6\" from ind. L3 in data file!", false},
    });
}

// The first word of the heading belongs to the cross column whatever it says. With the heading cut
// to T2 alone, that word is used up there and both trait names are absent, not one. Line numbers
// in the messages count records of the block from 1, without the heading.
TEST(ReadData, TraitBlockAndCrossMessages) {
    // A cross label must split into exactly two names at an x or a hyphen: L1xL2-l3 gives three
    // and L1L2 one. The mother is looked up first, so L8XL9, with both names unknown, reports L8.
    // A column that is switched on but holds a single label throughout is refused with advice to
    // switch it off, for environments and replications alike.
    expect_cases({
        {"no trait block start", traits_with("*TraitBegin*", "*Trait_Begin*"),
         "Can not find the key word \"*TraitBegin*\" in data file!", true},
        {"trait names absent", traits_with("Cross T1 T2;", "T2;"), "2 trait name(s) absent in the data file!", false},
        {"too many trait names", traits_with("Cross T1 T2;", "Cross X T1 T2;"),
         "Too many trait names specified in data file!", true},
        {"too many trait lines", traits_with("*TraitEnd*", "L1xL4 1 1;\n*TraitEnd*"),
         "Too many trait data lines specified in data file!", true},
        {"trait data absent", traits_with("L2xL3 2.5 .;", "L2xL3 2.5;"), "1 trait data absent in line 2 in data file!",
         false},
        {"too many trait data", traits_with("l3-l4 3.5 30;", "l3-l4 3.5 30 1;"),
         "Too many trait data specified in line 3 in data file!", false},
        {"trait lines absent", traits_with("L1xL3 5.5 .;\nL2xL4 6.5 60;\n", ""),
         "2 trait data line(s) absent in data file!", false},
        {"no trait block end", traits_with("*TraitEnd*;\n", ""),
         "Can not find the key word \"*TraitEnd*\" in data file!", true},
        {"three-part cross", traits_with("L1xL2 1.5", "L1xL2-l3 1.5"), "L1XL2-L3 is an invalid name of RIX strain!",
         false},
        {"one-part cross", traits_with("L1xL2 1.5", "L1L2 1.5"), "L1L2 is an invalid name of RIX strain!", false},
        {"unknown mother", traits_with("L4XL1 4.5", "L8XL9 4.5"), "No pre-defined strain name L8!", false},
        {"unknown father", traits_with("L4XL1 4.5", "L4XL9 4.5"), "No pre-defined strain name L9!", false},
        {"one environment",
         replace_once(valid_header, "_Environments no", "_Environments yes") + valid_markers +
             trait_block({"E1", "E1", "E1", "E1", "E1", "E1"}, {}),
         "Your data is actually collected from one environment, please set \"_Environments\" to \"no\"!", true},
        {"one replication",
         replace_once(valid_header, "_Replications no", "_Replications Yes") + valid_markers +
             trait_block({}, {"R1", "R1", "R1", "R1", "R1", "R1"}),
         "Your data actually have no replication, please set \"_Replications\" to \"no\"!", true},
    });
}

TEST(ReadData, UnopenableFileIsNamed) {
    // A missing file, and a folder, which opens as a stream but holds no text.
    for (const char* name : {"absent.dat", "folder.dat"}) {
        mapped m;
        std::filesystem::create_directories(m.dir.path("folder.dat"));
        const auto file = m.dir.path(name);
        // Calls read_data directly, because mapped::read would write a data file of its own and
        // use that. The path must come back unshortened in the message.
        const thrown t = catch_message([&] { read_data(file, m.pop); });
        EXPECT_FALSE(t.plain);
        EXPECT_EQ(t.text, "Can not open the data file \"" + file + "\" !");
    }
}

TEST(ReadData, HugeHeaderCountsFailOnTheRecords) {
    // Counts that fit an int but that the records do not confirm are reported
    // as missing records; nothing is sized from them.
    expect_cases({
        {"two billion observations", header_with("_Observations 6", "_Observations 2000000000"),
         "1999999994 trait data line(s) absent in data file!", false},
        {"two billion lines", header_with("_Genotypes 4", "_Genotypes 2000000000"),
         "1999999996 line(s) of marker data absent in data file!", false},
        {"two billion lines by marker",
         replace_once(valid_header, "_Genotypes 4", "_Genotypes 2147483647") + valid_markers_by_marker + valid_traits,
         "2147483643 indiviudal name(s) absent in data file!", false},
        {"two billion traits", header_with("_TraitNumber 2", "_TraitNumber 2000000000"),
         "1999999998 trait name(s) absent in the data file!", false},
    });
}

TEST(ReadData, ValidFileFillsEveryField) {
    mapped m;
    const thrown t = m.read(valid_data);
    ASSERT_FALSE(t.any) << t.text;
    const data& p = m.pop;
    EXPECT_EQ(p.pop_name, "IF2RND");
    EXPECT_EQ(p.pop_type, 5);
    EXPECT_EQ(p.mode, "EMBRYO");
    EXPECT_EQ(p.line_num, 4);
    EXPECT_EQ(p.obs_num, 6);
    EXPECT_EQ(p.total_marker, 12);
    EXPECT_EQ(p.trait_num, 2);
    // The slots stand for P1, P2, F1, F1P1 and F1P2 in that order.
    EXPECT_EQ(p.marker_codes, (std::array<char, 5>{'A', 'B', 'H', 'D', 'C'}));
    EXPECT_EQ(p.line_names, (std::vector<std::string>{"L1", "L2", "L3", "L4"}));
    EXPECT_EQ(p.marker_names, (std::vector<std::vector<std::string>>{
                                  {"M1", "M2", "M3", "M4", "M5"}, {"M6", "M7", "M8"}, {"M9", "M10", "M11", "M12"}}));
    // Indexed by chromosome, then line, with one character per marker. The record of L3, A H B B D
    // A A B A C B B, is cut after 5 and 8 genotypes into AHBBD, AAB and ACBB.
    EXPECT_EQ(p.geno, (std::vector<std::vector<std::string>>{{"AAABB", "BBHAA", "AHBBD", ".AAAB"},
                                                             {"HA.", "ABB", "AAB", "BHA"},
                                                             {"ABBA", ".AAB", "ACBB", "BA.A"}}));
    EXPECT_EQ(p.trait_names, (std::vector<std::string>{"T1", "T2"}));
    EXPECT_EQ(p.obs_names, (std::vector<std::string>{"L1XL2", "L2XL3", "L3-L4", "L4XL1", "L1XL3", "L2XL4"}));
    // The cells are kept as text, missing ones included, so this list has an entry for each of the
    // six observations.
    EXPECT_EQ(p.trait_text[1], (std::vector<std::string>{"10", ".", "30", "40", ".", "60"}));
    // Observation indices from 0, one list per trait. T2 has a dot in the second and fifth record,
    // so 1 and 4 move to the missing list; the two lists together cover all six.
    EXPECT_EQ(p.present_obs, (std::vector<std::vector<int>>{{0, 1, 2, 3, 4, 5}, {0, 2, 3, 5}}));
    EXPECT_EQ(p.missing_obs, (std::vector<std::vector<int>>{{}, {1, 4}}));
    // Indexed by trait, then 0 for the mother and 1 for the father, then the place among the
    // trait's present observations. For T2 the third entry belongs to observation 3, L4XL1: mother
    // 3, father 0. Such a place must not be used as an observation index.
    EXPECT_EQ(p.parents[0][0], (std::vector<int>{0, 1, 2, 3, 0, 1}));
    EXPECT_EQ(p.parents[0][1], (std::vector<int>{1, 2, 3, 0, 2, 3}));
    EXPECT_EQ(p.parents[1][0], (std::vector<int>{0, 2, 3, 1}));
    EXPECT_EQ(p.parents[1][1], (std::vector<int>{1, 3, 0, 3}));
    // Without the columns the counts are 1, not 0, while the label list stays empty. The count
    // therefore does not tell whether there are labels to index.
    EXPECT_EQ(p.env_num, 1);
    EXPECT_EQ(p.rep_num, 1);
    EXPECT_TRUE(p.obs_env.empty());
}

TEST(ReadData, LayoutsRecordFormsAndLineEndsReadTheSame) {
    mapped ref;
    ASSERT_FALSE(ref.read(valid_data).any);

    // Both blocks in one line; every token on its own line; records sharing lines.
    const std::string one_line = replace_all(valid_markers, ";\n", "; ") + replace_all(valid_traits, ";\n", ";");
    // Line breaks, tabs and commas all separate tokens, and only the semicolon ends a record, so a
    // record may run over many lines.
    const std::string spread = replace_all(valid_markers, " ", "\n") + replace_all(valid_traits, " ", " \n\t,");
    // The glued variant has the end markers in other case, one followed by stray text and one with
    // no semicolon. The header variant puts free text before the first keyword and a word after a
    // value; neither may change what is read.
    const std::vector<std::pair<const char*, std::string>> variants = {
        {"marker per record", valid_header + valid_markers_by_marker + valid_traits},
        {"one line per block", valid_header + one_line},
        {"records over many lines", valid_header + spread},
        {"end markers glued to text", valid_header + replace_once(valid_markers, "*MarkerEnd*;", "*markerend* x;") +
                                          replace_once(valid_traits, "*TraitEnd*;", "*traitEND*")},
        {"comments in the header", "# our lines x and y\n" +
                                       replace_once(valid_header, "_Genotypes 4", "_Genotypes 4 lines") +
                                       valid_markers + valid_traits},
    };
    for (const auto& v : variants) {
        mapped m;
        const thrown t = m.read(v.second);
        // ASSERT leaves the whole test, so later variants are not tried; comparing a partly filled
        // population would only add noise. The variant's name is printed here because the trace is
        // set afterwards.
        ASSERT_FALSE(t.any) << v.first << ": " << t.text;
        SCOPED_TRACE(v.first);
        expect_same_population(ref.pop, m.pop);
    }

    // Two-byte line ends in both files.
    temp_dir dir;
    data crlf;
    // The map is written and read by hand, since the constructor of mapped would write it with the
    // line ends it has in the fixture.
    read_map(dir.write("map.txt", replace_all(valid_map, "\n", "\r\n")), crlf);
    const auto t =
        catch_message([&] { read_data(dir.write("data.txt", replace_all(valid_data, "\n", "\r\n")), crlf); });
    ASSERT_FALSE(t.any) << t.text;
    SCOPED_TRACE("two-byte line ends");
    expect_same_population(ref.pop, crlf);
}

TEST(ReadData, MarkerCodes) {
    const std::string five = "_MarkerCode P1=A P2=B F1=H F1P1=D F1P2=C";
    {
        // Order of the tokens does not matter; three codes leave F1P1 and
        // F1P2 without one; a genotype token counts by its first character.
        mapped m;
        // With only three codes, the D at M5 and the C at M10 of L3 would match no class, so they
        // become A and B1. The B1 also tests that only the first character counts.
        std::string markers =
            replace_once(valid_markers, "L3 A H B B D A A B A C B B;", "L3 A H B B A A A B A B1 B B;");
        markers = replace_once(markers, "L1 A A A", "L1 A1 Ax A");
        const thrown t =
            m.read(replace_once(valid_header, five, "_MarkerCode P2=B P1=A F1=H") + markers + valid_traits);
        ASSERT_FALSE(t.any) << t.text;
        // The slots follow the class and not the order of the tokens, so A comes first although
        // P2=B was written first. Classes without a code hold 0.
        EXPECT_EQ(m.pop.marker_codes, (std::array<char, 5>{'A', 'B', 'H', 0, 0}));
        EXPECT_EQ(m.pop.geno[0][0], "AAABB");
        EXPECT_EQ(m.pop.geno[2][2], "ABBB");
    }
    {
        // The letter after the last '='.
        mapped m;
        // Cutting at the first '=' would leave x=A, whose first character is x, and the A
        // genotypes would then have no class.
        ASSERT_FALSE(m.read(header_with(five, "_MarkerCode P1=x=A P2=B F1=H F1P1=D F1P2=C")).any);
        EXPECT_EQ(m.pop.marker_codes[0], 'A');
    }
    // The first genotype that is no code, marker by marker in map order.
    expect_cases({
        {"three codes", header_with(five, "_MarkerCode P2=B P1=A F1=H"),
         "Invalid genotype type of marker \"M5\" from ind. L3 in data file!", false},
        {"class names are capitals", header_with(five, "_MarkerCode p1=A P2=B F1=H F1P1=D F1P2=C"),
         "Invalid genotype type of marker \"M1\" from ind. L1 in data file!", false},
        {"a class without a letter", header_with(five, "_MarkerCode P1=A P2=B F1=H F1P1=D F1P2="),
         "Invalid genotype type of marker \"M10\" from ind. L3 in data file!", false},
    });
}

TEST(ReadData, EnvironmentAndReplicationColumns) {
    // Only the full word yes, in any case, turns the column on; y counts as no.
    const std::vector<std::pair<std::string, bool>> words = {
        {"no", false}, {"yes", true}, {"YES", true}, {"yEs", true}, {"y", false}};
    for (const auto& [word, on] : words) {
        mapped m;
        const std::vector<std::string> env = {"E2", "E1", "E2", "E3", "E1", "E2"};
        // The column is written only where the switch is on, as the two have to agree for the file
        // to be read.
        const thrown t = m.read(replace_once(valid_header, "_Environments no", "_Environments " + word) +
                                valid_markers + trait_block(on ? env : std::vector<std::string>{}, {}));
        ASSERT_FALSE(t.any) << word << ": " << t.text;
        EXPECT_EQ(m.pop.has_env, on) << word;
        EXPECT_EQ(m.pop.env_num, on ? 3 : 1) << word;
        if (on) {
            // Levels are listed by first appearance, not sorted: E2 comes before E1.
            EXPECT_EQ(m.pop.env_levels, (std::vector<std::string>{"E2", "E1", "E3"}));
            EXPECT_EQ(m.pop.obs_env, env);
        }
    }
    mapped both;
    const std::string header = replace_once(replace_once(valid_header, "_Environments no", "_Environments yes"),
                                            "_Replications no", "_Replications yes");
    ASSERT_FALSE(both.read(header + valid_markers +
                           trait_block({"E1", "E1", "E1", "E2", "E2", "E2"}, {"R1", "R2", "R1", "R2", "R1", "R2"}))
                     .any);
    EXPECT_EQ(both.pop.rep_levels, (std::vector<std::string>{"R1", "R2"}));
    EXPECT_EQ(both.pop.rep_num, 2);
    EXPECT_EQ(both.pop.env_num, 2);
    EXPECT_EQ(both.pop.obs_names[2], "L3-L4");
    // Records of a file with the environment column switched off have none.
    EXPECT_EQ(read_fresh(valid_header + valid_markers + trait_block({"E1", "E1", "E1", "E2", "E2", "E2"}, {})).text,
              "Too many trait names specified in data file!");
}

TEST(ReadData, LineNamesMatchCrossLabelsInAnyCase) {
    mapped m;
    // Only an L right after a line break is lowered, which reaches the names at the start of the
    // records; the trait block keeps its own spelling. Both sides match because names and labels
    // are capitalised on reading.
    const std::string lower = replace_all(replace_all(valid_markers, "\nL", "\nl"), "Line", "line");
    ASSERT_FALSE(m.read(valid_header + lower + valid_traits).any);
    EXPECT_EQ(m.pop.line_names, (std::vector<std::string>{"L1", "L2", "L3", "L4"}));
    mapped k;
    const std::string lower_header = replace_once(valid_markers_by_marker, "#mk L1 L2 L3 L4", "#mk l1 l2 l3 l4");
    ASSERT_FALSE(k.read(valid_header + lower_header + valid_traits).any);
    EXPECT_EQ(k.pop.parents, m.pop.parents);
    // Cross 12x34 of lines named 12 and 34: mother 12, father 34.
    mapped d;
    // The replacement runs over markers and traits alike, so names and labels stay in step. The x
    // must split the label even between digits, and 12 has to be looked up as a name, as there are
    // only four lines to index.
    const std::string numbered = replace_all(replace_all(valid_data, "L1", "12"), "L2", "34");
    ASSERT_FALSE(d.read(numbered).any);
    EXPECT_EQ(d.pop.obs_names[0], "12X34");
    EXPECT_EQ(d.pop.line_names[d.pop.parents[0][0][0]], "12");
    EXPECT_EQ(d.pop.line_names[d.pop.parents[0][1][0]], "34");
}

TEST(ReadData, TraitValuesThatAreNotNumbersStopTheReading) {
    // Each kind of text that is neither a number nor ".", in record 4 of T1 or
    // record 3 of T2; the first in trait order, then record order, is named.
    const std::string tail = " in data file is not a number, please write a missing value as \".\"!";
    std::vector<data_case> cases;
    // A bare strtod would accept nan, inf and -Infinity, and would read 12, 4.5 and 1 from the
    // start of 12abc, 4.5.1 and 1e. The reader therefore has to judge the whole cell. The message
    // repeats the cell in the case it was written in, unlike names.
    for (const char* bad : {"NA", "na", "n/a", "-", "12abc", "4.5.1", "nan", "NaN", "inf", "-Infinity", "1e"}) {
        cases.push_back({bad, traits_with("L4XL1 4.5 40", std::string("L4XL1 ") + bad + " 40"),
                         std::string("The value \"") + bad + "\" of trait \"T1\" in line 4" + tail, false});
    }
    cases.push_back({"second trait", traits_with("l3-l4 3.5 30", "l3-l4 3.5 NA"),
                     "The value \"NA\" of trait \"T2\" in line 3" + tail, false});
    // A huge cell is echoed by its start and its size only.
    const std::string huge(1000000, '7');
    // Of the 1000001 bytes the first 80 are shown: the x and 79 sevens.
    cases.push_back({"a cell of 1 MB", traits_with("L4XL1 4.5 40", "L4XL1 x" + huge + " 40"),
                     "The value \"x" + std::string(79, '7') + "... (1000001 bytes)\" of trait \"T1\" in line 4" + tail,
                     false});
    // L4 is a known mother, so the lookup fails on the father. The size given is that of the
    // father's name alone, 1000000 bytes, without the L4X before it.
    cases.push_back({"a strain name of 1 MB", traits_with("L4XL1 4.5 40", "L4X" + huge + " 4.5 40"),
                     "No pre-defined strain name " + std::string(80, '7') + "... (1000000 bytes)!", false});
    // Two bad cells: x for T2 in record 3 and y for T1 in record 5. The y is named although it
    // stands later in the file, because T1 is gone through in full before T2.
    cases.push_back({"trait order first",
                     replace_once(traits_with("l3-l4 3.5 30", "l3-l4 3.5 x"), "L1xL3 5.5 .", "L1xL3 y ."),
                     "The value \"y\" of trait \"T1\" in line 5" + tail, false});
    expect_cases(cases);
}

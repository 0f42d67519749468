// The messages of the map and data readers as the user gets them: the file a
// message is about named on standard error, the reason of a trait header
// with too many words, and names typed with bytes that would cut a message.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/driver/driver_test_support.h"

using namespace driver_test;

namespace {

const std::string seed_program = hv_test::quoted(std::string(HV_BINARY_DIR) + "/harrowvine-seed");
const fs::path split_dir = fs::path(HV_SOURCE_DIR) / "tests" / "driver" / "data" / "split";
const std::string quick_conf = "_map_epistasis 0\n_Permutation_times 100\n_Gibbs_sample_size 1000\n";

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The data file with every trait value of every record set to 7: no trait
// can be mapped.
std::string constant_traits(const std::string& text) {
    std::istringstream in(text);
    std::string out, line;
    bool values = false;
    while (std::getline(in, line)) {
        if (line.rfind("*TraitEnd*", 0) == 0) values = false;
        if (values) line = line.substr(0, line.find(' ')) + " 7 7 7;";
        if (line.rfind("Cross T1 T2 T3;", 0) == 0) values = true;
        out += line + "\n";
    }
    return out;
}

TEST(ReaderMessages, TheFileAMessageIsAboutIsNamedOnStandardError) {
    const std::string data = read_file(split_dir / "data-one-env.txt");
    const std::string map = read_file(split_dir / "map.txt");
    const struct {
        const char* what;
        std::string map, data;
        const char* message;
        const char* err;  // what comes before "harrowvine-seed: MESSAGE"
    } cases[] = {
        {"data", map, replaced(data, "*MarkerBegin*", "*Marker*"),
         "Can not find the key word \"*MarkerBegin*\" in data file!", "harrowvine-seed: in the data file \"d.txt\":\n"},
        {"map", replaced(map, "*MapEnd*", "*End*"), data, "Can not find the key word \"*MapEnd*\"!",
         "harrowvine-seed: in the map file \"m.txt\":\n"},
        {"comma", map, replaced(data, "Cross T1 T2 T3;", "Cross T1 T2 Oil,content;"),
         "Too many trait names specified in data file!",
         "harrowvine-seed: in the data file \"d.txt\": the trait header record has 5 words where 4 are wanted (the "
         "column labels and the trait names); words are split at blanks, commas, tabs and semicolons, so a trait name "
         "cannot hold a comma\n"},
        {"constant", map, constant_traits(data),
         "All values of trait \"T1\" are the same in data file, the trait can not be mapped!",
         "harrowvine-seed: in the data file \"d.txt\":\n"},
    };
    const fs::path dir = scratch_dir();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path work = dir / c.what;
        fs::create_directories(work);
        write_file(work / "m.txt", c.map);
        write_file(work / "d.txt", c.data);
        write_file(work / "harrowvine.conf", quick_conf);
        const run_result r = hv_test::run_program(work, seed_program + " m.txt d.txt r.txt");
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, expected_banner + c.message + "\n");
        EXPECT_EQ(r.err, std::string(c.err) + "harrowvine-seed: " + c.message + "\n");
    }
    // A message that names its file already gets no line of its own.
    const run_result missing = hv_test::run_program(dir / "missing", seed_program + " no-map.txt d.txt r.txt");
    EXPECT_EQ(missing.err, "harrowvine-seed: " + missing_map("no-map.txt"));
}

TEST(ReaderMessages, ANameTypedWithANulByteIsShownWholeAndOpensNoOtherFile) {
    // The first part of the name is a map file: it must not be read in place
    // of the name typed.
    const fs::path work = scratch_dir() / "work";
    hv_test::stage(work, split_dir / "map.txt", split_dir / "data-one-env.txt", quick_conf);
    fs::copy_file(work / "map.txt", work / "map");
    const run_result r = run_program_binary(work, std::string("map\0x.txt\ndata.txt\nr.txt\n\n", 27));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, expected_banner + expected_prompts + "Can not open the map file \"map\\0x.txt\" !\n" +
                         expected_exit_prompt);
    EXPECT_FALSE(fs::exists(work / "r.txt"));
}

}  // namespace

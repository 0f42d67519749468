// A trait that cannot be mapped (every value missing, or one value
// throughout) is left out with a console message; the other traits are
// analysed as if it were not there. Only when no trait is left does the run
// stop, with the message it always gave.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/driver/driver_test_support.h"

using namespace driver_test;

namespace {

const fs::path split_dir = fs::path(HV_SOURCE_DIR) / "tests" / "driver" / "data" / "split";
const std::string settings = "_map_epistasis 1\n_Permutation_times 100\n_Gibbs_sample_size 1000\n";

// The data file with the value of trait `trait` (from 0) of every trait record
// replaced by edit(value); an empty replacement drops the column (and the
// trait from _TraitNumber).
std::string edit_trait(const std::string& text, int trait, const std::function<std::string(const std::string&)>& edit) {
    std::istringstream in(text);
    std::ostringstream out;
    bool in_traits = false;
    bool dropped = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("*TraitEnd*", 0) == 0) in_traits = false;
        if (in_traits) {
            std::istringstream words(line);
            std::vector<std::string> cells;
            for (std::string w; words >> w;) cells.push_back(w);
            std::string& last = cells.back();
            const bool semicolon = !last.empty() && last.back() == ';';
            if (semicolon) last.pop_back();
            std::string& cell = cells[static_cast<std::size_t>(trait) + 1];
            const bool header = cell[0] == 'T';
            const std::string replaced = header ? (edit(cell).empty() ? "" : cell) : edit(cell);
            if (replaced.empty()) {
                cells.erase(cells.begin() + trait + 1);
                dropped = true;
            } else {
                cell = replaced;
            }
            line.clear();
            for (std::size_t i = 0; i < cells.size(); ++i) line += (i ? " " : "") + cells[i];
            if (semicolon) line += ";";
        }
        if (line.rfind("*TraitBegin*", 0) == 0) in_traits = true;
        out << line << '\n';
    }
    std::string result = out.str();
    if (dropped) {
        const std::size_t at = result.find("_TraitNumber 3");
        result.replace(at, 14, "_TraitNumber 2");
    }
    return result;
}

struct run_files {
    int status = -1;
    std::string console;
    std::string result;
    std::string companion;
    std::string record;
};

run_files run_on(const fs::path& work, const std::string& data_text, const std::string& traits = "") {
    fs::create_directories(work);
    fs::copy_file(split_dir / "map.txt", work / "map.txt", fs::copy_options::overwrite_existing);
    write_file(work / "data.txt", data_text);
    write_file(work / "harrowvine.conf", settings);
    const std::string seed = hv_test::quoted(std::string(HV_BINARY_DIR) + "/harrowvine-seed");
    const std::string files = " map.txt data.txt result.txt";
    const run_result r = traits.empty() ? run_program_binary(work, "map.txt\ndata.txt\nresult.txt\n\n")
                                        : hv_test::run_program(work, seed + " --traits " + traits + files);
    run_files f;
    f.status = r.status;
    f.console = r.out;
    f.result = read_file(work / "result.txt");
    f.companion = read_file(work / "result.txt.h2.txt");
    f.record = read_file(work / "result.txt.run.txt");
    return f;
}

const auto same_value = [](const std::string& v) { return v == "." ? v : std::string("7.25"); };
const auto no_value = [](const std::string&) { return std::string("."); };
const auto dropped = [](const std::string&) { return std::string(); };

TEST(LeftOutTrait, OneBadTraitAmongGoodOnesLeavesTheirBlocksAsWithoutIt) {
    const std::string data = read_file(split_dir / "data-one-env.txt");
    const fs::path dir = scratch_dir();
    // The reference: T1 and T3 of the good data file.
    const run_files reference = run_on(dir / "reference", data, "1,3");
    ASSERT_EQ(reference.status, 0) << reference.console;
    const struct {
        const char* name;
        std::function<std::string(const std::string&)> edit;
        const char* message;
        const char* reason;
    } cases[] = {
        {"same", same_value, "Trait \"T2\" is left out: all its values are the same!\n\n",
         "left_out\t2\tT2\tall its values are the same\n"},
        {"missing", no_value, "Trait \"T2\" is left out: no value of it is present!\n\n",
         "left_out\t2\tT2\tno value of it is present\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const run_files bad = run_on(dir / c.name, edit_trait(data, 1, c.edit));
        ASSERT_EQ(bad.status, 0) << bad.console;
        EXPECT_EQ(bad.result, reference.result);
        EXPECT_EQ(bad.companion, reference.companion);
        // The message stands before the analysis, in the style of its messages.
        EXPECT_NE(bad.console.find(expected_prompts + c.message + "Marker interval selection ......\n\n"),
                  std::string::npos)
            << bad.console;
        EXPECT_NE(bad.record.find(c.reason), std::string::npos) << bad.record;
        EXPECT_NE(bad.record.find("trait\t1\tT1\ntrait\t3\tT3\n"), std::string::npos) << bad.record;
    }
}

TEST(LeftOutTrait, ALastBadTraitGivesTheFilesOfTheDataWithoutIt) {
    const std::string data = read_file(split_dir / "data-one-env.txt");
    const fs::path dir = scratch_dir();
    const run_files without = run_on(dir / "without", edit_trait(data, 2, dropped));
    const run_files bad = run_on(dir / "bad", edit_trait(data, 2, same_value));
    ASSERT_EQ(without.status, 0) << without.console;
    ASSERT_EQ(bad.status, 0) << bad.console;
    EXPECT_EQ(bad.result, without.result);
    EXPECT_EQ(bad.companion, without.companion);
    EXPECT_EQ(bad.console, without.console.substr(0, without.console.find("Marker interval selection")) +
                               "Trait \"T3\" is left out: all its values are the same!\n\n" +
                               without.console.substr(without.console.find("Marker interval selection")));
}

TEST(LeftOutTrait, WhenNoTraitIsLeftTheRunStopsAsBefore) {
    const std::string data = read_file(split_dir / "data-one-env.txt");
    const fs::path dir = scratch_dir();
    std::string all_bad = edit_trait(edit_trait(edit_trait(data, 0, no_value), 1, same_value), 2, same_value);
    const run_files r = run_on(dir / "all", all_bad);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.console, expected_banner + expected_prompts + "No value of trait \"T1\" is present in data file!\n" +
                             expected_exit_prompt);
    EXPECT_FALSE(fs::exists(dir / "all" / "result.txt"));
}

TEST(LeftOutTrait, APieceOfTraitsThatAllCannotBeMappedHasNoBlocks) {
    // The data file has traits that can be mapped, so a run of --traits that
    // chooses only a bad one is a piece of a split run: it succeeds with files
    // without blocks, and its record lists the trait as left out.
    const std::string data = read_file(split_dir / "data-one-env.txt");
    const fs::path dir = scratch_dir();
    const run_files chosen = run_on(dir / "chosen", edit_trait(data, 1, same_value), "2");
    EXPECT_EQ(chosen.status, 0) << chosen.console;
    EXPECT_EQ(chosen.console, expected_banner + "Trait \"T2\" is left out: all its values are the same!\n\n");
    EXPECT_EQ(chosen.result, "");
    EXPECT_EQ(chosen.companion, "");
    EXPECT_TRUE(fs::exists(dir / "chosen" / "result.txt.h2.txt"));
    EXPECT_NE(chosen.record.find("left_out\t2\tT2\tall its values are the same\n"), std::string::npos);
    EXPECT_EQ(chosen.record.find("\ntrait\t"), std::string::npos) << chosen.record;
}

}  // namespace

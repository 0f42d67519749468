// Results of a run of some traits (--traits): the blocks of those traits
// alone, under their numbers in the data file. The readers of the result and
// heritability files take any ascending numbers; harrowvine-tables writes the
// tables of such a result with the traits' own numbers and names.
#include <gtest/gtest.h>

#include <sstream>

#include "tools/plot/result_reader.h"
#include "tools/tables/companion_file.h"
#include "tools/tables/tests/tables_test_support.h"

using namespace tables_test;

namespace {

const std::string program = TABLES_PROGRAM;

std::string replace_once(std::string s, const std::string& from, const std::string& to) {
    const std::size_t p = s.find(from);
    EXPECT_NE(p, std::string::npos) << "text not found: " << from;
    if (p != std::string::npos) s.replace(p, from.size(), to);
    return s;
}

// The text of `file` from the line that starts with `head` on.
std::string from_line(const std::string& file, const std::string& head) {
    const std::string text = read_file(file);
    const std::size_t p = text.find("\n" + head);
    EXPECT_NE(p, std::string::npos) << head;
    return text.substr(p + 1);
}

template <typename Parse>
std::string message_for(Parse parse, const std::string& text) {
    std::istringstream in(text);
    try {
        parse(in);
    } catch (const std::string& m) {
        return m;
    }
    return "";
}

std::string result_message(const std::string& text) {
    return message_for([](std::istream& in) { ResultReader::parse_result(in, "r.txt"); }, text);
}

std::string companion_message(const std::string& text) {
    return message_for([](std::istream& in) { CompanionReader::parse(in, "r.txt.h2.txt"); }, text);
}

}  // namespace

// The fixture's two traits, cut and renumbered as runs of --traits 2 and of
// --traits 1,3 write them.
TEST(TraitSubset, ReadersKeepTheNumbersOfTheTraitsAnalysed) {
    const std::string result = read_file(plot_test::fixture("single.txt"));
    const std::string companion = read_file(plot_test::fixture("single.txt.h2.txt"));
    {
        std::istringstream in(from_line(plot_test::fixture("single.txt"), "_trait 2 T2"));
        const result_file r = ResultReader::parse_result(in, "r.txt");
        ASSERT_EQ(r.traits.size(), 1u);
        EXPECT_EQ(r.traits[0].number, 2);
        EXPECT_EQ(r.traits[0].name, "T2");
        EXPECT_TRUE(r.traits[0].scan.present);
    }
    {
        std::istringstream in(replace_once(result, "_trait 2 T2", "_trait 3 T2"));
        const result_file r = ResultReader::parse_result(in, "r.txt");
        ASSERT_EQ(r.traits.size(), 2u);
        EXPECT_EQ(r.traits[0].number, 1);
        EXPECT_EQ(r.traits[1].number, 3);
    }
    {
        std::istringstream in(from_line(plot_test::fixture("single.txt.h2.txt"), "_trait 2 T2"));
        const companion_file c = CompanionReader::parse(in, "r.txt.h2.txt");
        ASSERT_EQ(c.traits.size(), 1u);
        EXPECT_EQ(c.traits[0].number, 2);
        EXPECT_EQ(c.traits[0].name, "T2");
    }
    // Numbers that do not ascend, or trait 0, are still refused.
    EXPECT_NE(result_message(replace_once(result, "_trait 2 T2", "_trait 1 T2"))
                  .find("line 26: trait 1 after trait 1: the traits of a result file are in ascending order"),
              std::string::npos);
    EXPECT_NE(result_message(replace_once(result, "_trait 1 T1", "_trait 0 T1"))
                  .find("line 1: trait 0: trait numbers start at 1"),
              std::string::npos);
    EXPECT_NE(companion_message(replace_once(companion, "_trait 1 T1", "_trait 5 T1"))
                  .find("line 9: trait 2 after trait 5: the traits of a heritability file are in ascending order"),
              std::string::npos);
}

// A data file of two traits with the same values: the runs of --traits T1
// and of --traits T2 analyse the same numbers, so their tables are the same
// but for the trait's number and name.
TEST(TraitSubset, TablesOfALaterTraitAloneAreThoseOfTheFirstRenamed) {
    const std::string dir = scratch("trait_subset");
    std::istringstream data(read_file(source("examples/single/data.txt")));
    std::string two, line;
    bool in_traits = false;
    while (std::getline(data, line)) {
        if (line == "_TraitNumber 1") line = "_TraitNumber 2";
        if (line == "Cross T1;") {
            line = "Cross T1 T2;";
            in_traits = true;
        } else if (line.rfind("*TraitEnd*", 0) == 0) {
            in_traits = false;
        } else if (in_traits && !line.empty() && line.back() == ';') {
            const std::vector<std::string> w = words(line.substr(0, line.size() - 1));
            ASSERT_EQ(w.size(), 2u) << line;
            line = w[0] + " " + w[1] + " " + w[1] + ";";
        }
        two += line + "\n";
    }
    fs::create_directories(dir);
    write_file(dir + "/data.txt", two);
    fs::copy_file(source("examples/single/map.txt"), dir + "/map.txt");
    write_file(dir + "/harrowvine.conf", "_map_epistasis 0\n_permutation_times 100\n_Gibbs_sample_size 1000\n");
    const std::string seed = quoted(std::string(TOP_BINARY_DIR) + "/harrowvine-seed");
    std::map<std::string, std::map<std::string, tsv>> tables;
    for (const std::string trait : {"T1", "T2"}) {
        SCOPED_TRACE(trait);
        const run_result run = run_program(
            dir, seed + " --config harrowvine.conf --traits " + trait + " map.txt data.txt " + trait + ".txt 0<&-");
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        const run_result t =
            run_program(dir, program + " --settings harrowvine.conf map.txt " + trait + ".txt " + trait);
        ASSERT_EQ(t.status, 0) << t.err;
        for (const std::string& f : split(t.out.substr(0, t.out.size() - 1), '\n'))
            tables[trait][fs::path(f).filename().string()] = read_tsv(dir + "/" + f);
    }
    ASSERT_GT(tables["T2"]["qtl_effects.tsv"].rows.size(), 0u);
    ASSERT_EQ(tables["T1"].size(), tables["T2"].size());
    for (auto& [file, second] : tables["T2"]) {
        SCOPED_TRACE(file);
        const tsv& first = tables["T1"][file];
        ASSERT_EQ(second.header, first.header);
        ASSERT_EQ(second.rows.size(), first.rows.size());
        for (std::size_t i = 0; i < second.rows.size(); ++i) {
            std::map<std::string, std::string> renamed = first.rows[i];
            renamed["trait"] = "2";
            renamed["trait_name"] = "T2";
            EXPECT_EQ(second.rows[i], renamed) << "row " << i + 1;
        }
    }
}

// harrowvine-merge on pieces made by hand (short texts with trait lines and
// run records that describe them): a piece changed since its run is found
// by its checksum even at the same size; pieces with and without prediction
// files are refused either way round; the merged files are put in place all
// or none, a prediction file of an earlier merge is removed when the pieces
// have none, and the merged record tells how the files were made.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "driver/run_record.h"
#include "tests/support/program_run.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;

using hv_test::read_file;
using hv_test::write_file;

struct hand_piece {
    std::string name;  // folder of the piece; the result file is FOLDER/r.txt
    int trait;         // the one trait it holds, of two in the data file
    bool prediction;
    int threads;
    double wall_seconds;
    std::string value = "0.1234";  // the number in each of its files
};

std::string block(const std::string& what, int trait, const std::string& value = "0.1234") {
    return "_trait " + std::to_string(trait) + " T" + std::to_string(trait) + "\n" + what + " of trait " +
           std::to_string(trait) + ": " + value + "\n";
}

// Writes the piece's files and its record into `dir`/NAME.
void write_piece(const fs::path& dir, const hand_piece& p) {
    const fs::path folder = dir / p.name;
    fs::create_directories(folder);
    run_record r;
    r.version = "1.0";
    r.started = "2026-12-25T01:30:00Z";
    r.folder = folder.string();
    r.files.push_back({"map", "map.txt", 120, std::string(64, 'a')});
    r.files.push_back({"data", "data.txt", 4567, std::string(64, 'b')});
    r.settings = {{"_SL_QTL", "0.05"}, {"_map_epistasis", "0"}};
    r.data_traits = 2;
    r.traits.push_back({p.trait, "T" + std::to_string(p.trait), ""});
    r.threads = p.threads;
    r.stages = {{"scan", p.wall_seconds}};
    r.wall_seconds = p.wall_seconds;
    auto output = [&](const std::string& role, const std::string& file, const std::string& text) {
        write_file(folder / file, text);
        r.files.push_back({role, file, static_cast<long long>(text.size()), sha256_hex(text)});
    };
    output("result", "r.txt", block("result", p.trait, p.value));
    output("companion", "r.txt.h2.txt", block("heritability", p.trait, p.value));
    if (p.prediction) output("prediction", "r.txt.pred.txt", block("prediction", p.trait, p.value));
    std::ostringstream text;
    write_run_record(text, r);
    write_file(folder / "r.txt.run.txt", text.str());
}

hv_test::program_result merge(const fs::path& dir, const std::string& args) {
    return hv_test::run_program(dir, hv_test::quoted(MERGE_PROGRAM) + " " + args);
}

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// One digit of a file changed: the size is the same, the checksum is not.
TEST(MergePieces, AFileChangedAtTheSameSizeIsRefused) {
    const struct {
        const char* file;
        const char* what;
    } cases[] = {{"r.txt", "result file"}, {"r.txt.h2.txt", "companion file"}, {"r.txt.pred.txt", "prediction file"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path dir = hv_test::scratch_dir(c.file);
        write_piece(dir, {"p1", 1, true, 1, 1.0});
        write_piece(dir, {"p2", 2, true, 1, 1.0});
        const fs::path changed = dir / "p2" / c.file;
        std::string text = read_file(changed);
        text.replace(text.find("0.1234"), 6, "0.1235");
        write_file(changed, text);
        const auto r = merge(dir, "m.txt p1/r.txt p2/r.txt");
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err, std::string("harrowvine-merge: The ") + c.what + " \"p2/" + c.file +
                             "\" is not the one its run record describes (changed since the run?)!\n");
        EXPECT_EQ(names_in(dir), (std::vector<std::string>{"p1", "p2"}));
    }
}

// The record of one piece has no prediction line, the other piece has a
// prediction file: refused whichever comes first.
TEST(MergePieces, PiecesWithAndWithoutPredictionsAreRefusedEitherWay) {
    const fs::path dir = hv_test::scratch_dir();
    write_piece(dir, {"with", 1, true, 1, 1.0});
    write_piece(dir, {"without", 2, false, 1, 1.0});
    for (const std::string order : {"with/r.txt without/r.txt", "without/r.txt with/r.txt"}) {
        SCOPED_TRACE(order);
        const auto r = merge(dir, "m.txt " + order);
        EXPECT_EQ(r.status, 255);
        const std::string first = order.substr(0, order.find(' ')), second = order.substr(order.find(' ') + 1);
        EXPECT_EQ(r.err, "harrowvine-merge: The pieces \"" + first + "\" and \"" + second +
                             "\" differ in their prediction files!\n");
        EXPECT_EQ(names_in(dir), (std::vector<std::string>{"with", "without"}));
    }
}

// A merge of pieces without predictions over an earlier merge with them: the
// old prediction file goes, with a note; harrowvine-tables would read it.
TEST(MergePieces, AnEarlierPredictionFileIsRemovedWhenThePiecesHaveNone) {
    const fs::path dir = hv_test::scratch_dir();
    write_piece(dir, {"a1", 1, true, 1, 1.0});
    write_piece(dir, {"a2", 2, true, 1, 1.0});
    write_piece(dir, {"b1", 1, false, 1, 1.0});
    write_piece(dir, {"b2", 2, false, 1, 1.0});
    auto r = merge(dir, "m.txt a1/r.txt a2/r.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(dir / "m.txt.pred.txt"), block("prediction", 1) + block("prediction", 2));

    r = merge(dir, "m.txt b1/r.txt b2/r.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err,
              "harrowvine-merge: removed \"m.txt.pred.txt\", the prediction file of an earlier run: the pieces have no "
              "predictions\n");
    EXPECT_FALSE(fs::exists(dir / "m.txt.pred.txt"));
    EXPECT_EQ(read_file(dir / "m.txt"), block("result", 1) + block("result", 2));
    EXPECT_EQ(read_file(dir / "m.txt.run.txt").find("\tprediction\t"), std::string::npos);
    // A folder of that name is no file of a run: it stays.
    fs::create_directory(dir / "m.txt.pred.txt");
    r = merge(dir, "m.txt b1/r.txt b2/r.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(fs::is_directory(dir / "m.txt.pred.txt"));
}

// A merged file whose name is taken by a folder: nothing of the earlier
// merge is replaced, and no temporary file is left.
TEST(MergePieces, WhenOneMergedFileCannotBeWrittenNoneIs) {
    for (const char* folder : {"m.txt.h2.txt", "m.txt.pred.txt", "m.txt.run.txt"}) {
        SCOPED_TRACE(folder);
        const fs::path dir = hv_test::scratch_dir(folder);
        write_piece(dir, {"old1", 1, true, 1, 1.0});
        write_piece(dir, {"old2", 2, true, 1, 1.0});
        write_piece(dir, {"new1", 1, true, 1, 1.0, "0.9876"});
        write_piece(dir, {"new2", 2, true, 1, 1.0, "0.9876"});
        ASSERT_EQ(merge(dir, "m.txt old1/r.txt old2/r.txt").status, 0);
        std::map<std::string, std::string> before;
        for (const char* name : {"m.txt", "m.txt.h2.txt", "m.txt.pred.txt", "m.txt.run.txt"})
            if (name != std::string(folder)) before[name] = read_file(dir / name);
        fs::remove(dir / folder);
        fs::create_directory(dir / folder);
        const std::vector<std::string> names = names_in(dir);

        const auto r = merge(dir, "m.txt new1/r.txt new2/r.txt");
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err, std::string("harrowvine-merge: Can not write the file \"") + folder +
                             "\" (the name is taken by a folder); no merged file is written!\n");
        EXPECT_EQ(names_in(dir), names);
        for (const auto& [name, text] : before) EXPECT_EQ(read_file(dir / name), text) << name;
    }
}

// The record folder of an earlier whole run beside the merged files would
// give the tables another run's numbers: a merge removes it with a note, and
// a merge that fails leaves it with the earlier files.
TEST(MergePieces, AnEarlierRecordFolderGoesWithAMergeAndStaysWithAFailedOne) {
    const fs::path dir = hv_test::scratch_dir();
    write_piece(dir, {"p1", 1, true, 1, 1.0});
    write_piece(dir, {"p2", 2, true, 1, 1.0});
    fs::create_directories(dir / "m.txt.record");
    hv_test::write_file((dir / "m.txt.record" / "traits.tsv").string(), "earlier\n");
    // A folder under the companion's name stops the merge before any rename.
    fs::create_directory(dir / "m.txt.h2.txt");
    auto r = merge(dir, "m.txt p1/r.txt p2/r.txt");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(read_file(dir / "m.txt.record" / "traits.tsv"), "earlier\n");
    for (const std::string& name : names_in(dir)) EXPECT_EQ(name.find(".partial."), std::string::npos) << name;

    fs::remove(dir / "m.txt.h2.txt");
    r = merge(dir, "m.txt p1/r.txt p2/r.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err,
              "harrowvine-merge: removed \"m.txt.record\", the record of an earlier run: the records of the pieces "
              "are not merged\n");
    EXPECT_FALSE(fs::exists(dir / "m.txt.record"));
    for (const std::string& name : names_in(dir)) EXPECT_EQ(name.find(".partial."), std::string::npos) << name;
}

// The merged record: the threads the runs used (the most of any piece), a
// stage per piece with the wall time its record gives, and the merge.
TEST(MergePieces, TheMergedRecordTellsHowTheFilesWereMade) {
    const fs::path dir = hv_test::scratch_dir();
    write_piece(dir, {"p1", 1, false, 4, 12.5});
    write_piece(dir, {"p2", 2, false, 8, 7.25});
    ASSERT_EQ(merge(dir, "m.txt p2/r.txt p1/r.txt").status, 0);
    const std::string text = read_file(dir / "m.txt.run.txt");
    EXPECT_NE(text.find("\nthreads\t8\nstage\t7.250\trun of p2/r.txt\nstage\t12.500\trun of p1/r.txt\nstage\t"),
              std::string::npos)
        << text;
    const std::size_t merge_stage = text.find("\tmerge\n");
    ASSERT_NE(merge_stage, std::string::npos) << text;
    const double merge_seconds = std::strtod(text.c_str() + text.rfind('\t', merge_stage - 1) + 1, nullptr);
    const std::size_t wall = text.find("\nwall_seconds\t");
    ASSERT_NE(wall, std::string::npos);
    const double wall_seconds = std::strtod(text.c_str() + wall + 14, nullptr);
    EXPECT_GE(merge_seconds, 0.0);
    EXPECT_NEAR(wall_seconds, 19.75 + merge_seconds, 0.0015);
}

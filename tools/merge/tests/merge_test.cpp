// harrowvine-merge through the built programs: data files split into runs
// over parts of their traits and merged give the whole run's files byte for
// byte; pieces that do not belong together are refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/scratch.h"
#include "tests/support/staging.h"

namespace {

namespace fs = std::filesystem;

using hv_test::read_file;
using hv_test::write_file;

using ran = hv_test::program_result;

// Runs `program args` in `dir`.
ran run(const fs::path& dir, const std::string& program, const std::string& args) {
    // `args` is appended as it stands, so that one string can hold several arguments separated by
    // blanks.
    return hv_test::run_program(dir, hv_test::quoted(program) + " " + args, "", 120);
}

const std::string light = "_Permutation_times 100\n_Gibbs_sample_size 1000\n_show_all_peaks 1\n";

using hv_test::stage;

// One row of the whole-run comparison: the inputs, the settings and how the traits are divided
// among the pieces. Taken together, the groups must cover every trait of the data file, since the
// merge is run without --traits.
struct data_set {
    const char* name;
    fs::path map;
    fs::path data;
    std::string settings;
    // Each entry is one --traits list: a number, a range such as "1-2" or a name such as "T3". The
    // groups need not follow the trait order.
    std::vector<const char*> groups;  // --traits of each piece
};

std::vector<data_set> data_sets() {
    const fs::path examples = fs::path(MERGE_SOURCE_DIR) / "examples";
    const fs::path split = fs::path(MERGE_SOURCE_DIR) / "tests" / "driver" / "data" / "split";
    // An example is run with its own configuration followed by the common lines. Its one group,
    // "1", makes it a merge of a single piece.
    auto example = [&](const char* name) {
        return data_set{name,
                        examples / name / "map.txt",
                        examples / name / "data.txt",
                        read_file(examples / name / "harrowvine.conf") + light,
                        {"1"}};
    };
    return {
        example("single"),
        example("two-environments"),
        example("epistasis"),
        {"three-traits", split / "map.txt", split / "data-one-env.txt", "_map_epistasis 1\n" + light, {"1", "2", "3"}},
        {"three-traits-groups",
         split / "map.txt",
         split / "data-one-env.txt",
         "_map_epistasis 0\n" + light,
         {"T3", "1-2"}},
        {"three-traits-environments",
         split / "map.txt",
         split / "data-two-env.txt",
         "_map_epistasis 1\n" + light,
         {"2", "3", "1"}},
        // T2 cannot be mapped: the whole run leaves it out, its piece has no block.
        {"left-out-trait",
         split / "map.txt",
         split / "data-constant-t2.txt",
         "_map_epistasis 0\n" + light,
         {"1", "2", "3"}},
    };
}

// For each data set, one run over all traits is the reference. The same inputs are then run once
// per group, and the merge of those runs must reproduce the reference.
TEST(Merge, SplitRunsMergedAreTheWholeRunByteForByte) {
    for (const data_set& set : data_sets()) {
        SCOPED_TRACE(set.name);
        const fs::path dir = hv_test::scratch_dir() / set.name;
        // The whole run gets the same map, data and settings as the pieces, so the division of the
        // traits is the only difference between them.
        stage(dir / "whole", set.map, set.data, set.settings);
        ASSERT_EQ(run(dir / "whole", SEED_PROGRAM, "map.txt data.txt result.txt").status, 0);
        // Each piece runs in a folder of its own, as on the nodes of a cluster.
        std::string pieces;
        // Pieces are numbered by their place in `groups`, not by trait: for the groups "2", "3",
        // "1", piece1 holds trait 2. The merge gets them in that order and still has to write
        // trait 1 first.
        for (std::size_t i = 0; i < set.groups.size(); ++i) {
            const fs::path piece = dir / ("piece" + std::to_string(i + 1));
            stage(piece, set.map, set.data, set.settings);
            ASSERT_EQ(
                run(piece, SEED_PROGRAM, std::string("--traits ") + set.groups[i] + " map.txt data.txt r.txt").status,
                0);
            // The paths are relative to `dir`, where the merge program is started.
            pieces += " piece" + std::to_string(i + 1) + "/r.txt";
        }
        const ran merged = run(dir, MERGE_PROGRAM, "merged.txt" + pieces);
        ASSERT_EQ(merged.status, 0) << merged.err;
        EXPECT_EQ(merged.err, "");
        // The empty suffix is the result file itself. The run record is not compared, because a
        // merged record has its own start time and names its pieces.
        for (const char* suffix : {"", ".h2.txt", ".pred.txt"}) {
            SCOPED_TRACE(suffix);
            // Not every run need write each of these files, so the merge must have a file exactly
            // when the whole run has it.
            ASSERT_EQ(fs::exists(dir / "whole" / ("result.txt" + std::string(suffix))),
                      fs::exists(dir / ("merged.txt" + std::string(suffix))));
            EXPECT_EQ(read_file(dir / ("merged.txt" + std::string(suffix))),
                      read_file(dir / "whole" / ("result.txt" + std::string(suffix))));
        }
        // The merged files are a piece themselves.
        const ran again = run(dir, MERGE_PROGRAM, "again.txt merged.txt");
        ASSERT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(read_file(dir / "again.txt"), read_file(dir / "merged.txt"));
    }
}

TEST(Merge, PiecesThatDoNotBelongTogetherAreRefused) {
    const fs::path split = fs::path(MERGE_SOURCE_DIR) / "tests" / "driver" / "data" / "split";
    const fs::path dir = hv_test::scratch_dir();
    const std::string settings = "_map_epistasis 0\n" + light;
    // Runs one piece in a folder of its own name. ASSERT_EQ returns from the enclosing function,
    // here the lambda, which therefore has to return void.
    auto piece = [&](const std::string& name, const std::string& traits, const fs::path& data,
                     const std::string& conf) {
        stage(dir / name, split / "map.txt", data, conf);
        ASSERT_EQ(run(dir / name, SEED_PROGRAM, "--traits " + traits + " map.txt data.txt r.txt").status, 0);
    };
    piece("t1", "1", split / "data-one-env.txt", settings);
    piece("t2", "2", split / "data-one-env.txt", settings);
    piece("t3", "3", split / "data-one-env.txt", settings);
    piece("t23", "2-3", split / "data-one-env.txt", settings);
    // The traits 2-3 complete those of t1, so that the different data file is the only ground for
    // refusing the pair; the next piece does the same for a setting.
    piece("other-data", "2-3", split / "data-two-env.txt", settings);
    piece("other-settings", "2-3", split / "data-one-env.txt", settings + "_SL_QTL 0.01\n");
    piece("changed", "3", split / "data-one-env.txt", settings);
    // One more line end changes both size and hash while the record stays as the run wrote it.
    write_file(dir / "changed" / "r.txt", read_file(dir / "changed" / "r.txt") + "\n");
    piece("failed", "3", split / "data-one-env.txt", settings);
    {
        // A failed run's record, as harrowvine-seed writes it.
        const fs::path record = dir / "failed" / "r.txt.run.txt";
        std::string text = read_file(record);
        // 13 is the length of "exit_status", a tab and "0" (11 + 1 + 1). The output files still
        // match the record, so only the status can cause the refusal.
        text.replace(text.find("exit_status\t0"), 13, "exit_status\t255");
        write_file(record, text);
    }

    // Each message is compared in full, so the wording, the piece names and the order in which
    // faults are found are all fixed by this table.
    const struct {
        const char* args;
        const char* message;
    } cases[] = {
        {"m.txt t1/r.txt t2/r.txt t23/r.txt", "The trait 2 \"T2\" is in both \"t2/r.txt\" and \"t23/r.txt\"!"},
        {"m.txt t1/r.txt t2/r.txt", "The trait 3 is in none of the pieces!"},
        {"--traits 1,3 m.txt t1/r.txt t2/r.txt", "The trait 3 is in none of the pieces!"},
        {"--traits T1,T4 m.txt t1/r.txt t2/r.txt", "The trait \"T4\" of --traits is in none of the pieces!"},
        {"m.txt t1/r.txt other-data/r.txt",
         "The pieces \"t1/r.txt\" and \"other-data/r.txt\" come from different runs: their data file differs!"},
        {"m.txt t1/r.txt other-settings/r.txt",
         "The pieces \"t1/r.txt\" and \"other-settings/r.txt\" come from different runs: their setting _SL_QTL "
         "differs!"},
        {"m.txt t1/r.txt t2/r.txt changed/r.txt",
         "The result file \"changed/r.txt\" is not the one its run record describes (changed since the run?)!"},
        {"m.txt t1/r.txt t2/r.txt failed/r.txt", "The run of \"failed/r.txt\" failed (exit status 255)!"},
        {"m.txt t1/r.txt t2/r.txt t3/missing.txt", "Can not open the run record \"t3/missing.txt.run.txt\"!"},
        {"t1/r.txt t1/r.txt t23/r.txt",
         "The merged file \"t1/r.txt\" is the same file as the piece file \"t1/r.txt\"!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        // The last case names a piece as the output file; its text is kept here to show that the
        // refusal comes before anything is written over it.
        const std::string t1_before = read_file(dir / "t1" / "r.txt");
        const ran r = run(dir, MERGE_PROGRAM, c.args);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err, std::string("harrowvine-merge: ") + c.message + "\n");
        // No refused merge may leave a result behind. This holds for every case because m.txt is
        // first written by the accepted merge after the loop.
        EXPECT_FALSE(fs::exists(dir / "m.txt"));
        EXPECT_EQ(read_file(dir / "t1" / "r.txt"), t1_before);
    }
    // Complete sets are accepted: --traits asks for no more than is there.
    EXPECT_EQ(run(dir, MERGE_PROGRAM, "--traits 1-2 m.txt t1/r.txt t2/r.txt").status, 0);
    // The pieces are given out of trait order, and without --traits all three traits must be
    // there.
    EXPECT_EQ(run(dir, MERGE_PROGRAM, "m2.txt t23/r.txt t1/r.txt").status, 0);

    // Wrong usage gives status 2 and the usage line, unlike the 255 of refused pieces: no
    // arguments at all, a result without a piece, and an unknown option.
    for (const char* args : {"", "m.txt", "--bogus m.txt t1/r.txt"}) {
        SCOPED_TRACE(args);
        const ran r = run(dir, MERGE_PROGRAM, args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("Usage: harrowvine-merge [--traits LIST] RESULT PIECE...\n"), std::string::npos);
    }
}

}  // namespace

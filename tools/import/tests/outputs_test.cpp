// Where the import writes: never over one of its inputs, never one file
// under two names, both files put in place or neither, through temporary
// names that take over no file already there.
#include <gtest/gtest.h>

#include <unistd.h>

#include "tools/import/tests/import_test_support.h"

using namespace import_test;

namespace {

const std::string genotypes = "line,m1,m2\nL1,A,B\nL2,B,A\n";
const std::string map_table = "m1,c1,0\nm2,c1,10\n";
const std::string phenotypes = "mother,father,T\nL1,L2,1\nL2,L1,2\n";

struct inputs {
    fs::path dir = scratch_dir();
    std::string geno = write_file(dir / "genotypes.csv", genotypes);
    std::string map = write_file(dir / "map.csv", map_table);
    std::string pheno = write_file(dir / "phenotypes.csv", phenotypes);
    std::vector<std::string> args(const std::string& out_map, const std::string& out_data) const {
        return {"--genotypes", geno, "--map", map, "--phenotypes", pheno, out_map, out_data};
    }
    // The inputs are as they were written.
    void expect_unchanged() const {
        EXPECT_EQ(read_file(geno), genotypes);
        EXPECT_EQ(read_file(map), map_table);
        EXPECT_EQ(read_file(pheno), phenotypes);
    }
};

}  // namespace

TEST(ImportOutputs, AnOutputThatIsAnInputOrTheOtherOutputIsRefused) {
    struct name_case {
        const char* what;
        std::string out_map, out_data;  // relative to the folder
        std::string message;            // with DIR for the folder
    };
    const std::vector<name_case> cases = {
        {"the map table as the map file", "map.csv", "out.dat",
         "DIR/map.csv: the output file is the input DIR/map.csv (--map); it would be overwritten"},
        {"the phenotype table under another spelling", "out.map", "sub/../phenotypes.csv",
         "DIR/sub/../phenotypes.csv: the output file is the input DIR/phenotypes.csv (--phenotypes); it would be "
         "overwritten"},
        {"a second link to the genotype table", "hard-link.csv", "out.dat",
         "DIR/hard-link.csv: the output file is the input DIR/genotypes.csv (--genotypes); it would be overwritten"},
        {"a symbolic link to the map table", "out.map", "soft-link.csv",
         "DIR/soft-link.csv: the output file is the input DIR/map.csv (--map); it would be overwritten"},
        {"one new file under two spellings", "out.txt", "./out.txt",
         "the map file DIR/out.txt and the data file DIR/./out.txt are the same file; give two names"},
        {"one new file through a folder and back", "sub/../out.txt", "out.txt",
         "the map file DIR/sub/../out.txt and the data file DIR/out.txt are the same file; give two names"},
    };
    for (const name_case& c : cases) {
        SCOPED_TRACE(c.what);
        const inputs in;
        fs::create_directory(in.dir / "sub");
        ASSERT_EQ(link(in.geno.c_str(), (in.dir / "hard-link.csv").c_str()), 0);
        fs::create_symlink(in.dir / "map.csv", in.dir / "soft-link.csv");
        const std::string d = in.dir.string();
        const import_run r = run_import(in.args(d + "/" + c.out_map, d + "/" + c.out_data));
        std::string message = c.message;
        for (std::size_t at; (at = message.find("DIR")) != std::string::npos;) message.replace(at, 3, d);
        EXPECT_EQ(r.error, message);
        in.expect_unchanged();
        EXPECT_EQ(files_in(in.dir), (std::vector<std::string>{"genotypes.csv", "hard-link.csv", "map.csv",
                                                              "phenotypes.csv", "soft-link.csv", "sub"}));
    }
}

// The data file's name is taken by a folder: the import fails after both
// files were written and read back, and leaves every file as it was (the
// map file of an earlier import, a file the user named like a temporary
// one) and no temporary file.
TEST(ImportOutputs, WhenOneFileCannotBePutInPlaceNoneIs) {
    const inputs in;
    const fs::path out_map = in.dir / "out.map", out_data = in.dir / "out.dat";
    write_file(out_map, "earlier map\n");
    write_file(in.dir / "out.map.part", "the user's own file\n");
    write_file(in.dir / "out.dat.part", "another of the user's files\n");
    fs::create_directory(out_data);
    write_file(out_data / "kept.txt", "in the folder\n");
    const std::vector<std::string> before = files_in(in.dir);

    const import_run r = run_import(in.args(out_map.string(), out_data.string()));
    EXPECT_EQ(r.error, out_data.string() + ": the name is taken by a folder");
    EXPECT_EQ(files_in(in.dir), before);
    EXPECT_EQ(read_file(out_map), "earlier map\n");
    EXPECT_EQ(read_file(out_data / "kept.txt"), "in the folder\n");
    in.expect_unchanged();

    // With the folder gone the import writes both files, and takes over no
    // file of the user's.
    fs::remove_all(out_data);
    ASSERT_EQ(run_import(in.args(out_map.string(), out_data.string())).error, "");
    EXPECT_EQ(read_file(out_map).rfind("# Genetic map written by harrowvine-import\n", 0), 0u);
    EXPECT_EQ(read_file(out_data).rfind("# Immortalized-F2 seed data written by harrowvine-import\n", 0), 0u);
    EXPECT_EQ(read_file(in.dir / "out.map.part"), "the user's own file\n");
    EXPECT_EQ(read_file(in.dir / "out.dat.part"), "another of the user's files\n");
    EXPECT_EQ(files_in(in.dir), (std::vector<std::string>{"genotypes.csv", "map.csv", "out.dat", "out.dat.part",
                                                          "out.map", "out.map.part", "phenotypes.csv"}));
}

// A folder that is not there: nothing is written, and the message names the
// file.
TEST(ImportOutputs, AFileThatCannotBeCreatedNamesItself) {
    const inputs in;
    const std::string out_data = (in.dir / "absent" / "out.dat").string();
    const import_run r = run_import(in.args((in.dir / "out.map").string(), out_data));
    EXPECT_EQ(r.error, out_data + ": the file can not be created: No such file or directory");
    EXPECT_EQ(files_in(in.dir), (std::vector<std::string>{"genotypes.csv", "map.csv", "phenotypes.csv"}));
}

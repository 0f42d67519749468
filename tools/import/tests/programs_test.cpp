// The built programs end to end: the spreadsheet and VCF forms of
// examples/single import to files on which harrowvine-seed writes the
// console text, result file and companion file of the committed example
// byte for byte (the golden files of the driver tests); a bad table ends the
// import with status 255, a message naming file, row and column, and no file.
#include <gtest/gtest.h>

#include "tests/support/program_run.h"
#include "tools/import/tests/import_test_support.h"

using namespace import_test;

namespace {

const std::string examples = std::string(HV_SOURCE_DIR) + "/examples/";

using hv_test::run_program;
using program_run = hv_test::program_result;

// harrowvine-seed on map.txt and data.txt of `dir` with the single example's
// settings, against the golden files of that example.
void expect_single_example_results(const fs::path& dir) {
    fs::copy_file(examples + "single/harrowvine.conf", dir / "harrowvine.conf", fs::copy_options::overwrite_existing);
    const program_run seed = run_program(dir, hv_test::quoted(SEED_PROGRAM), "map.txt\ndata.txt\nresult.txt\n\n");
    ASSERT_EQ(seed.status, 0) << seed.out;
    const std::string golden = std::string(HV_SOURCE_DIR) + "/tests/driver/golden/single-default/";
    EXPECT_EQ(seed.out, read_file(golden + "console.txt"));
    EXPECT_EQ(read_file(dir / "result.txt"), read_file(golden + "result.txt"));
    EXPECT_EQ(read_file(dir / "result.txt.h2.txt"), read_file(golden + "result.txt.h2.txt"));
}

const std::string import_program = std::string("'") + IMPORT_PROGRAM + "'";

}  // namespace

TEST(ImportPrograms, SpreadsheetFormOfTheSingleExampleGivesItsResults) {
    const fs::path dir = scratch_dir();
    const std::string tables = examples + "single-tables/";
    const program_run r =
        run_program(dir, import_program + " --genotypes '" + tables + "genotypes.csv' --map '" + tables +
                             "map.csv' --phenotypes '" + tables + "phenotypes.csv' map.txt data.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("harrowvine-import: 5 chromosomes, 55 markers kept and 0 dropped, 200 lines, 400 "
                         "observations of 400 crosses, 1 trait\n  trait T1: 1.0 % missing (4 of 400)\n"),
              std::string::npos)
        << r.err;
    expect_single_example_results(dir);
}

TEST(ImportPrograms, VcfFormOfTheSingleExampleGivesItsResults) {
    // The five sites of calls.vcf that are no markers are dropped, each by
    // its rule; extra1 is a good SNP the map table does not have.
    const fs::path dir = scratch_dir();
    const std::string vcf = examples + "single-vcf/calls.vcf";
    const std::string tables = examples + "single-tables/";
    const program_run r = run_program(dir, import_program + " --vcf '" + vcf + "' --parents P1,P2 --map '" + tables +
                                               "map.csv' --phenotypes '" + tables + "phenotypes.csv' map.txt data.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(vcf + ": 61 sites, 56 kept as markers; indels and other sites that are not SNPs: 1; sites "
                               "without an alternative allele: 0; multi-allelic SNPs: 1; a parent's call missing: 1; "
                               "a parent heterozygous: 1; both parents homozygous for the same allele: 1\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(vcf + ": not in the map table " + tables + "map.csv: 1 marker, left out: extra1\n"),
              std::string::npos)
        << r.err;
    expect_single_example_results(dir);
}

TEST(ImportPrograms, BadTableEndsWithStatus255AndNoFile) {
    const fs::path dir = scratch_dir();
    write_file(dir / "g.csv", "line,m1,m2\nL1,A,B\nL2,B,Z\n");
    write_file(dir / "m.csv", "m1,c1,0\nm2,c1,10\n");
    write_file(dir / "p.csv", "mother,father,T\nL1,L2,1\nL2,L1,2\n");
    const program_run r =
        run_program(dir, import_program + " --genotypes g.csv --map m.csv --phenotypes p.csv out.map out.dat");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err,
              "harrowvine-import: g.csv, row 3, column 3 (m2): the genotype \"Z\" is none of the codes (P1 A, "
              "P2 B, F1 H, F1P1 D, F1P2 C, missing - . NA or empty; see --codes)\n");
    EXPECT_FALSE(fs::exists(dir / "out.map"));
    EXPECT_FALSE(fs::exists(dir / "out.dat"));

    const program_run help = run_program(dir, import_program + " --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: harrowvine-import [OPTIONS]", 0), 0u) << help.out;
}

// The command line of the report: the map table named as the map file. The
// program refuses it before reading anything, and the table is as it was.
TEST(ImportPrograms, AnInputNamedAsAnOutputEndsWithStatus255) {
    const fs::path dir = scratch_dir();
    write_file(dir / "g.csv", "line,m1,m2\nL1,A,B\nL2,B,A\n");
    write_file(dir / "m.csv", "m1,c1,0\nm2,c1,10\n");
    write_file(dir / "p.csv", "mother,father,T\nL1,L2,1\nL2,L1,2\n");
    const program_run r =
        run_program(dir, import_program + " --genotypes g.csv --map m.csv --phenotypes p.csv m.csv d.txt");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "harrowvine-import: m.csv: the output file is the input m.csv (--map); it would be overwritten\n");
    EXPECT_EQ(read_file(dir / "m.csv"), "m1,c1,0\nm2,c1,10\n");
    EXPECT_EQ(files_in(dir), (std::vector<std::string>{"g.csv", "m.csv", "p.csv"}));
}

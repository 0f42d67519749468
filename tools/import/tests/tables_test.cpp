// Import from a genotype table, a map table and a phenotype table: the files
// written are checked against texts worked out by hand from the small
// tables below, and every fault is named by file, row and column.
#include <gtest/gtest.h>

#include "tools/import/tests/import_test_support.h"

using namespace import_test;

namespace {

// Codes of every kind, the missing ones written four ways (m6 is not in the
// map table).
const std::string genotypes =
    "line,m1,m2,m3,m4,m5,m6\n"
    "L1,A,B,H,-,A,D\n"
    "L2,B,B,A,NA,.,C\n"
    "L3,H,A,,B,B,A\n";

// Out of order, chromosome II first; m9 is not in the genotype table.
const std::string map_table =
    "marker,chromosome,position\n"
    "m3,II,40\n"
    "m1,I,12.5\n"
    "m9,I,50\n"
    "m2,I,0\n"
    "m4,II,5\n"
    "m5,I,30\n";

// The header is in mixed case and the second mother is written l2, yet the default column names
// and the line L2 must both be found: names match without regard to case, and the data file shows
// the spelling of the genotype table, L2xL3. Values keep their text, so 3e1 is not rewritten as
// 30.
const std::string phenotypes =
    "Mother,FATHER,Environment,yield,oil\n"
    "L1,L2,E1,1.5,NA\n"
    "l2,L3,E2,2,4\n"
    "L3,L1,E1,-0.25,3e1\n";

// Chromosome II: m4 at 5, m3 at 40; chromosome I: m2 at 0, m1 at 12.5, m5 at 30.
const std::string expected_map =
    "# Genetic map written by harrowvine-import\n"
    "_Chromosomes 2\n"
    "_MarkerNumbers 2 3\n"
    "_DistanceUnit cM\n"
    "_MapFunction K\n"
    "*MapBegin*\n"
    "Marker II I\n"
    "1 5 0\n"
    "2 35 12.5\n"
    "3 17.5\n"
    "*MapEnd*\n";

// Marker columns follow the map, not the genotype table: chromosome II comes first because the map
// table names it first, and within a chromosome markers go by position. For L1 the cells A,B,H,-,A
// of m1 to m5 thus become ". H B A A" under m4 m3 m2 m1 m5. Each of the four missing spellings
// comes out as a dot.
const std::string expected_data =
    "# Immortalized-F2 seed data written by harrowvine-import\n"
    "_Population IF2RND\n"
    "_Mode EMBRYO\n"
    "_Genotypes 3\n"
    "_Observations 3\n"
    "_TotalMarker 5\n"
    "_TraitNumber 2\n"
    "_MarkerCode P1=A P2=B F1=H F1P1=D F1P2=C\n"
    "_Environments yes\n"
    "_Replications no\n"
    "\n"
    "*MarkerBegin*\n"
    "Line m4 m3 m2 m1 m5;\n"
    "L1 . H B A A;\n"
    "L2 . A B B .;\n"
    "L3 B . A H B;\n"
    "*MarkerEnd*;\n"
    "\n"
    "*TraitBegin*\n"
    "Environment Cross yield oil;\n"
    "E1 L1xL2 1.5 .;\n"
    "E2 L2xL3 2 4;\n"
    "E1 L3xL1 -0.25 3e1;\n"
    "*TraitEnd*;\n";

struct lab_files {
    // Must stay the first member: members are initialised in the order they are declared, and the
    // three paths below are made by writing files into this directory.
    fs::path dir = scratch_dir();
    std::string geno, map, pheno;
    // Each table has a default, so a test can swap one and leave the other two correct; a fault
    // reported then comes from the table that was changed.
    lab_files(const std::string& g = genotypes, const std::string& m = map_table, const std::string& p = phenotypes)
        : geno(write_file(dir / "genotypes.csv", g)),
          map(write_file(dir / "map.csv", m)),
          pheno(write_file(dir / "phenotypes.csv", p)) {}
    // Builds a complete command line. The options in extra go before the two output paths, which
    // are positional: the map file first, the data file second.
    std::vector<std::string> args(const std::vector<std::string>& extra = {}) const {
        std::vector<std::string> a = {"--genotypes", geno, "--map", map, "--phenotypes", pheno};
        a.insert(a.end(), extra.begin(), extra.end());
        a.push_back((dir / "out.map").string());
        a.push_back((dir / "out.dat").string());
        return a;
    }
};

}  // namespace

TEST(ImportTables, WritesTheFilesWorkedOutByHand) {
    const lab_files f;
    const import_run r = run_import(f.args());
    // Stops the test here if the import failed, since the checks below read files that are written
    // only when it succeeds.
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(read_file(f.dir / "out.map"), expected_map);
    EXPECT_EQ(read_file(f.dir / "out.dat"), expected_data);
    // Left out both ways, by name; then the summary.
    EXPECT_NE(r.log.find(f.geno + ": not in the map table " + f.map + ": 1 marker, left out: m6\n"), std::string::npos)
        << r.log;
    EXPECT_NE(r.log.find(f.map + ": not in " + f.geno + ": 1 marker, left out: m9\n"), std::string::npos) << r.log;
    // Each table has six markers and five are shared, so the summary says 1 dropped although m6
    // and m9 are both named as left out. The missing share is counted per trait over the
    // observations: one NA in three oil values is 33.3 %.
    EXPECT_NE(r.log.find("harrowvine-import: 2 chromosomes, 5 markers kept and 1 dropped, 3 lines, 3 observations of "
                         "3 crosses, 2 traits, 2 environments\n"
                         "  trait yield: 0.0 % missing (0 of 3)\n"
                         "  trait oil: 33.3 % missing (1 of 3)\n"),
              std::string::npos)
        << r.log;
    // The whole directory is compared, so a temporary file left behind by the import would fail
    // the test too.
    EXPECT_EQ(files_in(f.dir),
              (std::vector<std::string>{"genotypes.csv", "map.csv", "out.dat", "out.map", "phenotypes.csv"}));
}

TEST(ImportTables, OptionsChangeWhatTheyName) {
    // Tab-separated tables, two-letter codes, other column names, a single
    // replication label (its column is left out), endosperm and Haldane.
    auto tabs = [](std::string s) {
        // The string was passed by value, so the commas are changed in a copy.
        for (char& c : s) {
            if (c == ',') c = '\t';
        }
        return s;
    };
    // The map stays comma-separated while the other two tables use tabs, so the separator has to
    // be found for each file by itself. The map also has no header row: its first row is already
    // the marker m1 and must not be skipped.
    const lab_files f(tabs("line,m1,m2,m3\nL1,AA,BB,00\nL2,BB,AB,AA\nL3,AB,AA,BB\n"),
                      "m1,c1,0\nm2,c1,20\nm3,c1,25.25\n", tabs("dam,sire,block,T\nL1,L2,R1,1\nL2,L3,R1,2\n"));
    // Option values are matched without regard to case: DAM finds the column dam, and endosperm
    // and hw are written as ENDOSPERM and HW.
    const import_run r =
        run_import(f.args({"--codes", "P1=AA,P2=BB,F1=AB,missing=00", "--mother", "DAM", "--father", "sire",
                           "--replication", "block", "--mode", "endosperm", "--map-function", "hw"}));
    ASSERT_EQ(r.error, "");
    const std::string map = read_file(f.dir / "out.map");
    // The last distance is 25.25 - 20 = 5.25. The row "1 0" shows that m1, in the first row of the
    // map table, was read as a marker.
    EXPECT_NE(map.find("_MapFunction HW\n*MapBegin*\nMarker c1\n1 0\n2 20\n3 5.25\n*MapEnd*\n"), std::string::npos)
        << map;
    const std::string data = read_file(f.dir / "out.dat");
    EXPECT_NE(data.find("_Mode ENDOSPERM\n"), std::string::npos);
    // Stays "no" even though --replication was given, because a column with the single label R1
    // tells no observations apart.
    EXPECT_NE(data.find("_Replications no\n"), std::string::npos);
    // The codes are translated to the file's own letters: AA to A, BB to B, AB to H and 00 to a
    // dot.
    EXPECT_NE(data.find("L1 A B .;\nL2 B H A;\nL3 H A B;\n"), std::string::npos) << data;
    EXPECT_NE(data.find("Cross T;\nL1xL2 1;\nL2xL3 2;\n"), std::string::npos) << data;
    EXPECT_NE(r.log.find(f.pheno + ": every observation has the replication \"R1\"; the column is left out\n"),
              std::string::npos)
        << r.log;

    // A class given in --codes gives up its default code.
    const lab_files g("line,m1,m2\nL1,A,BB\nL2,BB,AA\n", "m1,c1,0\nm2,c1,20\n", "mother,father,T\nL1,L2,1\nL2,L1,2\n");
    // With P1=AA the letter A no longer stands for P1, so the first genotype of L1 is refused.
    // Classes not named in the option keep their defaults, as the H, D and C in the message show.
    EXPECT_EQ(run_import(g.args({"--codes", "P1=AA,P2=BB"})).error,
              g.geno +
                  ", row 2, column 2 (m1): the genotype \"A\" is none of the codes (P1 AA, P2 BB, F1 H, F1P1 D, "
                  "F1P2 C, missing - . NA or empty; see --codes)");
}

TEST(ImportTables, MarkersAtOnePositionAreNamed) {
    // m3 and m4 sit where m2 does: distances of 0, which the program reads as 0.1 cM.
    const lab_files f("line,m1,m2,m3,m4\nL1,A,B,A,B\nL2,B,A,B,A\n", "m1,c1,0\nm2,c1,10\nm3,c1,10\nm4,c1,10.0000001\n",
                      "mother,father,T\nL1,L2,1\nL2,L1,2\n");
    const import_run r = run_import(f.args());
    ASSERT_EQ(r.error, "");
    // m4 lies 0.0000001 cM beyond m3, and that distance is written as 0 just like the exact tie of
    // m2 and m3.
    EXPECT_NE(read_file(f.dir / "out.map").find("\n1 0\n2 10\n3 0\n4 0\n*MapEnd*\n"), std::string::npos);
    // This is a note in the log and not an error. It names the later markers of the group, m3 and
    // m4, and not m2, whose own distance is 10.
    EXPECT_NE(r.log.find("2 markers lie at the position of the marker before it; harrowvine-seed reads such a "
                         "distance of 0 as 0.1 cM: m3, m4\n"),
              std::string::npos)
        << r.log;
}

TEST(ImportTables, EveryFaultNamesTheFileRowAndColumn) {
    struct fault_case {
        const char* what;
        std::string geno, map, pheno;
        std::vector<std::string> extra;
        // A function and not a string, because the messages hold file paths that are known only
        // once the lab_files of the case exists. A lambda used here must capture nothing, or it
        // will not convert to this pointer type.
        std::string (*message)(const lab_files&);
    };
    const std::vector<fault_case> cases = {
        {"unknown code",
         replace(genotypes, "L2,B,B,A", "L2,B,B,Q"),
         map_table,
         phenotypes,
         {},
         [](const lab_files& f) {
             return f.geno +
                    ", row 3, column 4 (m3): the genotype \"Q\" is none of the codes (P1 A, P2 B, F1 H, "
                    "F1P1 D, F1P2 C, missing - . NA or empty; see --codes)";
         }},
        {"line named twice",
         genotypes + "l1,A,A,A,A,A,A\n",
         map_table,
         phenotypes,
         {},
         [](const lab_files& f) {
             // The added line is spelled l1 and clashes with L1 in row 2, so a repeated name is
             // found even when its case differs.
             return f.geno +
                    ", row 5, column 1 (line): the line \"l1\" is named again (first in row 2; names are "
                    "compared without regard to letter case)";
         }},
        {"line name with an x",
         replace(genotypes, "L3,", "Lx3,"),
         map_table,
         phenotypes,
         {},
         [](const lab_files& f) {
             return f.geno +
                    ", row 4, column 1 (line): the line name \"Lx3\" holds x, X or -, which part the mother "
                    "from the father in a cross label";
         }},
        {"marker named twice",
         replace(genotypes, "m3,", "m2,"),
         map_table,
         phenotypes,
         {},
         [](const lab_files& f) {
             return f.geno + ", row 1, column 4 (m2): the marker \"m2\" is named again (first in column 3)";
         }},
        {"position not a number",
         genotypes,
         replace(map_table, "m1,I,12.5", "m1,I,12.5cM"),
         phenotypes,
         {},
         [](const lab_files& f) {
             // The whole cell must be a number; a valid start such as 12.5 followed by a unit is
             // not enough.
             return f.map + ", row 3, column 3 (position): the position \"12.5cM\" is not a number";
         }},
        {"negative position",
         genotypes,
         replace(map_table, "m1,I,12.5", "m1,I,-1"),
         phenotypes,
         {},
         [](const lab_files& f) {
             return f.map + ", row 3, column 3 (position): the position \"-1\" is not between 0 and 1e9 cM";
         }},
        {"chromosome name with a blank",
         genotypes,
         replace(map_table, "m4,II", "m4,chr II"),
         phenotypes,
         {},
         [](const lab_files& f) {
             return f.map +
                    ", row 6, column 2 (chromosome): the name \"chr II\" holds a blank, a comma, a semicolon "
                    "or a character outside printable ASCII";
         }},
        {"distance beyond 200 cM",
         genotypes,
         replace(map_table, "m5,I,30", "m5,I,213"),
         phenotypes,
         {},
         [](const lab_files& f) {
             // 213 - 12.5 = 200.5, just over the limit. m9 at 50 lies between the two in the map
             // table, but it is not in the genotype table and so must not count as the neighbour;
             // if it did, the distance would be 163 and pass.
             return f.map +
                    ", row 7, column 3 (position): the marker m5 lies 200.5 cM from the marker before it on "
                    "chromosome I, m1; a map file takes distances up to 200 cM";
         }},
        {"trait value not a number",
         genotypes,
         map_table,
         replace(phenotypes, "l2,L3,E2,2,", "l2,L3,E2,n/a,"),
         {},
         [](const lab_files& f) {
             return f.pheno +
                    ", row 3, column 4 (yield): the value \"n/a\" is not a number (a missing value is NA, . "
                    "or empty)";
         }},
        {"mother not genotyped",
         genotypes,
         map_table,
         replace(phenotypes, "L3,L1,E1", "L9,L1,E1"),
         {},
         [](const lab_files& f) {
             return f.pheno + ", row 4, column 1 (Mother): the line \"L9\" is not in " + f.geno;
         }},
        {"no father column",
         genotypes,
         map_table,
         replace(phenotypes, "FATHER", "pollen"),
         {},
         [](const lab_files& f) {
             // There is no column number to give, so the message names the column that was looked
             // for.
             return f.pheno + ", row 1, column \"father\": the header row has no such column (choose it with --father)";
         }},
        {"environment column named but absent",
         genotypes,
         map_table,
         phenotypes,
         {"--environment", "site"},
         [](const lab_files& f) {
             // Tables without an environment column are accepted by default, as in
             // OptionsChangeWhatTheyName; once the column is named by option, its absence is a
             // fault.
             return f.pheno +
                    ", row 1, column \"site\": the header row has no such column (choose it with --environment)";
         }},
        {"environment label missing",
         genotypes,
         map_table,
         replace(phenotypes, "l2,L3,E2", "l2,L3,"),
         {},
         [](const lab_files& f) { return f.pheno + ", row 3, column 3 (Environment): the name is empty"; }},
        {"a NUL byte in a code",
         replace(genotypes, "L2,B,B,A", std::string("L2,B,B,A\0B", 10)),
         map_table,
         phenotypes,
         {},
         [](const lab_files& f) {
             // The length 10 given to the string constructor keeps the text after the NUL, which
             // would otherwise end it at "L2,B,B,A". The message must show the byte as the four
             // characters \x00.
             return f.geno +
                    ", row 3, column 4 (m3): the genotype \"A\\x00B\" is none of the codes (P1 A, P2 B, F1 H, "
                    "F1P1 D, F1P2 C, missing - . NA or empty; see --codes)";
         }},
        {"a trait value of a megabyte",
         genotypes,
         map_table,
         replace(phenotypes, "l2,L3,E2,2,", "l2,L3,E2,2" + std::string(1 << 20, '5') + "x,"),
         {},
         [](const lab_files& f) {
             // The value has 1 + 1048576 + 1 = 1048578 bytes: the 2, the fives and the x. The
             // message quotes its first 40 characters, the 2 and 39 fives, and then gives the full
             // size.
             return f.pheno + ", row 3, column 4 (yield): the value \"2" + std::string(39, '5') +
                    "...(1048578 bytes)\" is not a number (a missing value is NA, . or empty)";
         }},
        {"a line end in a quoted line name",
         genotypes,
         map_table,
         replace(phenotypes, "L3,L1,E1", "\"L3\nL4\",L1,E1"),
         {},
         [](const lab_files& f) {
             // Quotes let a cell run over a line end, so both halves arrive as one name in column
             // 1. The line end is shown as \x0A, which keeps the message on one line.
             return f.pheno +
                    ", row 4, column 1 (Mother): the name \"L3\\x0AL4\" holds a blank, a comma, a "
                    "semicolon or a character outside printable ASCII";
         }},
        {"a chromosome of one marker is all that is left",
         "line,m1,m4\nL1,A,B\nL2,B,A\nL3,A,A\n",
         map_table,
         phenotypes,
         {},
         [](const lab_files&) { return std::string("no chromosome with two markers or more is left to write"); }},
    };
    for (const auto& c : cases) {
        // New files are made for each case, so that the directory listing below speaks for this
        // case alone.
        const lab_files f(c.geno, c.map, c.pheno);
        const import_run r = run_import(f.args(c.extra));
        EXPECT_EQ(r.error, c.message(f)) << c.what;
        // Nothing is written.
        EXPECT_EQ(files_in(f.dir), (std::vector<std::string>{"genotypes.csv", "map.csv", "phenotypes.csv"})) << c.what;
    }
}

TEST(ImportTables, CommandLineFaults) {
    const lab_files f;
    struct option_case {
        std::vector<std::string> args;
        std::string message;
    };
    // The faults must be found from the options alone: x.vcf is never created by this test, yet
    // the messages are about options and not about a file that can't be opened. In --codes a slash
    // parts several codes of one class. Class names ignore case, codes do not: in
    // "missing=-/N,f1=H/n,F1P1=N" the n of F1 is a code of its own, and the clash is between
    // missing and F1P1.
    const std::vector<option_case> cases = {
        {{"--genotypes", f.geno, "--phenotypes", f.pheno, "a", "b"}, "--genotypes needs --map"},
        {{"--map", f.map, "--phenotypes", f.pheno, "a", "b"}, "give either --genotypes or --vcf (see --help)"},
        {f.args({"--bin", "1"}), "--bin goes with --vcf only"},
        {f.args({"--mode", "seed"}), "--mode: \"seed\" is neither embryo nor endosperm"},
        {f.args({"--map-function", "X"}), "--map-function: \"X\" is none of K, H, HW"},
        {f.args({"--codes", "P3=A"}),
         "--codes: \"P3=A\" is not of the form CLASS=CODE with CLASS one of P1, P2, F1, F1P1, F1P2, missing"},
        {f.args({"--codes", "P1=A,P2=B/A"}),
         "--codes: the code \"A\" is given to two classes, P1 and P2; a code stands for one class"},
        {f.args({"--codes", "missing=-/N,f1=H/n,F1P1=N"}),
         "--codes: the code \"N\" is given to two classes, missing and F1P1; a code stands for one class"},
        {f.args({"--colour", "red"}), "unknown option --colour (see --help)"},
        {{"--genotypes", f.geno, "--map", f.map, "--phenotypes", f.pheno, "only-one"},
         "two output files are wanted, the map file and the data file; 1 given (see --help)"},
        {{"--vcf", "x.vcf", "--parents", "P1,P2", "--phenotypes", f.pheno, "a", "b"},
         "--vcf needs either --map or --cm-per-mb"},
        {{"--vcf", "x.vcf", "--parents", "P1", "--cm-per-mb", "1", "--phenotypes", f.pheno, "a", "b"},
         "--parents: \"P1\" is not of the form P1NAME,P2NAME"},
        {{"--vcf", "x.vcf", "--parents", "P1,P2", "--cm-per-mb", "-1", "--phenotypes", f.pheno, "a", "b"},
         "--cm-per-mb: \"-1\" is not a number of 0 or more"},
        {{"--vcf", "x.vcf", "--parents", "P1,P2", "--cm-per-mb", "0.0", "--phenotypes", f.pheno, "a", "b"},
         "--cm-per-mb: the rate 0.0 cM per Mb would put every marker at 0 cM; give the map's rate, above 0 (such as "
         "0.5 to 5 cM per Mb in many plants), or --map"},
    };
    for (const auto& c : cases) EXPECT_EQ(run_import(c.args).error, c.message) << c.message;
}

// A row with fewer cells than the header row is read with empty (missing)
// cells at its end, and said so once per table, naming the first such row.
TEST(ImportTables, ShortRowsAreReadAsEmptyWithANote) {
    // L1 loses its cells for m4, m5 and m6, and L3 those for m5 and m6. The phenotype row of L2
    // and L3 loses its oil value.
    const lab_files f(replace(replace(genotypes, "L1,A,B,H,-,A,D", "L1,A,B,H"), "L3,H,A,,B,B,A", "L3,H,A,,B"),
                      map_table, replace(phenotypes, "l2,L3,E2,2,4", "l2,L3,E2,2"));
    const import_run r = run_import(f.args());
    ASSERT_EQ(r.error, "");
    // Column 5 is the first cell that L1 lacks. L3 is the "1 more rows"; the phenotype table has
    // one short row, so its note ends without that count.
    EXPECT_NE(r.log.find(f.geno + ", row 2, column 5 (m4): the row ends after 4 of the header row's 7 cells; the cells "
                                  "missing at its end are read as empty (missing), here and in 1 more rows\n"),
              std::string::npos)
        << r.log;
    EXPECT_NE(
        r.log.find(f.pheno + ", row 3, column 5 (oil): the row ends after 4 of the header row's 5 cells; the cells "
                             "missing at its end are read as empty (missing)\n"),
        std::string::npos)
        << r.log;
    const std::string data = read_file(f.dir / "out.dat");
    // The m5 call of L1 was A in the full table and is now a dot; the calls for m3, m2 and m1,
    // before the cut, are unchanged.
    EXPECT_NE(data.find("L1 . H B A .;\n"), std::string::npos) << data;
    EXPECT_NE(data.find("L3 B . A H .;\n"), std::string::npos) << data;
    EXPECT_NE(data.find("E2 L2xL3 2 .;\n"), std::string::npos) << data;
    // Full rows, no note.
    const lab_files g;
    // The full table has an empty cell too, m3 of L3, but its separators are there, so it is a
    // plain missing value and brings no note.
    EXPECT_EQ(run_import(g.args()).log.find("the row ends after"), std::string::npos);
}

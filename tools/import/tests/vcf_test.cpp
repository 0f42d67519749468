// Import from a VCF file: which sites become markers, how calls are coded by
// the P1 parent's allele, binning, the parent samples as lines, and the
// faults. The expected files are worked out by hand from the small VCF
// below, with 1 cM per Mb.
#include <gtest/gtest.h>
#include <htslib/bgzf.h>
#include <htslib/vcf.h>

#include "tools/import/tests/import_test_support.h"

using namespace import_test;

namespace {

const std::string vcf_header =
    "##fileformat=VCFv4.2\n"
    "##contig=<ID=c1,length=10000000>\n"
    "##contig=<ID=c2,length=10000000>\n"
    "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
    "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tP1\tP2\tL1\tL2\tL3\n";

std::string site(const std::string& chrom, const std::string& pos, const std::string& id, const std::string& ref,
                 const std::string& alt, const std::string& calls) {
    std::string s = chrom + "\t" + pos + "\t" + id + "\t" + ref + "\t" + alt + "\t.\tPASS\t.\tGT";
    std::string rest = calls;
    for (char& c : rest) {
        if (c == ' ') c = '\t';
    }
    return s + "\t" + rest + "\n";
}

// Calls in the order P1 P2 L1 L2 L3.
const std::string vcf_sites =
    site("c1", "1000000", "s1", "A", "G", "0/0 1/1 0/0 0/1 1/1") +       // P1 has REF: L1 A, L2 H, L3 B
    site("c1", "2000000", "s2", "C", "T", "1/1 0/0 1|1 0/0 ./.") +       // P1 has ALT: L1 A, L2 B, L3 missing
    site("c1", "2100000", "s3", "G", "A", "0/0 1/1 0/0 1/1 0/1") +       // 0.1 cM from s2, no missing call: kept
    site("c1", "3000000", "het", "A", "C", "0/1 1/1 0/0 0/0 0/0") +      // P1 heterozygous
    site("c1", "3500000", "same", "A", "C", "1/1 1/1 0/0 0/0 0/0") +     // parents alike
    site("c1", "4000000", "multi", "A", "C,T", "0/0 2/2 0/0 0/0 0/0") +  // three alleles
    site("c1", "4500000", "indel", "AT", "A", "0/0 1/1 0/0 0/0 0/0") +   // not a SNP
    site("c1", "5000000", "nop1", "A", "C", "./. 1/1 0/0 0/0 0/0") +     // P1 not called
    site("c1", "5500000", "nop2", "A", "C", "0/0 . 0/0 0/0 0/0") +       // P2 not called
    site("c1", "6000000", ".", "T", "C", "0/0 1/1 ./1 1/1 0/0") +        // no ID; L1 half called: missing
    site("c2", "500000", "s4", "A", "G", "0/0 1/1 0/0 0/0 1/1") +
    site("c2", "2500000", "s5", "A", "G", "0/0 1/1 0/0 0/0 0/1") +
    site("c2", "3000000", "mono", "A", ".", "0/0 0/0 0/0 0/0 0/0");  // no alternative allele

// P1 is a mother, so it is written as a line; P2 is not.
const std::string phenotypes = "mother,father,T1\nL1,L2,1\nL2,L3,2\nL3,L1,3\nP1,L1,4\n";

struct vcf_files {
    fs::path dir = scratch_dir();
    std::string vcf, pheno;
    explicit vcf_files(const std::string& text = vcf_header + vcf_sites, const std::string& p = phenotypes)
        : vcf(write_file(dir / "calls.vcf", text)), pheno(write_file(dir / "phenotypes.csv", p)) {}
    std::vector<std::string> args(const std::vector<std::string>& extra = {"--cm-per-mb", "1"}) const {
        std::vector<std::string> a = {"--vcf", vcf, "--parents", "P1,P2", "--phenotypes", pheno};
        a.insert(a.end(), extra.begin(), extra.end());
        a.push_back((dir / "out.map").string());
        a.push_back((dir / "out.dat").string());
        return a;
    }
};

}  // namespace

TEST(ImportVcf, SitesFilteredCodedAndBinned) {
    const vcf_files f;
    const import_run r = run_import(f.args());
    ASSERT_EQ(r.error, "") << r.log;
    // c1: s1 at 1 cM, s3 at 2.1 (s2 thinned), c1_6000000 at 6; c2: s4 at 0.5, s5 at 2.5.
    EXPECT_EQ(read_file(f.dir / "out.map"),
              "# Genetic map written by harrowvine-import\n_Chromosomes 2\n_MarkerNumbers 3 2\n_DistanceUnit cM\n"
              "_MapFunction K\n*MapBegin*\nMarker c1 c2\n1 1 0.5\n2 1.1 2\n3 3.9\n*MapEnd*\n");
    const std::string data = read_file(f.dir / "out.dat");
    EXPECT_NE(data.find("_Genotypes 4\n_Observations 4\n_TotalMarker 5\n"), std::string::npos) << data;
    EXPECT_NE(data.find("*MarkerBegin*\n"
                        "Line s1 s3 c1_6000000 s4 s5;\n"
                        "P1 A A A A A;\n"
                        "L1 A A . A A;\n"
                        "L2 H B B A A;\n"
                        "L3 B H A B H;\n"
                        "*MarkerEnd*;\n"),
              std::string::npos)
        << data;
    EXPECT_NE(data.find("Cross T1;\nL1xL2 1;\nL2xL3 2;\nL3xL1 3;\nP1xL1 4;\n"), std::string::npos) << data;
    EXPECT_NE(r.log.find(f.vcf + ": 13 sites, 6 kept as markers; indels and other sites that are not SNPs: 1; sites "
                                 "without an alternative allele: 1; multi-allelic SNPs: 1; a parent's call missing: 2; "
                                 "a parent heterozygous: 1; both parents homozygous for the same allele: 1\n"),
              std::string::npos)
        << r.log;
    EXPECT_NE(r.log.find("closer than 0.5 cM to a marker kept (--bin): 1 marker, left out: s2\n"), std::string::npos)
        << r.log;
}

namespace {

// The VCF file `from` written as the (compressed) BCF file `to` by htslib.
void write_bcf(const std::string& from, const std::string& to) {
    htsFile* in = bcf_open(from.c_str(), "r");
    htsFile* out = bcf_open(to.c_str(), "wb");
    ASSERT_TRUE(in && out);
    bcf_hdr_t* hdr = bcf_hdr_read(in);
    ASSERT_TRUE(hdr);
    ASSERT_EQ(bcf_hdr_write(out, hdr), 0);
    bcf1_t* rec = bcf_init();
    while (bcf_read(in, hdr, rec) == 0) ASSERT_EQ(bcf_write(out, hdr, rec), 0);
    bcf_destroy(rec);
    bcf_hdr_destroy(hdr);
    hts_close(in);
    hts_close(out);
}

}  // namespace

TEST(ImportVcf, BcfReadsAsTheVcf) {
    const vcf_files f;
    ASSERT_EQ(run_import(f.args()).error, "");
    const std::string map = read_file(f.dir / "out.map"), data = read_file(f.dir / "out.dat");
    const std::string bcf = (f.dir / "calls.bcf").string();
    write_bcf(f.vcf, bcf);
    std::vector<std::string> args = f.args();
    args[1] = bcf;
    const import_run r = run_import(args);
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(read_file(f.dir / "out.map"), map);
    EXPECT_EQ(read_file(f.dir / "out.dat"), data);
    EXPECT_NE(r.log.find(bcf + ": 13 sites, 6 kept as markers;"), std::string::npos) << r.log;
}

TEST(ImportVcf, BinWidthAndPositionsFromAMapTable) {
    // No binning: s2 stays. Bin 2 cM: s1 (1 cM) takes in s2 and s3 and is
    // kept, having no missing call and coming first among those without.
    struct bin_case {
        const char* bin;
        std::string c1_markers;
    };
    for (const auto& c :
         std::vector<bin_case>{{"0", "Line s1 s2 s3 c1_6000000 s4 s5;"}, {"2", "Line s1 c1_6000000 s4 s5;"}}) {
        const vcf_files f;
        const import_run r = run_import(f.args({"--cm-per-mb", "1", "--bin", c.bin}));
        ASSERT_EQ(r.error, "") << c.bin;
        EXPECT_NE(read_file(f.dir / "out.dat").find(c.c1_markers), std::string::npos) << c.bin;
    }
    // Genetic positions by marker ID; markers of the file not in the table are left out.
    const vcf_files f;
    const std::string map = write_file(f.dir / "map.csv", "s5,g1,30\ns1,g1,0\ns4,g1,12\n");
    const import_run r = run_import(f.args({"--map", map}));
    ASSERT_EQ(r.error, "") << r.log;
    EXPECT_NE(read_file(f.dir / "out.map").find("Marker g1\n1 0\n2 12\n3 18\n"), std::string::npos);
    EXPECT_NE(r.log.find(f.vcf + ": not in the map table " + map + ": 3 markers, left out: s2, s3, c1_6000000\n"),
              std::string::npos)
        << r.log;
}

TEST(ImportVcf, EveryFaultNamesTheFileRecordAndColumn) {
    struct fault_case {
        const char* what;
        std::string vcf;
        std::vector<std::string> extra;
        std::string (*message)(const vcf_files&);
    };
    const std::vector<fault_case> cases = {
        {"parent not a sample",
         vcf_header + vcf_sites,
         {"--parents", "P1,PX", "--cm-per-mb", "1"},
         [](const vcf_files& f) {
             return f.vcf + ", row #CHROM (the header), column PX: no sample of that name (--parents)";
         }},
        {"marker ID twice",
         vcf_header + vcf_sites + site("c2", "4000000", "s1", "A", "G", "0/0 1/1 0/0 0/0 1/1"),
         {"--cm-per-mb", "1"},
         [](const vcf_files& f) {
             return f.vcf + ", record 14 (c2:4000000), column ID: the marker \"s1\" is named again (first in record 1)";
         }},
        {"distance beyond 200 cM",
         vcf_header + vcf_sites,
         {"--cm-per-mb", "100"},
         [](const vcf_files& f) {
             return f.vcf +
                    ", record 10 (c1:6000000), column POS: the marker c1_6000000 lies 390.0 cM from the "
                    "marker before it on chromosome c1, s3; a map file takes distances up to 200 cM";
         }},
        {"not a VCF file",
         "line,m1\nL1,A\n",
         {"--cm-per-mb", "1"},
         [](const vcf_files& f) { return f.vcf + ", row 1, column 1: no VCF or BCF header could be read"; }},
        {"fewer calls than samples",
         vcf_header + site("c1", "1000", "s1", "A", "G", "0/0 1/1 0/0"),
         {"--cm-per-mb", "1"},
         [](const vcf_files& f) { return f.vcf + ", record 1, column -: the record can not be read"; }},
        {"position not a number",
         vcf_header + site("c1", "abc", "s1", "A", "G", "0/0 1/1 0/0 0/0 0/0"),
         {"--cm-per-mb", "1"},
         [](const vcf_files& f) {
             return f.vcf + ", record 1 (c1:0), column POS: the position is not a number of 1 or more";
         }},
        {"sample name with a -",
         replace(vcf_header, "\tL3", "\tL-3") + vcf_sites,
         {"--cm-per-mb", "1"},
         [](const vcf_files& f) {
             return f.vcf +
                    ", row #CHROM (the header), column L-3: the line name \"L-3\" holds x, X or -, which "
                    "part the mother from the father in a cross label";
         }},
        {"sample names alike but for case",
         replace(vcf_header, "\tL3", "\tl1") + vcf_sites,
         {"--cm-per-mb", "1"},
         [](const vcf_files& f) {
             return f.vcf +
                    ", row #CHROM (the header), column l1: the sample names L1 and l1 differ only in letter "
                    "case";
         }},
        {"a rate so small that binning leaves one marker a chromosome",
         vcf_header + vcf_sites,
         {"--cm-per-mb", "0.000001"},
         [](const vcf_files&) {
             return std::string(
                 "no chromosome with two markers or more is left to write (the positions come from --cm-per-mb "
                 "1e-06: sites 1 Mb apart lie 1e-06 cM apart, and --bin 0.5 thins markers closer than 0.5 cM to "
                 "one)");
         }},
        {"allele 2 at a site of two alleles, in a parent",
         vcf_header + vcf_sites + site("c2", "4000000", "s6", "A", "G", "0/0 2/2 0/0 0/0 1/1"),
         {"--cm-per-mb", "1"},
         [](const vcf_files& f) {
             return f.vcf +
                    ", record 14 (c2:4000000), column P2: the call \"2/2\" names allele 2, which the site does "
                    "not have (REF is 0, its one ALT 1)";
         }},
        {"allele 3 at a site of two alleles, in a line",
         vcf_header + site("c1", "1000", "s1", "A", "G", "0/0 1/1 0/0 1|3 1/1"),
         {"--cm-per-mb", "1"},
         [](const vcf_files& f) {
             return f.vcf +
                    ", record 1 (c1:1000), column L2: the call \"1|3\" names allele 3, which the site does not "
                    "have (REF is 0, its one ALT 1)";
         }},
        {"no genotype field",
         replace(vcf_header, "ID=GT,Number=1,Type=String,Description=\"Genotype\"",
                 "ID=DP,Number=1,Type=Integer,Description=\"Depth\"") +
             "c1\t1000\ts1\tA\tG\t.\tPASS\t.\tDP\t5\t6\t7\t8\t9\n",
         {"--cm-per-mb", "1"},
         [](const vcf_files& f) {
             return f.vcf +
                    ", record 1 (c1:1000), column FORMAT: the record has no genotype (GT) field, so no call can "
                    "be read";
         }},
        {"line not a sample",
         vcf_header + vcf_sites,
         {"--cm-per-mb", "1"},
         [](const vcf_files& f) { return f.pheno + ", row 3, column 2 (father): the line \"L7\" is not in " + f.vcf; }},
    };
    for (const auto& c : cases) {
        // The first two phenotype rows only: L3 is no mother or father.
        const std::string two_rows = "mother,father,T1\nL1,L2,1\nL2,L1,2\n";
        const std::string what = c.what;
        const vcf_files f(c.vcf, what == "line not a sample"    ? replace(phenotypes, "L2,L3", "L2,L7")
                                 : what.rfind("sample", 0) == 0 ? two_rows
                                                                : phenotypes);
        std::vector<std::string> args = {"--vcf", f.vcf, "--phenotypes", f.pheno};
        if (c.extra[0] != "--parents") args.insert(args.end(), {"--parents", "P1,P2"});
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        args.push_back((f.dir / "out.map").string());
        args.push_back((f.dir / "out.dat").string());
        EXPECT_EQ(run_import(args).error, c.message(f)) << c.what;
        EXPECT_FALSE(fs::exists(f.dir / "out.map")) << c.what;
    }
}

namespace {

// `text` written as a BGZF file `to` in two blocks, the first ending after
// `first` bytes; returns the size of the first block as written.
std::size_t write_two_blocks(const std::string& text, std::size_t first, const std::string& to) {
    BGZF* out = bgzf_open(to.c_str(), "w");
    EXPECT_NE(out, nullptr);
    EXPECT_EQ(bgzf_write(out, text.data(), first), static_cast<ssize_t>(first));
    EXPECT_EQ(bgzf_flush(out), 0);
    const std::size_t block = static_cast<std::size_t>(bgzf_tell(out) >> 16);
    EXPECT_EQ(bgzf_write(out, text.data() + first, text.size() - first), static_cast<ssize_t>(text.size() - first));
    EXPECT_EQ(bgzf_close(out), 0);
    return block;
}

}  // namespace

// A compressed VCF cut at a block boundary reads without a fault up to the
// cut; the missing end-of-file block is what shows it was cut short.
TEST(ImportVcf, ABgzfFileCutShortIsRefused) {
    const vcf_files f;
    ASSERT_EQ(run_import(f.args()).error, "");
    const std::string map = read_file(f.dir / "out.map"), data = read_file(f.dir / "out.dat");
    const std::string text = vcf_header + vcf_sites;
    const std::string gz = (f.dir / "calls.vcf.gz").string();
    const std::size_t first = write_two_blocks(text, text.find("c1\t5000000"), gz);
    std::vector<std::string> args = f.args();
    args[1] = gz;
    // Whole, it reads as the plain file.
    ASSERT_EQ(run_import(args).error, "");
    EXPECT_EQ(read_file(f.dir / "out.map"), map);
    EXPECT_EQ(read_file(f.dir / "out.dat"), data);

    // Cut after its first block, and cut with only the end-of-file block gone.
    const std::string whole = read_file(gz);
    for (const std::size_t cut : {first, whole.size() - 28}) {
        SCOPED_TRACE(cut);
        write_file(gz, whole.substr(0, cut));
        const import_run r = run_import(args);
        EXPECT_EQ(r.error, gz + ": the file lacks the end-of-file block of its BGZF compression, so it was cut short "
                                "(copied or written only in part?); the sites after the cut would be missing");
        EXPECT_EQ(read_file(f.dir / "out.map"), map);
        EXPECT_EQ(read_file(f.dir / "out.dat"), data);
    }
}

// The heritability companion reader on a file composed from the shared block
// labels (mapping/result_blocks.h) in both layouts, and on the same file with
// a label spelt otherwise.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "mapping/result_blocks.h"
#include "tools/tables/companion_file.h"

namespace {

namespace blocks = ResultBlocks;

// Trait 1 as the single-locus analysis writes it, trait 2 as the epistasis
// analysis does.
std::string composed_companion() {
    // The two traits differ on purpose in spacing. The first has a blank between the trait label
    // and its number and before the total heritability; the second has "2" and "0.1500" joined
    // straight to their labels. A reader that splits on blanks alone would miss the second form.
    std::ostringstream os;
    os << blocks::trait << " 1 T1\n\n"
       << blocks::qtl_heritability << '\n'
       << "QTL       h^2(Am)        h^2(Ae)        h^2(Dm)        h^2(De)        \n"
       << "1-3       0.1000         0.0200         0.0000         0.0000         \n"
       << blocks::variance_components << " ( " << blocks::population_mean << " 10.5000\t" << blocks::phenotypic_variance
       << " 2.2500\t" << blocks::total_heritability << " 0.6250 )\n"
       << "V(Am)/V(P)     V(Ae)/V(P)     V(Dm)/V(P)     V(De)/V(P)     V(e)/V(p)      \n"
       << "0.1000         0.0200         0.0000         0.0000         0.8800         \n"
       << blocks::trait << "2 T2\n\n"
       << blocks::qtl_heritability << '\n'
       << "QTL       h^2(Am)        h^2(Ae)        h^2(Dm)        h^2(De)        \n"
       << "2-1       0.0500         0.0000         0.0000         0.0000         \n"
       << blocks::epistasis_heritability << '\n'
       << "QTL_i     QTL_j     h^2(AmAm)      h^2(AeAe)      h^2(AmAe)      h^2(AeAm)      \n"
       << "1-4       3-4       0.0100         0.0200         0.0300         0.0400         \n"
       << blocks::epi_variance_components << '(' << blocks::population_mean << " 9.0000\t"
       << blocks::phenotypic_variance << " 1.5000\t" << blocks::total_heritability << "0.1500)\n"
       << "V(Am)/V(p)     V(AmAm)/V(p)   V(e)/V(P)      \n"
       << "0.0500         0.1000         0.8500         \n";
    return os.str();
}

// Checks one value from each kind of block, so a label the reader no longer recognises shows up as
// a missing or wrong entry.
TEST(CompanionBlocks, AFileOfTheSharedLabelsReadsInBothLayouts) {
    std::istringstream in(composed_companion());
    const companion_file f = CompanionReader::parse(in, "r.txt.h2.txt");
    ASSERT_EQ(f.traits.size(), 2u);
    const companion_trait& a = f.traits[0];
    EXPECT_EQ(a.number, 1);
    EXPECT_EQ(a.name, "T1");
    ASSERT_EQ(a.qtl_rows.size(), 1u);
    EXPECT_EQ(a.qtl_rows[0].qtl_i, "1-3");
    // Index 1 is the second value column, h^2(Ae), as the interval label is not counted among the
    // values.
    EXPECT_EQ(a.qtl_rows[0].values[1], "0.0200");
    EXPECT_TRUE(a.pair_rows.empty());
    EXPECT_EQ(a.mean, "10.5000");
    EXPECT_EQ(a.phenotypic_variance, "2.2500");
    EXPECT_EQ(a.total_heritability, "0.6250");
    EXPECT_EQ(a.share_values.back(), "0.8800");
    const companion_trait& b = f.traits[1];
    EXPECT_EQ(b.number, 2);
    ASSERT_EQ(b.pair_rows.size(), 1u);
    EXPECT_EQ(b.pair_rows[0].qtl_j, "3-4");
    // The effect name is the part inside the brackets of the heading: h^2(AmAe), the third one,
    // gives AmAe.
    EXPECT_EQ(b.pair_rows[0].effects[2], "AmAe");
    EXPECT_EQ(b.total_heritability, "0.1500");
    // Share names also lose their denominator, so V(AmAm)/V(p) becomes AmAm, and the headings may
    // write V(p) or V(P).
    EXPECT_EQ(b.shares, (std::vector<std::string>{"Am", "AmAm", "e"}));
}

TEST(CompanionBlocks, ALabelSpeltOtherwiseStartsNoBlock) {
    const std::string text = composed_companion();
    for (const char* label : {blocks::qtl_heritability, blocks::epistasis_heritability}) {
        std::string changed = text;
        // The line breaks on both sides make the search match only a line that holds the label and
        // nothing else.
        const std::string line = "\n" + std::string(label) + "\n";
        const std::size_t at = changed.find(line);
        ASSERT_NE(at, std::string::npos) << label;
        // Inserts just before the closing line break: "\nabc\n" has 5 characters, so position 4
        // turns it into "\nabcs\n". Only the first such line is changed.
        changed.insert(at + line.size() - 1, "s");
        std::istringstream in(changed);
        try {
            CompanionReader::parse(in, "r.txt.h2.txt");
            // Reached only when parse() accepts the changed label; the test expects it to throw a
            // std::string that quotes the altered line.
            ADD_FAILURE() << label << "s was read as a block";
        } catch (const std::string& m) {
            EXPECT_NE(m.find(std::string(label) + "s\" does not start any block"), std::string::npos) << m;
        }
    }
}

}  // namespace

// The simulation library: its generator against the published splitmix64
// sequence, the map functions against their closed forms, the files read back
// through the program's own readers, trait values against the effect coding,
// segregation of the lines, and the option checks; the additions the test
// fixtures use (a given marker map, environment labels, QTLs and pairs planted
// as values) against the command-line forms and the readers.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "input/population_loader.h"
#include "tests/support/scratch.h"
#include "tools/simulate/sim_experiment.h"
#include "tools/simulate/sim_files.h"
#include "tools/simulate/sim_model.h"
#include "tools/simulate/sim_options.h"
#include "tools/simulate/sim_population.h"
#include "tools/simulate/sim_random.h"

namespace {

namespace fs = std::filesystem;
using namespace hv_sim;

// Takes args by value because argv needs writable, zero-terminated strings that outlive the call
// to parse_options. The program name is inserted before the pointers are collected, since a later
// insertion could move the strings and leave argv dangling.
Options parse(std::vector<std::string> args) {
    args.insert(args.begin(), "harrowvine-simulate");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    bool help = false;
    return parse_options(static_cast<int>(argv.size()), argv.data(), help);
}

// The results of the single simulation steps, kept apart from the library's Experiment so that the
// two routes can be compared. The pairs in crosses are indices into lines, the mother first, and
// values is indexed by trait and then by observation.
struct experiment {
    Model model;
    std::vector<Line> lines;
    std::vector<std::pair<int, int>> crosses;
    std::vector<Observation> obs;
    std::vector<std::vector<double>> values;
};

// Runs the steps one by one, each on the results of those before it. It takes argument texts,
// while the library function of the same name takes Options; tests that want the latter write
// hv_sim::simulate. The two variances that trait_values fills in are dropped here.
experiment simulate(const std::vector<std::string>& args) {
    experiment e{build_model(parse(args)), {}, {}, {}, {}};
    e.lines = simulate_lines(e.model);
    e.crosses = simulate_crosses(e.model);
    e.obs = simulate_seeds(e.model, e.lines, e.crosses);
    std::vector<double> residual;
    double genetic = 0;
    e.values = trait_values(e.model, e.obs, residual, genetic);
    return e;
}

TEST(SimulateRandom, StreamZeroOfSeedZeroIsTheSplitmixSequence) {
    // The first outputs of splitmix64 started from state 0.
    Rng rng(0, 0);
    // Each call moves the state on, so the three checks must stay in this order. They are exact,
    // so a change to the seeding of stream 0 or to the mixing shows up here.
    EXPECT_EQ(rng.next(), 0xE220A8397B1DCDAFULL);
    EXPECT_EQ(rng.next(), 0x6E789E6AA1B965F4ULL);
    EXPECT_EQ(rng.next(), 0x06C45D188009454FULL);
}

TEST(SimulateRandom, UniformsAndNormalsHaveTheirMoments) {
    // The seed is fixed, so the outcome is the same on every run. With 200000 draws the standard
    // error is about 0.00065 for the uniform mean, 0.0022 for the normal mean and 0.0032 for the
    // mean square, which makes the tolerances below roughly 8, 4.5 and 3 standard errors wide.
    Rng rng(20240517, 3);
    const int n = 200000;
    double su = 0, sn = 0, sn2 = 0;
    for (int i = 0; i < n; ++i) {
        const double u = rng.uniform();
        // An ASSERT stops at the first value outside the half-open range instead of reporting up
        // to 200000 failures.
        ASSERT_TRUE(u >= 0 && u < 1);
        su += u;
        const double z = rng.normal();
        sn += z;
        sn2 += z * z;
    }
    EXPECT_NEAR(su / n, 0.5, 0.005);
    EXPECT_NEAR(sn / n, 0.0, 0.01);
    EXPECT_NEAR(sn2 / n, 1.0, 0.01);
}

TEST(SimulateModel, MapFunctionsAreTheirClosedForms) {
    // 50 cM: Haldane (1 - e^-1) / 2, Kosambi tanh(1) / 2, and the Waddington
    // form 2h / (1 + 2h) of the Haldane value h.
    const double h = 0.5 * (1 - std::exp(-1.0));
    // The constants are written to nine decimals, hence the tolerance of 1e-9. The HW value is
    // computed from h in place, about 0.3873, and can be held to 1e-15.
    EXPECT_NEAR(recombination("H", 50), 0.316060279, 1e-9);
    EXPECT_NEAR(recombination("K", 50), 0.380797078, 1e-9);
    EXPECT_NEAR(recombination("HW", 50), 2 * h / (1 + 2 * h), 1e-15);
    // Exact on purpose: two loci at the same position must not recombine at all.
    EXPECT_EQ(recombination("K", 0), 0.0);
}

TEST(SimulateFiles, WrittenFilesReadBackThroughTheProgramsReaders) {
    // The QTL sits at 25 cM of chromosome 2, which is the third marker there (2 x 12.5). Two
    // environments, two traits and some missing genotypes make the written files use more of the
    // format than the smallest run would.
    const experiment e = simulate({"--chromosomes",
                                   "3",
                                   "--markers",
                                   "6",
                                   "--spacing",
                                   "12.5",
                                   "--lines",
                                   "30",
                                   "--crosses",
                                   "50",
                                   "--seeds",
                                   "2",
                                   "--environments",
                                   "2",
                                   "--traits",
                                   "2",
                                   "--qtl",
                                   "2:25:1:0.5:0:0",
                                   "--missing-genotypes",
                                   "0.05"});
    const fs::path dir = hv_test::scratch_dir();
    // The experiment is const, so the output paths are set on a copy of the model; the simulated
    // data are passed on unchanged.
    Model m = e.model;
    m.opt.map_file = (dir / "map.txt").string();
    m.opt.data_file = (dir / "data.txt").string();
    write_files(m, e.lines, e.crosses, e.obs, e.values);
    const std::unique_ptr<data> pop = load_population(m.opt.map_file, m.opt.data_file);
    // Asserted, not expected, because the lines below index into chromosomes that must exist.
    ASSERT_EQ(pop->get_chr_num(), 3);
    EXPECT_EQ(pop->get_marker_num(1), 6);
    // Chromosome and marker are counted from 0 here: the sixth marker lies at 5 x 12.5 = 62.5 cM.
    EXPECT_DOUBLE_EQ(pop->get_pos(1, 5), 62.5);
    EXPECT_EQ(pop->line_num, 30);
    EXPECT_EQ(pop->obs_num, 50 * 2 * 2);
    EXPECT_EQ(pop->get_trait_num(), 2);
    EXPECT_EQ(pop->get_env_num(), 2);
    // Marker names, unlike positions, are looked up by a number that starts at 1 and runs on
    // across chromosomes: after the six markers of chromosome 1, number 7 is the first of
    // chromosome 2.
    EXPECT_EQ(pop->get_marker_name(7), "C2M01");
    // Every written genotype is the line's genotype, or '.' where it was left out.
    int missing = 0;
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 30; ++i)
            for (int k = 0; k < 6; ++k) {
                const int p2 = e.lines[i][c][0][k] + e.lines[i][c][1][k];  // no QTL site before a marker on c 0, 2
                const char code = pop->geno[c][i][k];
                if (code == '.') {
                    ++missing;
                    continue;
                }
                // The QTL is on the chromosome with index 1, where a site index need not equal the
                // marker index, so the codes there are not compared. Elsewhere p2 counts the P2
                // alleles of the two gametes: 0 is A, 1 is H and 2 is B.
                if (c != 1) {
                    EXPECT_EQ(code, p2 == 0 ? 'A' : p2 == 1 ? 'H' : 'B');
                }
            }
    // Of 3 x 30 x 6 = 540 genotypes, 5% or about 27 should be missing. The bounds are loose, above
    // 0 and below 540 / 5 = 108; they tell a working option from one that is ignored or far off.
    EXPECT_GT(missing, 0);
    EXPECT_LT(missing, 3 * 30 * 6 / 5);
}

TEST(SimulateSeeds, NoiseFreeValuesFollowTheEffectCoding) {
    // One QTL at marker 3 of chromosome 1 with Am 2, Ae 0.5, Dm -1, De 0.25:
    // value = mean + 2 am + 0.5 ae - 1 dm + 0.25 de, with am = 1, 0, -1 for a
    // P1, F1, P2 mother, dm = 1 for an F1 mother. The mother's part is read
    // from her marker genotype; the offspring part must be one of its classes.
    const experiment e = simulate({"--chromosomes", "1", "--markers", "5", "--lines", "40", "--crosses", "120", "--qtl",
                                   "1:20:2:0.5:-1:0.25", "--residual-sd", "0", "--mean", "10"});
    const Model& m = e.model;
    // The site index of the QTL's marker is searched for by its marker number, counted from 0,
    // rather than assumed equal to it. The value -1 survives if no site matches, and the assertion
    // then stops the test before it is used as an index.
    int marker_site = -1;
    for (std::size_t k = 0; k < m.sites[0].size(); ++k)
        if (m.sites[0][k].marker == 2) marker_site = static_cast<int>(k);
    ASSERT_GE(marker_site, 0);
    for (std::size_t j = 0; j < e.obs.size(); ++j) {
        const Line& mother = e.lines[e.crosses[e.obs[j].cross].first];
        const int p2 = mother[0][0][marker_site] + mother[0][1][marker_site];
        // For p2 = 0, 1, 2 this gives 2, -1 and -2: the additive part 2 x (1 - p2), less 1 for a
        // heterozygous mother.
        const double maternal = 2.0 * (1 - p2) - 1.0 * (p2 == 1);
        // With a residual deviation of 0, what is left after the mean and the maternal part is the
        // offspring's own effect. A value of 9.25 from an F1 mother leaves 9.25 - 10 + 1 = 0.25,
        // the heterozygous class.
        const double offspring = e.values[0][j] - 10 - maternal;
        // Embryo: ae 1 (P1 P1), 0 with de 1 (heterozygous), -1 (P2 P2).
        const bool known = std::fabs(offspring - 0.5) < 1e-9 || std::fabs(offspring - 0.25) < 1e-9 ||
                           std::fabs(offspring + 0.5) < 1e-9;
        EXPECT_TRUE(known) << "observation " << j << ": offspring part " << offspring;
    }
}

TEST(SimulateLines, LinesSegregateAsAnF2WithTheMapFunction) {
    // Lines carry P1, F1, P2 at 1/4, 1/2, 1/4; a gamete recombines between
    // markers 10 cM apart with the Haldane fraction r(10).
    const experiment e = simulate({"--chromosomes", "1", "--markers", "2", "--spacing", "10", "--map-function", "H",
                                   "--lines", "4000", "--crosses", "1"});
    int cls[3] = {0, 0, 0};
    int recombinant = 0;
    for (const Line& line : e.lines) {
        // The sum of the two alleles at the first marker is 0, 1 or 2 and serves directly as the
        // class index.
        ++cls[line[0][0][0] + line[0][1][0]];
        // A gamete is recombinant when its alleles at the two markers differ. Each line
        // contributes two gametes, hence the divisor 8000 below.
        for (int h = 0; h < 2; ++h) recombinant += line[0][h][0] != line[0][h][1];
    }
    EXPECT_NEAR(cls[0] / 4000.0, 0.25, 0.02);
    EXPECT_NEAR(cls[1] / 4000.0, 0.50, 0.02);
    EXPECT_NEAR(cls[2] / 4000.0, 0.25, 0.02);
    // r(10) is (1 - e^-0.2) / 2, about 0.0906, with a standard error near 0.0032 over 8000
    // gametes; the tolerance is about three of these.
    EXPECT_NEAR(recombinant / 8000.0, recombination("H", 10), 0.01);
}

TEST(SimulateOptions, BadValuesAreRefusedNamingTheOption) {
    // Each case is refused for one reason. In the second, 3 lines allow 3 x 2 = 6 crosses, so 7 is
    // the first count too many.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--lines", "1"}, "--lines must be at least 2"},
        {{"--lines", "3", "--crosses", "7"}, "--crosses must be between 1 and 6"},
        {{"--markers", "x"}, "invalid integer \"x\" for --markers"},
        {{"--qtl", "9:10:1:0:0:0"}, "no chromosome 9"},
        {{"--qtl", "1:10:1:0:0:0:1:0:0:0"}, "interaction effects need at least 2 environments"},
        {{"--epi", "2:10:1:10:1:0:0:0"}, "the first locus must come before the second"},
        {{"--mode", "leaf"}, "--mode must be embryo or endosperm"},
        {{"--bogus", "1"}, "unknown option --bogus"},
        {{"--heritability", "0"}, "--heritability must be above 0 and at most 1"},
        {{"--seeds"}, "option --seeds needs a value"},
    };
    for (const auto& c : cases) {
        std::string message;
        try {
            // Parsing and model building both stand inside the try, because an option may be
            // refused in either step.
            build_model(parse(c.args));
        } catch (const std::string& m) {
            message = m;
        }
        // If nothing was thrown, message is still empty and the search fails, so an accepted bad
        // value counts as a failure. Only part of the text is compared, which leaves room for more
        // words around it.
        EXPECT_NE(message.find(c.message), std::string::npos) << c.args[0] << ": got \"" << message << "\"";
    }
}

TEST(SimulateFiles, SameSeedSameFilesOtherSeedOtherData) {
    // Every call simulates from scratch, so text(a) against text(a) compares two independent runs
    // and not one result with itself.
    auto text = [](const std::vector<std::string>& args) {
        const experiment e = simulate(args);
        std::ostringstream out;
        write_data(e.model, e.lines, e.crosses, e.obs, e.values, out);
        return out.str();
    };
    const std::vector<std::string> a = {"--lines", "20", "--crosses", "30", "--qtl", "1:10:1:0:0:0"};
    std::vector<std::string> b = a;
    // The lists differ only in the appended seed, so a difference in the text can come from
    // nothing else.
    b.insert(b.end(), {"--seed", "5"});
    EXPECT_EQ(text(a), text(a));
    EXPECT_NE(text(a), text(b));
}

// The data file text of an experiment.
std::string data_text(const Experiment& e) {
    std::ostringstream out;
    write_data(e.model, e.lines, e.crosses, e.obs, e.values, out);
    return out.str();
}

TEST(SimulateExperiment, OneCallGivesTheStepsResults) {
    const std::vector<std::string> args = {"--lines", "20",    "--crosses",      "30",    "--environments",
                                           "2",       "--qtl", "1:10:1:0.5:0:0", "--epi", "1:20:2:30:0.8:0:0:0"};
    const experiment steps = simulate(args);
    // The qualified name selects the library's single call; the unqualified one above is the
    // stepwise helper of this test.
    const Experiment e = hv_sim::simulate(parse(args));
    std::ostringstream text;
    write_data(steps.model, steps.lines, steps.crosses, steps.obs, steps.values, text);
    EXPECT_EQ(data_text(e), text.str());
    // Asserted because the element is read below; one trait means one residual variance.
    ASSERT_EQ(e.residual_var.size(), 1u);
    EXPECT_GT(e.genetic_var, 0);
    // With a heritability of 0.5 the residual variance is the genetic one.
    EXPECT_NEAR(e.residual_var[0], e.genetic_var, 1e-12);
}

TEST(SimulateModel, PlantedQtlsAndPairsAreTheirCommandLineForms) {
    // The same effects given as --qtl / --epi texts and as values give the
    // same files, interactions with the environments included.
    const std::vector<std::string> common = {"--chromosomes", "3",  "--lines",        "30",
                                             "--crosses",     "60", "--environments", "3"};
    std::vector<std::string> texts = common;
    // After chromosome, position and the four effects come four interaction fields, each either 0
    // or one value per environment joined by slashes. The planted values below must follow these
    // texts item by item.
    texts.insert(texts.end(), {"--qtl", "2:25:1:0.5:-0.3:0.2:0.4/-0.4/0:0:0:0.1/0.2/0.3", "--qtl", "1:0:0:0.7:0:0",
                               "--epi", "1:30:3:100:0.8:0.6:0.4:0.2:0:0.5/-0.5/0:0:0"});
    Options planted = parse(common);
    Qtl a;
    // Planted loci count chromosomes from 0, so the text's chromosome 2 is index 1 here, and the
    // pair's chromosomes 1 and 3 become 0 and 2.
    a.chr = 1;
    a.pos = 25;
    const double eff_a[4] = {1, 0.5, -0.3, 0.2};
    std::copy(eff_a, eff_a + 4, a.eff);
    a.env_eff[0] = {0.4, -0.4, 0};
    a.env_eff[3] = {0.1, 0.2, 0.3};
    Qtl b;
    // Only the chromosome and Ae are set; the match with "1:0:0:0.7:0:0" rests on position and the
    // other effects defaulting to zero.
    b.chr = 0;
    b.eff[1] = 0.7;
    EpiPair p;
    p.chr[0] = 0;
    p.pos[0] = 30;
    p.chr[1] = 2;
    p.pos[1] = 100;
    const double eff_p[4] = {0.8, 0.6, 0.4, 0.2};
    std::copy(eff_p, eff_p + 4, p.eff);
    p.env_eff[1] = {0.5, -0.5, 0};
    planted.planted_qtls = {a, b};
    planted.planted_epis = {p};
    const Experiment from_text = hv_sim::simulate(parse(texts));
    const Experiment from_values = hv_sim::simulate(planted);
    // Without this check the comparison below would also pass if both routes ignored their
    // effects.
    EXPECT_GT(from_text.genetic_var, 0);
    EXPECT_EQ(data_text(from_values), data_text(from_text));
}

TEST(SimulateFiles, AGivenMarkerMapAndEnvironmentLabelsReadBack) {
    // Chromosomes of 5, 2 and 4 markers with uneven gaps, three environments
    // named in the order they are to appear.
    Options o;
    // The numbers of chromosomes and markers are not set in the options; the checks below expect
    // the model to take them from this map.
    o.marker_map = {{0, 5.2, 5.7, 15.7, 30}, {0, 12.5}, {0, 10, 20, 30}};
    o.lines = 20;
    o.crosses = 40;
    o.environments = 3;
    o.env_labels = {"Y2", "Y1", "S3"};
    o.env_effects = {0.5, -0.5, 0};
    o.traits = 2;
    const Experiment e = hv_sim::simulate(o);
    EXPECT_EQ(e.model.opt.chromosomes, 3);
    // The chromosomes have 5, 2 and 4 markers, so the expected 5 is the count of the first
    // chromosome, which is also the largest.
    EXPECT_EQ(e.model.opt.markers, 5);
    const fs::path dir = hv_test::scratch_dir();
    write_files(e, (dir / "map.txt").string(), (dir / "data.txt").string());
    const std::unique_ptr<data> pop = load_population((dir / "map.txt").string(), (dir / "data.txt").string());
    ASSERT_EQ(pop->get_chr_num(), 3);
    for (int c = 0; c < 3; ++c) {
        ASSERT_EQ(pop->get_marker_num(c), static_cast<int>(o.marker_map[c].size())) << "chromosome " << c + 1;
        for (std::size_t k = 0; k < o.marker_map[c].size(); ++k)
            EXPECT_NEAR(pop->get_pos(c, static_cast<int>(k)), o.marker_map[c][k], 1e-9) << c << " " << k;
    }
    // Counted from 1 across chromosomes of unequal length: number 6 follows the 5 markers of the
    // first, and number 11 = 5 + 2 + 4 is the last of all.
    EXPECT_EQ(pop->get_marker_name(6), "C2M01");
    EXPECT_EQ(pop->get_marker_name(11), "C3M04");
    EXPECT_EQ(pop->obs_num, 40 * 3);
    const std::vector<std::string> labels = pop->get_env_labels(0);
    ASSERT_EQ(labels.size(), 120u);
    // The 120 observations are grouped by environment, 40 at a time, so index 40 opens the second
    // group. Y2 before Y1 shows that the labels keep the given order and are not sorted.
    EXPECT_EQ(labels.front(), "Y2");
    EXPECT_EQ(labels[40], "Y1");
    EXPECT_EQ(labels.back(), "S3");
}

TEST(SimulateLines, AGivenMapIsDrawnWithTheMapFunctionItNames) {
    // Two markers 30 cM apart: gametes recombine with r(30) of the map
    // function written to the map file, 0.2685 for Kosambi and 0.2256 for
    // Haldane (the two differ by about nine standard errors here).
    for (const char* f : {"K", "H"}) {
        SCOPED_TRACE(f);
        Options o;
        o.marker_map = {{0, 30}};
        o.map_function = f;
        o.lines = 4000;
        o.crosses = 1;
        const Experiment e = hv_sim::simulate(o);
        int recombinant = 0;
        for (const Line& line : e.lines)
            for (int h = 0; h < 2; ++h) recombinant += line[0][h][0] != line[0][h][1];
        // The two expected fractions lie about 0.043 apart, more than twice the tolerance, so no
        // single estimate can satisfy both and a mix-up of the functions fails.
        EXPECT_NEAR(recombinant / 8000.0, recombination(f, 30), 0.012);
        std::ostringstream map;
        write_map(e.model, map);
        // The line end is part of the searched text; without it "_MapFunction H" would also be
        // found in a line naming HW.
        EXPECT_NE(map.str().find(std::string("_MapFunction ") + f + "\n"), std::string::npos);
    }
}

TEST(SimulateModel, BadMapsLabelsAndPlantedEffectsAreRefused) {
    // Each of these four objects breaks one rule against the map of a single 10 cM chromosome with
    // two environments: a position past the end, a chromosome index with no chromosome, one
    // interaction value where two are due, and loci in falling order.
    Qtl beyond;
    beyond.pos = 12.5;
    Qtl no_chr;
    no_chr.chr = 2;
    Qtl short_env;
    short_env.env_eff[1] = {0.5};
    EpiPair reversed;
    reversed.pos[0] = 10;
    reversed.pos[1] = 5;
    const struct {
        std::vector<std::vector<double>> map;
        std::vector<std::string> labels;
        std::vector<Qtl> qtls;
        std::vector<EpiPair> pairs;
        const char* message;
    } cases[] = {
        {{{0, 10}, {5, 10}}, {}, {}, {}, "chromosome 2: the first marker must be at 0 cM"},
        {{{0, 10, 10}}, {}, {}, {}, "markers must follow each other by above 0 and at most 200 cM"},
        {{{0}}, {}, {}, {}, "chromosome 1: at least 2 markers needed"},
        {{{0, 10}}, {"E1"}, {}, {}, "one per environment needed"},
        {{{0, 10}}, {"A", "A"}, {}, {}, "environment label \"A\" given twice"},
        {{{0, 10}}, {"A B", "C"}, {}, {}, "environment label \"A B\" must be a word"},
        {{{0, 10}}, {}, {beyond}, {}, "planted QTL 1: position outside 0 .. 10 cM"},
        {{{0, 10}}, {}, {no_chr}, {}, "planted QTL 1: no chromosome 3"},
        {{{0, 10}}, {}, {short_env}, {}, "planted QTL 1: an interaction needs one value per environment"},
        {{{0, 10}}, {}, {}, {reversed}, "planted pair 1: the first locus must come before the second"},
    };
    for (const auto& c : cases) {
        Options o;
        o.marker_map = c.map;
        o.lines = 10;
        o.crosses = 10;
        // Two environments are what make the single label "E1" and the single interaction value
        // too short. Empty lists in a case mean that the feature is not used.
        o.environments = 2;
        o.env_labels = c.labels;
        o.planted_qtls = c.qtls;
        o.planted_epis = c.pairs;
        std::string message;
        try {
            build_model(o);
        } catch (const std::string& m) {
            message = m;
        }
        EXPECT_NE(message.find(c.message), std::string::npos) << c.message << ": got \"" << message << "\"";
    }
}

}  // namespace

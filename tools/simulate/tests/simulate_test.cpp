// The simulation library: its generator against the published splitmix64
// sequence, the map functions against their closed forms, the files read back
// through the program's own readers, trait values against the effect coding,
// segregation of the lines, and the option checks.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "input/population_loader.h"
#include "tools/simulate/sim_files.h"
#include "tools/simulate/sim_model.h"
#include "tools/simulate/sim_options.h"
#include "tools/simulate/sim_population.h"
#include "tools/simulate/sim_random.h"

namespace {

namespace fs = std::filesystem;
using namespace hv_sim;

Options parse(std::vector<std::string> args) {
    args.insert(args.begin(), "harrowvine-simulate");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    bool help = false;
    return parse_options(static_cast<int>(argv.size()), argv.data(), help);
}

struct experiment {
    Model model;
    std::vector<Line> lines;
    std::vector<std::pair<int, int>> crosses;
    std::vector<Observation> obs;
    std::vector<std::vector<double>> values;
};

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

fs::path scratch(const std::string& name) {
    const fs::path dir = fs::path(HV_BINARY_DIR) / "test-tmp" / "simulate" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

TEST(SimulateRandom, StreamZeroOfSeedZeroIsTheSplitmixSequence) {
    // The first outputs of splitmix64 started from state 0.
    Rng rng(0, 0);
    EXPECT_EQ(rng.next(), 0xE220A8397B1DCDAFULL);
    EXPECT_EQ(rng.next(), 0x6E789E6AA1B965F4ULL);
    EXPECT_EQ(rng.next(), 0x06C45D188009454FULL);
}

TEST(SimulateRandom, UniformsAndNormalsHaveTheirMoments) {
    Rng rng(20240517, 3);
    const int n = 200000;
    double su = 0, sn = 0, sn2 = 0;
    for (int i = 0; i < n; ++i) {
        const double u = rng.uniform();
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
    EXPECT_NEAR(recombination("H", 50), 0.316060279, 1e-9);
    EXPECT_NEAR(recombination("K", 50), 0.380797078, 1e-9);
    EXPECT_NEAR(recombination("HW", 50), 2 * h / (1 + 2 * h), 1e-15);
    EXPECT_EQ(recombination("K", 0), 0.0);
}

TEST(SimulateFiles, WrittenFilesReadBackThroughTheProgramsReaders) {
    const experiment e = simulate({"--chromosomes", "3", "--markers", "6", "--spacing", "12.5", "--lines", "30",
                                   "--crosses", "50", "--seeds", "2", "--environments", "2", "--traits", "2",
                                   "--qtl", "2:25:1:0.5:0:0", "--missing-genotypes", "0.05"});
    const fs::path dir = scratch("read-back");
    Model m = e.model;
    m.opt.map_file = (dir / "map.txt").string();
    m.opt.data_file = (dir / "data.txt").string();
    write_files(m, e.lines, e.crosses, e.obs, e.values);
    const std::unique_ptr<data> pop = load_population(m.opt.map_file, m.opt.data_file);
    ASSERT_EQ(pop->get_chr_num(), 3);
    EXPECT_EQ(pop->get_marker_num(1), 6);
    EXPECT_DOUBLE_EQ(pop->get_pos(1, 5), 62.5);
    EXPECT_EQ(pop->line_num, 30);
    EXPECT_EQ(pop->obs_num, 50 * 2 * 2);
    EXPECT_EQ(pop->get_trait_num(), 2);
    EXPECT_EQ(pop->get_env_num(), 2);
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
                if (c != 1) {
                    EXPECT_EQ(code, p2 == 0 ? 'A' : p2 == 1 ? 'H' : 'B');
                }
            }
    EXPECT_GT(missing, 0);
    EXPECT_LT(missing, 3 * 30 * 6 / 5);
}

TEST(SimulateSeeds, NoiseFreeValuesFollowTheEffectCoding) {
    // One QTL at marker 3 of chromosome 1 with Am 2, Ae 0.5, Dm -1, De 0.25:
    // value = mean + 2 am + 0.5 ae - 1 dm + 0.25 de, with am = 1, 0, -1 for a
    // P1, F1, P2 mother, dm = 1 for an F1 mother. The mother's part is read
    // from her marker genotype; the offspring part must be one of its classes.
    const experiment e = simulate({"--chromosomes", "1", "--markers", "5", "--lines", "40", "--crosses", "120",
                                   "--qtl", "1:20:2:0.5:-1:0.25", "--residual-sd", "0", "--mean", "10"});
    const Model& m = e.model;
    int marker_site = -1;
    for (std::size_t k = 0; k < m.sites[0].size(); ++k)
        if (m.sites[0][k].marker == 2) marker_site = static_cast<int>(k);
    ASSERT_GE(marker_site, 0);
    for (std::size_t j = 0; j < e.obs.size(); ++j) {
        const Line& mother = e.lines[e.crosses[e.obs[j].cross].first];
        const int p2 = mother[0][0][marker_site] + mother[0][1][marker_site];
        const double maternal = 2.0 * (1 - p2) - 1.0 * (p2 == 1);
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
        ++cls[line[0][0][0] + line[0][1][0]];
        for (int h = 0; h < 2; ++h) recombinant += line[0][h][0] != line[0][h][1];
    }
    EXPECT_NEAR(cls[0] / 4000.0, 0.25, 0.02);
    EXPECT_NEAR(cls[1] / 4000.0, 0.50, 0.02);
    EXPECT_NEAR(cls[2] / 4000.0, 0.25, 0.02);
    EXPECT_NEAR(recombinant / 8000.0, recombination("H", 10), 0.01);
}

TEST(SimulateOptions, BadValuesAreRefusedNamingTheOption) {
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
            build_model(parse(c.args));
        } catch (const std::string& m) {
            message = m;
        }
        EXPECT_NE(message.find(c.message), std::string::npos) << c.args[0] << ": got \"" << message << "\"";
    }
}

TEST(SimulateFiles, SameSeedSameFilesOtherSeedOtherData) {
    auto text = [](const std::vector<std::string>& args) {
        const experiment e = simulate(args);
        std::ostringstream out;
        write_data(e.model, e.lines, e.crosses, e.obs, e.values, out);
        return out.str();
    };
    const std::vector<std::string> a = {"--lines", "20", "--crosses", "30", "--qtl", "1:10:1:0:0:0"};
    std::vector<std::string> b = a;
    b.insert(b.end(), {"--seed", "5"});
    EXPECT_EQ(text(a), text(a));
    EXPECT_NE(text(a), text(b));
}

}  // namespace

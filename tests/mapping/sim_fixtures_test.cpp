// The test fixtures plant what their designs say: noise-free data sets of
// each fixture, one effect kind at a time, against the phenotype formula
// evaluated on the parents' marker genotypes as the readers loaded them.
// Maternal effects are checked on every record; offspring effects where the
// parents fix the seed's genotype (both homozygous).
#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "selection/mk_slct.h"
#include "tests/mapping/epi_population.h"
#include "tests/selection/env_population.h"
#include "tests/selection/epi_fixture.h"
#include "tests/selection/sim_population.h"
#include "tests/support/scratch.h"

namespace {

// Number of P2 alleles of `line` at marker k of chromosome c.
int p2_alleles(const data& pop, int c, int line, int k) {
    const char code = pop.geno[c][line][k];
    return code == 'A' ? 0 : code == 'H' ? 1 : 2;
}

struct locus_codes {
    int m, f;  // P2 alleles of mother and father
    // Additive codes: maternal 1, 0, -1; offspring the same when the parents fix it.
    double am() const { return 1 - m; }
    bool fixed() const { return m != 1 && f != 1; }
    double ae() const { return 1 - (m + f) / 2.0; }
    double de() const { return m != f ? 1 : 0; }
};

using locus_at = std::array<int, 2>;  // chromosome, marker

// Compares trait t of every record whose loci `known` accepts with `expected`.
// Returns the number of records compared.
int compare(const data& pop, int t, const std::vector<locus_at>& loci,
            const std::function<bool(const std::vector<locus_codes>&)>& known,
            const std::function<double(const std::vector<locus_codes>&, const std::string& env)>& expected) {
    Vec y;
    pop.get_trait_values(t, y);
    const std::vector<std::string> env = pop.get_env_labels(t);
    int compared = 0;
    for (std::size_t i = 0; i < y.size(); ++i) {
        std::vector<locus_codes> codes;
        for (const locus_at& l : loci)
            codes.push_back(
                {p2_alleles(pop, l[0], pop.parents[t][0][i], l[1]), p2_alleles(pop, l[0], pop.parents[t][1][i], l[1])});
        if (!known(codes)) continue;
        EXPECT_NEAR(y[i], expected(codes, env[i]), 1e-4) << "record " << i;
        ++compared;
    }
    return compared;
}

const auto every = [](const std::vector<locus_codes>&) { return true; };
const auto parents_fix = [](const std::vector<locus_codes>& c) {
    for (const locus_codes& l : c)
        if (!l.fixed()) return false;
    return true;
};

TEST(SimFixtures, SinglePopulationPlantsEveryEffectKindOnItsMarker) {
    // One QTL on marker 3 of chromosome 2 of a map with uneven gaps; the
    // second trait carries the same QTL (own noise, here none).
    sim::design d;
    d.markers = {4, 5};
    d.gaps = {{5.2, 0.5, 10}};
    d.noise_sd = 0;
    d.traits = 2;
    d.replications = 2;
    d.rep_effect = 0.75;
    d.qtls = {{1, 2, 1.5, 0, -0.5, 0}};
    auto pop = sim::load(d, hv_test::scratch_dir().string());
    EXPECT_NEAR(pop->get_pos(0, 3), 15.7, 1e-9);
    EXPECT_EQ(pop->map_func, map_function::kosambi);  // as drawn
    const std::vector<std::string> rep = pop->get_rep_labels(0);
    for (int t = 0; t < 2; ++t) {
        std::size_t i = 0;
        const int n = compare(*pop, t, {{1, 2}}, every, [&](const std::vector<locus_codes>& c, const std::string&) {
            const double step = rep[i++] == "R2" ? 0.75 : 0.0;
            return 10 + step + 1.5 * c[0].am() - 0.5 * (c[0].m == 1);
        });
        EXPECT_EQ(n, 200);
    }
    // Offspring effects, read where the parents fix the seed's genotype.
    d.replications = 0;
    d.traits = 1;
    d.qtls = {{0, 1, 0, 0.8, 0, 0.4}};
    pop = sim::load(d, hv_test::scratch_dir().string());
    const int n = compare(*pop, 0, {{0, 1}}, parents_fix, [](const std::vector<locus_codes>& c, const std::string&) {
        return 10 + 0.8 * c[0].ae() + 0.4 * c[0].de();
    });
    EXPECT_GT(n, 20);
}

TEST(SimFixtures, EnvironmentPopulationPlantsTheEffectsOfEachEnvironment) {
    // Labels in the order of first appearance; every effect kind with a part
    // per environment (the maternal ones on every record, the offspring ones
    // in a second data set); the second trait carries no QTL.
    envsim::design d;
    d.envs = {"Y2", "Y1", "S3"};
    d.env_effect = {0.5, -0.5};  // S3: none
    d.noise_sd = 0;
    d.traits = 2;
    envsim::qtl q(0, 2);
    q.am = 1;
    q.am_e = {0.5, -0.5, 0.25};
    q.dm = -0.4;
    q.dm_e = {0, 0.7};
    d.qtls = {q};
    auto pop = envsim::load(d, hv_test::scratch_dir().string());
    ASSERT_EQ(pop->get_env_labels(0).front(), "Y2");
    const auto index = [&](const std::string& e) { return e == "Y2" ? 0 : e == "Y1" ? 1 : 2; };
    const double env_effect[3] = {0.5, -0.5, 0};
    const double am_e[3] = {0.5, -0.5, 0.25}, dm_e[3] = {0, 0.7, 0};
    EXPECT_EQ(compare(*pop, 0, {{0, 2}}, every,
                      [&](const std::vector<locus_codes>& c, const std::string& e) {
                          const int k = index(e);
                          return 10 + env_effect[k] + (1 + am_e[k]) * c[0].am() + (-0.4 + dm_e[k]) * (c[0].m == 1);
                      }),
              80 * 3);
    EXPECT_EQ(compare(*pop, 1, {}, every,
                      [&](const std::vector<locus_codes>&, const std::string& e) { return 10 + env_effect[index(e)]; }),
              80 * 3);

    envsim::qtl o(1, 3);
    o.ae = 0.8;
    o.ae_e = {-0.3, 0.3, 0.1};
    o.de = 0.6;
    o.de_e = {0, 0.3};
    d.qtls = {o};
    pop = envsim::load(d, hv_test::scratch_dir().string());
    const double ae_e[3] = {-0.3, 0.3, 0.1}, de_e[3] = {0, 0.3, 0};
    const int n = compare(*pop, 0, {{1, 3}}, parents_fix, [&](const std::vector<locus_codes>& c, const std::string& e) {
        const int k = index(e);
        return 10 + env_effect[k] + (0.8 + ae_e[k]) * c[0].ae() + (0.6 + de_e[k]) * c[0].de();
    });
    EXPECT_GT(n, 30);
}

TEST(SimFixtures, EpistaticPairsMultiplyTheCodesOfTheirLoci) {
    // Each fixture's pair form: AmAm * M1 * M2 + AeAe * O1 * O2 + AmAe * M1 * O2 + AeAm * O1 * M2,
    // with an environment part of AmAm where the fixture has environments.
    const auto formula = [](double amam, double aeae, double amae, double aeam) {
        return [=](const std::vector<locus_codes>& c, double amam_e) {
            return 10 + (amam + amam_e) * c[0].am() * c[1].am() + aeae * c[0].ae() * c[1].ae() +
                   amae * c[0].am() * c[1].ae() + aeam * c[0].ae() * c[1].am();
        };
    };
    const auto pair_value = formula(1.2, 0.8, 0.6, -0.4);
    {
        SCOPED_TRACE("epi_population");
        episim::design d;
        d.crosses = 400;
        d.noise_sd = 0;
        d.envs = {"E1", "E2"};
        d.pairs = {episim::pair({0, 1}, {1, 4}, 1.2, 0.8, 0.6, -0.4)};
        d.pairs[0].amam_e = {0.5, -0.5};
        auto pop = episim::load(d, hv_test::scratch_dir().string());
        const int n = compare(*pop, 0, {{0, 1}, {1, 4}}, parents_fix,
                              [&](const std::vector<locus_codes>& c, const std::string& e) {
                                  return pair_value(c, e == "E1" ? 0.5 : -0.5);
                              });
        EXPECT_GT(n, 5);
    }
    {
        SCOPED_TRACE("epi_fixture, one environment");
        sim::design d;
        d.markers = {6, 6};
        d.observations = 800;  // both parents homozygous at both loci in a few records
        d.noise_sd = 0;
        auto pop = epi::load_epistatic(d, {{0, 1, 1, 4, 1.2, 0.8, 0.6, -0.4}}, hv_test::scratch_dir().string());
        const int n = compare(*pop, 0, {{0, 1}, {1, 4}}, parents_fix,
                              [&](const std::vector<locus_codes>& c, const std::string&) { return pair_value(c, 0); });
        EXPECT_GT(n, 5);
    }
    {
        SCOPED_TRACE("epi_fixture, environments");
        envsim::design d;
        d.crosses = 400;
        d.noise_sd = 0;
        d.envs = {"E1", "E2"};
        auto pop = epi::load_epistatic_env(d, {{0, 1, 1, 4, 1.2, 0.8, 0.6, -0.4, {0.5, -0.5}}},
                                           hv_test::scratch_dir().string());
        const int n = compare(*pop, 0, {{0, 1}, {1, 4}}, parents_fix,
                              [&](const std::vector<locus_codes>& c, const std::string& e) {
                                  return pair_value(c, e == "E1" ? 0.5 : -0.5);
                              });
        EXPECT_GT(n, 5);
    }
}

}  // namespace

// The per-trait background against columns written by hand: a small file
// with environments, replications and missing values, whose factor levels
// appear in a different order in each trait.
#include "selection/background_func.h"

#include <gtest/gtest.h>

#include "input/data.h"
#include "input/data_reader.h"
#include "input/map_reader.h"
#include "models/hend3_permu.h"
#include "models/hend3_st.h"
#include "tests/support/scratch.h"

namespace {

const char* const map_text =
    "_Chromosomes 1\n"
    "_MarkerNumbers 3\n"
    "_DistanceUnit cM\n"
    "_MapFunction K\n"
    "*MapBegin*\n"
    "Marker C1\n"
    "1 0\n"
    "2 10\n"
    "3 20\n"
    "*MapEnd*\n";

// T2 is missing on the second and fifth records; over its present records the
// environments run E1 E1 E2 E2 and the replications R2 R1 R2 R2.
const char* const data_text =
    "_Population IF2RND\n"
    "_Mode EMBRYO\n"
    "_Genotypes 4\n"
    "_Observations 6\n"
    "_TotalMarker 3\n"
    "_TraitNumber 2\n"
    "_MarkerCode P1=A P2=B F1=H F1P1=D F1P2=C\n"
    "_Environments yes\n"
    "_Replications yes\n"
    "*MarkerBegin*\n"
    "Line M1 M2 M3;\n"
    "L1 A A B;\n"
    "L2 B B A;\n"
    "L3 A H B;\n"
    "L4 B A A;\n"
    "*MarkerEnd*;\n"
    "*TraitBegin*\n"
    "Env Rep Cross T1 T2;\n"
    "E1 R2 L1xL2 1.5 10;\n"
    "E1 R1 L2xL3 2.5 .;\n"
    "E1 R1 L3xL4 3.5 30;\n"
    "E2 R2 L4xL1 4.5 40;\n"
    "E2 R1 L1xL3 5.5 .;\n"
    "E2 R2 L2xL4 6.5 60;\n"
    "*TraitEnd*;\n";

struct loaded {
    hv_test::temp_dir dir;
    data pop;
    loaded() {
        read_map(dir.write("map.txt", map_text), pop);
        read_data(dir.write("data.txt", data_text), pop);
    }
};

TEST(BackgroundFunc, LoadTraitBuildsTheColumnsOfThePresentObservations) {
    loaded l;
    ASSERT_EQ(l.pop.get_rep_num(), 2);
    ASSERT_EQ(l.pop.get_env_num(), 2);
    struct trait_case {
        int t;
        Vec y;
        Mat U_rep, U_env;  // levels in their order of first appearance in the trait
    };
    const trait_case cases[] = {
        {0,
         {1.5, 2.5, 3.5, 4.5, 5.5, 6.5},
         {{1, 0, 0, 1, 0, 1}, {0, 1, 1, 0, 1, 0}},
         {{1, 1, 1, 0, 0, 0}, {0, 0, 0, 1, 1, 1}}},
        {1, {10, 30, 40, 60}, {{1, 0, 1, 1}, {0, 1, 0, 0}}, {{1, 1, 0, 0}, {0, 0, 1, 1}}},
    };
    for (const trait_case& c : cases) {
        const trait_background b = BackgroundFunc::load_trait(l.pop, c.t, 2, 2);
        EXPECT_EQ(b.y, c.y) << "trait " << c.t;
        EXPECT_EQ(b.obs_num(), static_cast<int>(c.y.size())) << "trait " << c.t;
        EXPECT_EQ(b.X_mean, Mat{Vec(c.y.size(), 1.0)}) << "trait " << c.t;
        EXPECT_EQ(b.U_rep, c.U_rep) << "trait " << c.t;
        EXPECT_EQ(b.U_env, c.U_env) << "trait " << c.t;
    }
    // A factor is built only when the data have several of its levels.
    const trait_background plain = BackgroundFunc::load_trait(l.pop, 1, 1, 1);
    EXPECT_EQ(plain.y, (Vec{10, 30, 40, 60}));
    EXPECT_TRUE(plain.U_rep.empty());
    EXPECT_TRUE(plain.U_env.empty());
    const trait_background env_only = BackgroundFunc::load_trait(l.pop, 1, 1, 2);
    EXPECT_TRUE(env_only.U_rep.empty());
    EXPECT_EQ(env_only.U_env, cases[1].U_env);
}

TEST(BackgroundFunc, TesterPushesTheFilledFactors) {
    loaded l;
    struct tester_case {
        int rep_num, env_num, P;
        int factors, columns;
        double rank, SSE;  // of the base and of y about it, by hand
    };
    // y = (10, 30, 40, 60); replications R2 R1 R2 R2, environments E1 E1 E2 E2.
    const tester_case cases[] = {
        {1, 1, 0, 1, 1, 1, 6200.0 - 140.0 * 140.0 / 4},  // about the mean 35
        {2, 1, 0, 2, 3, 2, 5300.0 - 110.0 * 110.0 / 3},  // R2 about 110 / 3, R1 fitted exactly
        {1, 2, 0, 2, 3, 2, 400.0},                       // E1 about 20, E2 about 50
        {2, 2, 0, 3, 5, 3, 200.0},                       // the second record fitted alone, E2 about 50
        {2, 2, 20, 3, 5, 3, 200.0},
    };
    for (const tester_case& c : cases) {
        const trait_background b = BackgroundFunc::load_trait(l.pop, 1, c.rep_num, c.env_num);
        std::unique_ptr<Hend3_ST> h = BackgroundFunc::new_tester(c.P, b);
        const std::string what =
            "rep " + std::to_string(c.rep_num) + ", env " + std::to_string(c.env_num) + ", P " + std::to_string(c.P);
        EXPECT_EQ(h->n(), 4) << what;
        EXPECT_EQ(h->factor_count(), c.factors) << what;
        EXPECT_EQ(h->column_count(), c.columns) << what;
        EXPECT_EQ(dynamic_cast<Hend3_Permu*>(h.get()) != nullptr, c.P > 0) << what;
        if (c.P > 0) continue;  // its FitBase replaces y by shuffled residuals
        EXPECT_EQ(h->yy(), 100.0 + 900.0 + 1600.0 + 3600.0) << what;
        h->FitBase();
        EXPECT_NEAR(h->rank_base(), c.rank, 1e-12) << what;
        EXPECT_NEAR(h->yy() - h->R_base(), c.SSE, 1e-9) << what;
    }
}

}  // namespace

// Epistasis mapping with environment interactions: crossed locus and pair
// columns, the effect tables against a model built by hand, headers over
// their cells, the kept-line rule through an environment cell, and a whole
// run with the interaction selector on two environments.
#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <sstream>

#include "input/genet_func.h"
#include "mapping/mcim_i.h"
#include "mapping/trait_result.h"
#include "models/mixed_model.h"
#include "numeric/mat_func.h"
#include "selection/mk_slct_i.h"
#include "tests/mapping/edit_result.h"
#include "tests/mapping/epi_map_fixture.h"
#include "tests/selection/env_population.h"
#include "tests/support/scratch.h"
#include "tests/mapping/trait_start.h"

namespace {

std::string padded(const std::string& s, std::size_t w) {
    return s + std::string(w > s.size() ? w - s.size() : 0, ' ');
}

// Start offsets of the cells of a line whose cells have the given widths.
std::vector<std::size_t> offsets(const std::vector<std::size_t>& widths) {
    std::vector<std::size_t> out;
    std::size_t at = 0;
    for (std::size_t w : widths) {
        out.push_back(at);
        at += w;
    }
    return out;
}

// Two chromosomes of 6 markers 10 cM apart, two environments E1 (first) and
// E2; one QTL on marker 3 of chromosome 1 and a pair between marker 2 of
// chromosome 1 and marker 4 of chromosome 2 whose AmAm effect is +1.5 in E1
// and -1.5 in E2, with no main AmAm effect.
class EnvEpiTest : public ::testing::Test {
protected:
    void SetUp() override {
        options.effects = resampling_choice::jackknife();
        d.envs = {"E1", "E2"};
        d.lines = 40;
        d.crosses = 80;
        d.qtls = {{0, 3, 1.0, 0.8, 0, 0}};
        episim::pair p({0, 1}, {1, 3}, 0.0, 0.6);
        p.amam_e = {1.5, -1.5};
        d.pairs = {p};
    }

    std::unique_ptr<MCIM_I> make(const data& pop) {
        auto m = std::make_unique<MCIM_I>(
            std::make_unique<episim::preset_selector>(pop, mk_slct::columns::by_environment), pop, options);
        start_traits(*m, 0);
        m->reset_search_members();
        // QTL at interval 4 (0 cM), pair (interval 2 at 0 cM, interval 10 at 0 cM).
        edit_result(*m, 0, [](trait_result& r) { r.qtl = {locus{4, 0, 25, 35, -1, {}}}; });
        edit_epistasis(*m, 0, [](epistasis_result& e) {
            e.pairs = {episim::placed_pair(episim::place(2, 0, 5, 15), episim::place(10, 0, 25, 38))};
        });
        return m;
    }

    episim::design d;
    mapping_options options;
};

TEST_F(EnvEpiTest, LocusAndPairColumnsAreCrossedWithEachEnvironment) {
    auto pop = episim::load(d, hv_test::scratch_dir().string());
    auto m = make(*pop);
    const Mat env = envsim::env_indicators(*pop, 0);
    ASSERT_EQ(env.size(), 2u);

    Mat a1, d1, a2, d2, X;
    m->qtl_X_a(0, 3, 4.0, a1);
    m->qtl_X_d(0, 3, 4.0, d1);
    m->qtl_X(0, 3, 4.0, X);
    EXPECT_EQ(X, envsim::cross_by_hand({a1[0], a1[1], d1[0], d1[1]}, env));

    m->qtl_X_a(0, 9, 2.0, a2);
    m->qtl_X_d(0, 9, 2.0, d2);
    m->epi_X(0, a1, a2, X);
    Mat plain(4, Vec(a1[0].size()));
    for (std::size_t i = 0; i < plain[0].size(); ++i) {
        plain[0][i] = a2[0][i] * a1[0][i];
        plain[1][i] = a2[1][i] * a1[1][i];
        plain[2][i] = a2[1][i] * a1[0][i];
        plain[3][i] = a2[0][i] * a1[1][i];
    }
    ASSERT_EQ(X.size(), 8u);
    EXPECT_EQ(X, envsim::cross_by_hand(plain, env));
}

TEST_F(EnvEpiTest, TablesReadTheModelBuiltInTheStatedOrder) {
    auto pop = episim::load(d, hv_test::scratch_dir().string());
    auto m = make(*pop);
    m->estimate_effects(4);

    // y = mean + env (random) + QTL: Am Ae (fixed), AmE AeE, Dm De, DmE DeE
    //   + pair: AmAm (fixed), AmAmE, AeAe, AeAeE, AmAe, AmAeE, AeAm, AeAmE.
    mixed_model model;
    model.import(m->get_background(0).y);
    model.push_back_X(m->get_background(0).X_mean);
    model.push_back_U(m->get_background(0).U_env);
    Mat a, dom, a2, crossed;
    m->qtl_X_a(0, 4, 0, a);
    m->qtl_X_d(0, 4, 0, dom);
    for (const Mat* table : {&a, &dom}) {
        model.push_back_X(*table);
        for (const Vec& c : *table) {
            MatFunc::coeff_interaction(c, m->get_background(0).U_env, crossed);
            model.push_back_U(crossed);
        }
    }
    m->qtl_X_a(0, 2, 0, a);
    m->qtl_X_a(0, 10, 0, a2);
    const int factors[4][2] = {{0, 0}, {1, 1}, {1, 0}, {0, 1}};
    for (const auto& f : factors) {
        Vec c;
        MatFunc::comp_product(a2[f[0]], a[f[1]], c);
        model.push_back_X(c);
        MatFunc::coeff_interaction(c, m->get_background(0).U_env, crossed);
        model.push_back_U(crossed);
    }
    model._var_method = variance_method::minque1;
    model._fix_method = fixed_method::gls;
    model._pred_method = prediction_method::lup;
    model.jackknife(true, 2);

    // Fixed: mean, Am, Ae, Dm, De, AmAm, AeAe, AmAe, AeAm. Random: env, AmE,
    // AeE, DmE, DeE, AmAmE, AeAeE, AmAeE, AeAmE.
    const fitted_effects e = m->get_result(0).effects;
    ASSERT_EQ(e.pairs.size(), 1u);
    for (int kind = 0; kind < 4; ++kind) {
        EXPECT_EQ(e.pairs[0].est[kind], model._b[5 + kind]) << kind;
        EXPECT_EQ(e.pairs[0].p[kind], model._b_p[5 + kind]) << kind;
        EXPECT_EQ(e.pairs[0].env_est[kind], model._e[5 + kind]) << kind;
        EXPECT_EQ(e.pairs[0].env_p[kind], model._e_p[5 + kind]) << kind;
    }
    EXPECT_EQ(m->get_pop_mean(0), model._b[0]);
    // The environment-specific AmAm is found in its environment cells.
    EXPECT_GT(e.pairs[0].env_est[MCIM_I::AmAm][0], 0.0);
    EXPECT_LT(e.pairs[0].env_est[MCIM_I::AmAm][1], 0.0);

    // The pair row: head, then per kind estimate, SE, p-value and two
    // environment cells of prediction and p-value.
    std::ostringstream row;
    row.setf(std::ios::fixed, std::ios::floatfield);
    row.setf(std::ios::left, std::ios::adjustfield);
    row.precision(4);
    m->write_row_head(2, row, 15, true, 0, 5, 15);
    m->write_row_head(10, row, 15, true, 0, 25, 38);
    for (int kind = 0; kind < 4; ++kind) {
        row << std::setw(12) << model._b[5 + kind] << std::setw(12) << model._b_se[5 + kind];
        row.precision(6);
        row << std::setw(12) << model._b_p[5 + kind];
        row.precision(4);
        for (int e = 0; e < 2; ++e) {
            row << std::setw(12) << model._e[5 + kind][e];
            row.precision(6);
            row << std::setw(12) << model._e_p[5 + kind][e];
            row.precision(4);
        }
    }
    ASSERT_EQ(m->get_epi_effect_lines(0).size(), 2u);
    EXPECT_EQ(m->get_epi_effect_lines(0)[1], row.str());
    // No heritabilities in this class.
    EXPECT_EQ(m->get_h2_text(0), "");
    EXPECT_EQ(m->get_epi_h2_text(0), "");
}

TEST_F(EnvEpiTest, HeaderTitlesStandOverTheirCells) {
    auto pop = episim::load(d, hv_test::scratch_dir().string());
    auto m = make(*pop);
    m->estimate_effects(4);
    const int vw = 12;

    // Widths of the cells of a row: 4 head cells, then per kind 3 fixed cells
    // and 2 cells per environment; the header has a title per cell.
    for (const bool pair : {false, true}) {
        SCOPED_TRACE(pair ? "epistasis table" : "QTL table");
        std::vector<std::string> titles;
        std::vector<std::size_t> widths;
        const std::vector<std::string> head =
            pair ? std::vector<std::string>{"QTL_i", "interval_i", "position_i", "range_i",
                                            "QTL_j", "interval_j", "position_j", "range_j"}
                 : std::vector<std::string>{"QTL", "interval", "position", "range"};
        const std::size_t head_widths[4] = {10, 15, 12, 15};
        for (std::size_t i = 0; i < head.size(); ++i) {
            titles.push_back(head[i]);
            widths.push_back(head_widths[i % 4]);
        }
        const std::vector<std::string> kinds = pair ? std::vector<std::string>{"AmAm", "AeAe", "AmAe", "AeAm"}
                                                    : std::vector<std::string>{"Am", "Ae", "Dm", "De"};
        for (const std::string& k : kinds) {
            titles.insert(titles.end(), {k, "SE", "P-Value"});
            widths.insert(widths.end(), {vw, vw, vw});
            for (int e = 1; e <= 2; ++e) {
                titles.insert(titles.end(), {k + "E" + std::to_string(e), "P-Value"});
                widths.insert(widths.end(), {vw, vw});
            }
        }
        std::string expected;
        for (std::size_t i = 0; i < titles.size(); ++i) expected += padded(titles[i], widths[i]);
        const std::vector<std::string>& lines = pair ? m->get_epi_effect_lines(0) : m->get_effect_lines(0);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], expected);
        // Every title starts where its cell starts in the row.
        const std::string& r = lines[1];
        ASSERT_EQ(r.size(), expected.size());
        for (std::size_t at : offsets(widths)) {
            EXPECT_NE(lines[0][at], ' ') << at;
            EXPECT_NE(r[at], ' ') << at;
            if (at > 0) {
                EXPECT_EQ(r[at - 1], ' ') << at;
            }
        }
    }
}

TEST_F(EnvEpiTest, PairKeptThroughOneEnvironmentCell) {
    auto pop = episim::load(d, hv_test::scratch_dir().string());
    auto m = make(*pop);
    m->estimate_effects(4);
    double fixed_min = 1, env_min = 1;
    const effect_estimates pair = m->get_result(0).effects.pairs.at(0);
    for (int kind = 0; kind < 4; ++kind) {
        fixed_min = std::min(fixed_min, pair.p[kind]);
        for (double p : pair.env_p[kind]) env_min = std::min(env_min, p);
    }
    ASSERT_LT(env_min, fixed_min);

    // At the level of the smallest fixed p-value only an environment cell is
    // significant, and it keeps the line.
    options.SL_QTL = fixed_min;
    m->set_options(options);
    m->estimate_effects(4);
    EXPECT_TRUE(m->get_result(0).pair_tests.at(0).kept);
    EXPECT_EQ(m->get_epi_effect_lines(0).size(), 2u);
    options.SL_QTL = env_min;
    m->set_options(options);
    m->estimate_effects(4);
    EXPECT_FALSE(m->get_result(0).pair_tests.at(0).kept);
    EXPECT_EQ(m->get_epi_effect_lines(0).size(), 1u);
}

TEST_F(EnvEpiTest, WholeRunFindsTheEnvironmentSpecificPair) {
    options.thresholds = threshold_choice::permutation(100);
    options.walk_speed = 2;
    d.crosses = 150;
    d.noise_sd = 0.7;
    d.pairs[0].amam_e = {2.0, -2.0};
    auto pop = episim::load(d, hv_test::scratch_dir().string());
    MCIM_I m(std::make_unique<mk_slct_I>(*pop, mk_slct::columns::by_environment), *pop, options);
    std::ostringstream console;
    run_mapping(m, console);
    bool found = false;
    for (const epistatic_pair& pair : m.get_epi_pairs(0)) {
        const locus& l1 = pair.loci[0];
        const locus& l2 = pair.loci[1];
        const int c1 = pop->get_chr_of(l1.interval), c2 = pop->get_chr_of(l2.interval);
        const double x1 = pop->get_pos(c1, pop->get_pos_in_chr(l1.interval)) + l1.pos;
        const double x2 = pop->get_pos(c2, pop->get_pos_in_chr(l2.interval)) + l2.pos;
        found = found || (c1 == 0 && c2 == 1 && std::fabs(x1 - 10) <= 10 && std::fabs(x2 - 30) <= 10);
    }
    EXPECT_TRUE(found);
    std::ostringstream os;
    m.output(os, 4, 15, true, true);
    EXPECT_NE(os.str().find("\n_epistasis_effect\n"), std::string::npos);
    EXPECT_EQ(os.str().substr(0, 12), "_trait1 T1\n\n");
}

}  // namespace

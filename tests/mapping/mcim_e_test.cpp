// Environment-interaction mapping: the crossed QTL columns, the effect table
// (header, cells, and values against a mixed model built here) by the
// jackknife with prediction and by Gibbs sampling, the order of the
// environments, a trait without QTL, and whole runs on simulated data.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>

#include "input/population_loader.h"
#include "input/genet_func.h"
#include "mapping/effect_order.h"
#include "mapping/mcim.h"
#include "mapping/result_writer.h"
#include "mapping/trait_result.h"
#include "models/mixed_model.h"
#include "selection/mk_slct.h"
#include "tests/mapping/edit_result.h"
#include "tests/selection/env_population.h"
#include "tests/support/scratch.h"
#include "tests/mapping/trait_start.h"

namespace {

// The estimate and the p-value of effect `kind` of QTL q of trait 0, read
// from the trait's result (its estimates are in table order).
effect_estimates qtl_effects(const MCIM& m, int q) { return m.get_result(0).effects.qtl.at(q); }
double estimate_of(const MCIM& m, qtl_effect kind, int q) { return qtl_effects(m, q).est[table_index(kind)]; }
double p_value_of(const MCIM& m, qtl_effect kind, int q) { return qtl_effects(m, q).p[table_index(kind)]; }

using hv_test::read_file;

// The text of the cell of `width` characters at `from`, without its padding;
// empty when the line is too short or the text fills the whole cell.
std::string cell(const std::string& line, std::size_t from, std::size_t width) {
    if (line.size() < from + width) return "";
    std::string c = line.substr(from, width);
    const std::size_t end = c.find_last_not_of(' ');
    if (end == std::string::npos || end + 1 == width) return "";
    return c.substr(0, end + 1);
}

std::string fixed(double v, int decimals) {
    std::ostringstream os;
    os.setf(std::ios::fixed, std::ios::floatfield);
    os.precision(decimals);
    os << v;
    return os.str();
}

std::string padded(const std::string& text, int width) {
    std::ostringstream os;
    os << std::left << std::setw(width) << text;
    return os.str();
}

// Two environments, Y2 before Y1 in the file; a maternal additive QTL on
// marker 3 of chromosome 1 (20 cM) whose effect is 1.8 in Y2 and -0.2 in Y1,
// and an offspring additive QTL without interaction on marker 4 of
// chromosome 2 (30 cM). Trait 2 is noise.
envsim::design two_environments() {
    envsim::design d;
    d.markers = {6, 6};
    d.lines = 50;
    d.crosses = 120;
    d.envs = {"Y2", "Y1"};
    d.env_effect = {0.4, -0.4};
    envsim::qtl q1{0, 2};
    q1.am = 0.8;
    q1.am_e = {1.0, -1.0};
    envsim::qtl q2{1, 3};
    q2.ae = 1.5;
    d.qtls = {q1, q2};
    d.traits = 2;
    return d;
}

// Four cells of the row head, then cells of `vw`.
constexpr int iw = 15;  // marker names of 5 characters
constexpr int vw = 12;  // _max_decimal 4
constexpr std::size_t head = 10 + iw + 12 + 15;
std::string value_cell(const std::string& row, int c) { return cell(row, head + vw * c, vw); }

class EnvMappingTest : public ::testing::Test {
protected:
    mapping_options options;

    // QTL of trait 0 placed by hand: (interval, cM in interval).
    static void place(MCIM& m, const std::vector<std::pair<int, double>>& qtl) {
        start_traits(m, 0);
        std::vector<locus> loci;
        for (const auto& q : qtl) {
            locus l;
            l.interval = q.first;
            l.pos = q.second;
            l.lower = q.second;
            l.upper = q.second + 3;
            loci.push_back(l);
        }
        edit_result(m, 0, [&](trait_result& r) { r.qtl = loci; });
    }

    // The QTL model of trait 0 built here, column by column, in the order
    // mean, environments, then per QTL Am, Ae, AmE, AeE, Dm, De, DmE, DeE.
    static void reference_model(const data& pop, const MCIM& m, const std::vector<std::pair<int, double>>& qtl,
                                mixed_model& model) {
        const Mat env = envsim::env_indicators(pop, 0);
        model.import(m.get_background(0).y);
        model.push_back_X(m.get_background(0).X_mean);
        model.push_back_U(env);
        for (const auto& q : qtl) {
            const int c = pop.get_chr_of(q.first), k = pop.get_pos_in_chr(q.first);
            const double rl = GenetFunc::r(q.second, pop.map_func),
                         rr = GenetFunc::r(pop.get_dist(c, k + 1) - q.second, pop.map_func);
            Mat a, d;
            pop.qtl_coeff_a(a, 0, c, k, rl, rr);
            pop.qtl_coeff_d(d, 0, c, k, rl, rr);
            for (const Mat* part : {&a, &d}) {
                model.push_back_X(*part);
                for (const Vec& column : *part) model.push_back_U(envsim::cross_by_hand({column}, env));
            }
        }
        model._var_method = variance_method::minque1;
        model._fix_method = fixed_method::gls;
        model._pred_method = prediction_method::lup;
    }

    // Checks every cell of the QTL rows of trait 0 against the model.
    static void expect_rows(const MCIM& m, const mixed_model& model, std::size_t qtl) {
        const std::vector<std::string>& lines = m.get_effect_lines(0);
        ASSERT_EQ(lines.size(), qtl + 1);
        for (std::size_t q = 0; q < qtl; ++q) {
            SCOPED_TRACE("QTL " + std::to_string(q + 1));
            const std::string& row = lines[q + 1];
            EXPECT_EQ(row.size(), head + 24 * vw) << row;
            int c = 0;
            // Am, Ae, Dm, De: estimate and p-value.
            for (int j = 0; j < 4; ++j) {
                const std::size_t i = 1 + 4 * q + j;
                EXPECT_EQ(value_cell(row, c++), fixed(model._b[i], 4)) << "effect " << j;
                EXPECT_EQ(value_cell(row, c++), fixed(model._b_p[i], 6)) << "effect " << j;
            }
            // AmE, AeE, DmE, DeE (components 1 + 4q + j): per environment
            // the prediction and its p-value.
            for (int j = 0; j < 4; ++j) {
                const std::size_t comp = 1 + 4 * q + j;
                ASSERT_EQ(model._e[comp].size(), 2u);
                for (int e = 0; e < 2; ++e) {
                    EXPECT_EQ(value_cell(row, c++), fixed(model._e[comp][e], 4)) << "interaction " << j << " env " << e;
                    EXPECT_EQ(value_cell(row, c++), fixed(model._e_p[comp][e], 6))
                        << "interaction " << j << " env " << e;
                }
            }
        }
    }
};

TEST_F(EnvMappingTest, QtlColumnsAreTheFourEffectColumnsTimesEachEnvironment) {
    envsim::design d = two_environments();
    d.envs = {"S3", "S1", "S2"};
    d.crosses = 40;
    auto pop = envsim::load(d, hv_test::scratch_dir().string());
    MCIM m(std::make_unique<mk_slct>(*pop, mk_slct::columns::by_environment), *pop, options);
    start_traits(m, 0);
    const Mat env = envsim::env_indicators(*pop, 0);
    ASSERT_EQ(env.size(), 3u);
    for (const auto& [g, x] : std::vector<std::pair<int, double>>{{1, 0.0}, {3, 4.0}, {10, 9.0}}) {
        const int c = pop->get_chr_of(g), k = pop->get_pos_in_chr(g);
        Mat a, dom;
        pop->qtl_coeff_a(a, 0, c, k, GenetFunc::r(x, pop->map_func), GenetFunc::r(10 - x, pop->map_func));
        pop->qtl_coeff_d(dom, 0, c, k, GenetFunc::r(x, pop->map_func), GenetFunc::r(10 - x, pop->map_func));
        const Mat effects = {a[0], a[1], dom[0], dom[1]};  // Am, Ae, Dm, De
        Mat X;
        m.qtl_X(0, g, x, X);
        ASSERT_EQ(X.size(), 12u);
        EXPECT_EQ(X, envsim::cross_by_hand(effects, env)) << "interval " << g << " at " << x;
        Mat dominance;
        m.qtl_X_d(0, g, x, dominance);
        EXPECT_EQ(dominance, (Mat{dom[0], dom[1]})) << "dominance columns stay uncrossed";
    }
}

TEST_F(EnvMappingTest, JackknifeTableHasTheMainAndPerEnvironmentCells) {
    options.effects = resampling_choice::jackknife();
    auto pop = envsim::load(two_environments(), hv_test::scratch_dir().string());
    MCIM m(std::make_unique<mk_slct>(*pop, mk_slct::columns::by_environment), *pop, options);
    const std::vector<std::pair<int, double>> qtl = {{3, 0.0}, {10, 4.0}};
    place(m, qtl);
    m.estimate_effects(4);

    std::string header = padded("QTL", 10) + padded("interval", iw) + padded("position", 12) + padded("range", 15);
    for (const qtl_effect kind : table_order) header += padded(effect_name(kind), vw) + padded("P-Value", 12);
    for (const char* kind : {"AmE", "AeE", "DmE", "DeE"})
        for (int e = 1; e <= 2; ++e) header += padded(kind + std::to_string(e), vw) + padded("P-Value", 12);
    const std::vector<std::string>& lines = m.get_effect_lines(0);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], header);
    EXPECT_EQ(lines[1].substr(0, head), "1-3       C1M03-C1M04    20.0        0.0-3.0        ");
    EXPECT_EQ(lines[2].substr(0, head), "2-4       C2M04-C2M05    34.0        4.0-7.0        ");

    mixed_model model;
    reference_model(*pop, m, qtl, model);
    model.jackknife(true, 2);
    expect_rows(m, model, 2);
    EXPECT_EQ(m.get_pop_mean(0), model._b[0]);
    EXPECT_EQ(estimate_of(m, qtl_effect::Ae, 1), model._b[1 + 4 + 1]);
    EXPECT_EQ(p_value_of(m, qtl_effect::Dm, 0), model._b_p[1 + 2]);

    // Trait 2 has no QTL and no table; no heritability text is made.
    EXPECT_TRUE(m.get_effect_lines(1).empty());
    ASSERT_EQ(m.get_trait_num(), 2);
    for (int t = 0; t < 2; ++t) {
        EXPECT_EQ(m.get_h2_text(t), "");
        EXPECT_EQ(m.get_var_comp_text(t), "");
    }
    std::ostringstream os;
    m.output(os, 4, 15, false, false);
    std::string expected = "_trait 1 T1\n\n_QTL_effect\n";
    for (const std::string& line : lines) expected += line + ";\n";
    expected += "_trait 2 T2\n\n";
    EXPECT_EQ(os.str(), expected);
}

TEST_F(EnvMappingTest, GibbsTableReadsTheSampledModel) {
    options.effects = resampling_choice::gibbs(100);
    auto pop = envsim::load(two_environments(), hv_test::scratch_dir().string());
    MCIM m(std::make_unique<mk_slct>(*pop, mk_slct::columns::by_environment), *pop, options);
    const std::vector<std::pair<int, double>> qtl = {{3, 0.0}};
    place(m, qtl);
    m.estimate_effects(4);
    mixed_model model;
    reference_model(*pop, m, qtl, model);
    model.gibbs_sampling(100);  // the run's sample size, as the mapping hands it over
    expect_rows(m, model, 1);
}

TEST_F(EnvMappingTest, InteractionPredictionsFollowTheFirstAppearanceOfTheLabels) {
    options.effects = resampling_choice::jackknife();
    // The same effects by label (AmE +1.0 in Y2, -1.0 in Y1), the labels
    // written in either order.
    struct order_case {
        std::vector<std::string> envs;
        Vec env_effect, am_e;
        bool first_positive;
    };
    const std::vector<order_case> cases = {
        {{"Y2", "Y1"}, {0.4, -0.4}, {1.0, -1.0}, true},
        {{"Y1", "Y2"}, {-0.4, 0.4}, {-1.0, 1.0}, false},
    };
    for (const order_case& c : cases) {
        SCOPED_TRACE("first label " + c.envs[0]);
        envsim::design d = two_environments();
        d.envs = c.envs;
        d.env_effect = c.env_effect;
        d.qtls[0].am_e = c.am_e;
        auto pop = envsim::load(d, hv_test::scratch_dir().string());
        ASSERT_EQ(pop->get_env_labels(0)[0], c.envs[0]);
        MCIM m(std::make_unique<mk_slct>(*pop, mk_slct::columns::by_environment), *pop, options);
        place(m, {{3, 0.0}, {10, 0.0}});
        m.estimate_effects(4);
        const std::string& row = m.get_effect_lines(0)[1];
        // Cells 8 .. 11: AmE1 and its p-value, AmE2 and its p-value.
        const double first = std::stod(value_cell(row, 8)), second = std::stod(value_cell(row, 10));
        EXPECT_EQ(first > 0, c.first_positive) << row;
        EXPECT_EQ(second < 0, c.first_positive) << row;
        EXPECT_LT(std::stod(value_cell(row, 9)), 0.05) << row;
        EXPECT_LT(std::stod(value_cell(row, 11)), 0.05) << row;
        // The main maternal additive effect is the mean over the environments.
        EXPECT_NEAR(estimate_of(m, qtl_effect::Am, 0), 0.8, 0.3);
        EXPECT_LT(p_value_of(m, qtl_effect::Am, 0), 0.01);
    }
}

TEST_F(EnvMappingTest, WholeRunFindsTheQtlAndItsEnvironmentInteraction) {
    options.thresholds = threshold_choice::permutation(50);
    options.effects = resampling_choice::jackknife();
    const std::string dir = hv_test::scratch_dir().string();
    auto pop = envsim::load(two_environments(), dir);
    MCIM m(std::make_unique<mk_slct>(*pop, mk_slct::columns::by_environment), *pop, options);
    std::ostringstream console;
    run_mapping(m, console);
    EXPECT_EQ(console.str(),
              "Marker interval selection ......\n\n"
              "Marker interval selection complete!\n\n"
              "1D genome scan for single-locus effect QTLs ......\n\n"
              "1D genome scan complete!\n\n"
              "Now perform genetic effect estimation ......\n\n"
              "Computation complete, have fun!\n\n");

    // Every scan test carries the 4 effects in both environments.
    EXPECT_EQ(m.get_scan_F(0).size(), 100u);

    // QTL at 20 cM on chromosome 1 (interval 2 or 3) and 30 cM on chromosome 2 (intervals 9, 10).
    const std::vector<locus>& q = m.get_qtl(0);
    ASSERT_EQ(q.size(), 2u);
    EXPECT_NEAR(10 * (q[0].interval - 1) + q[0].pos, 20, 5);
    EXPECT_NEAR(10 * (q[1].interval - 7) + q[1].pos, 30, 5);
    const std::string& row = m.get_effect_lines(0)[1];
    EXPECT_GT(std::stod(value_cell(row, 8)), 0) << row;   // AmE1 (Y2)
    EXPECT_LT(std::stod(value_cell(row, 10)), 0) << row;  // AmE2 (Y1)
    EXPECT_LT(std::stod(value_cell(row, 9)), 0.05) << row;
    EXPECT_LT(std::stod(value_cell(row, 11)), 0.05) << row;
    EXPECT_NEAR(estimate_of(m, qtl_effect::Am, 0), 0.8, 0.3);
    EXPECT_NEAR(estimate_of(m, qtl_effect::Ae, 1), 1.5, 0.5);

    // The result file carries the table; its companion file only the trait lines.
    write_results(m, dir + "/result.txt", 4, 15, true, true);
    const std::string result = read_file(dir + "/result.txt");
    EXPECT_NE(result.find("_QTL_effect\n" + m.get_effect_lines(0)[0] + ";\n"), std::string::npos);
    EXPECT_EQ(read_file(dir + "/result.txt.h2.txt"), "_trait 1 T1\n\n_trait 2 T2\n\n");
}

TEST_F(EnvMappingTest, ExampleDataGiveTheirThreeQtlAndTheOffspringInteraction) {
    options.thresholds = threshold_choice::permutation(100);
    options.effects = resampling_choice::gibbs(1000);
    auto pop = load_population(HV_SOURCE_DIR "/examples/two-environments/map.txt",
                               HV_SOURCE_DIR "/examples/two-environments/data.txt");
    ASSERT_EQ(pop->get_env_labels(0)[0], "E1");
    MCIM m(std::make_unique<mk_slct>(*pop, mk_slct::columns::by_environment), *pop, options);
    std::ostringstream console;
    run_mapping(m, console);
    // True QTL: 35 cM on chromosome 1 (Am), 62 cM on chromosome 2 (Ae, with
    // AeE +0.6 in E1 and -0.6 in E2), 45 cM on chromosome 4 (Am, Dm).
    const std::vector<std::string>& lines = m.get_effect_lines(0);
    ASSERT_EQ(lines.size(), 4u);
    const char* heads[3] = {"1-4", "2-7", "4-5"};
    const double position[3] = {35, 62, 45};
    for (int q = 0; q < 3; ++q) {
        EXPECT_EQ(cell(lines[q + 1], 0, 10), heads[q]) << lines[q + 1];
        EXPECT_NEAR(std::stod(cell(lines[q + 1], 10 + iw, 12)), position[q], 3) << lines[q + 1];
    }
    EXPECT_NEAR(estimate_of(m, qtl_effect::Am, 0), 0.9, 0.2);
    EXPECT_NEAR(estimate_of(m, qtl_effect::Ae, 1), 0.7, 0.2);
    EXPECT_NEAR(estimate_of(m, qtl_effect::Am, 2), 0.5, 0.2);
    EXPECT_NEAR(estimate_of(m, qtl_effect::Dm, 2), 0.6, 0.3);
    // AeE1 and AeE2 of the second QTL (cells 12 and 14) carry the interaction:
    // E1 above E2 by more than any other interaction of the table.
    const std::string& row = lines[2];
    const double contrast = std::stod(value_cell(row, 12)) - std::stod(value_cell(row, 14));
    EXPECT_GT(contrast, 0.6) << row;
    for (int q = 0; q < 3; ++q)
        for (int c = 8; c < 24; c += 4) {
            if (q == 1 && c == 12) continue;
            const double other = std::stod(value_cell(lines[q + 1], c)) - std::stod(value_cell(lines[q + 1], c + 2));
            EXPECT_LT(std::abs(other), contrast) << "cells " << c << ", " << c + 2 << " of " << lines[q + 1];
        }
}

}  // namespace

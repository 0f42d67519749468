// Effect estimation with epistatic pairs: the reading positions against an
// independent least-squares fit, the retained-line rule, variances and
// heritabilities, and the per-trait texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "mapping/trait_result.h"
#include "tests/mapping/edit_result.h"
#include "tests/mapping/epi_map_fixture.h"
#include "tests/support/reference_linalg.h"
#include "tests/support/scratch.h"
#include "tests/mapping/trait_start.h"

namespace {

using test_la::ols;

// Per pair of trait t, 1 when the result keeps its row in the epistasis
// table.
std::vector<int> kept_pairs(const MCIM_I& m, int t) {
    std::vector<int> kept;
    for (const group_tests& g : m.get_result(t).pair_tests) kept.push_back(g.kept ? 1 : 0);
    return kept;
}

// Three chromosomes of 6 markers 10 cM apart: intervals 1-5, 7-11, 13-17.
// Trait 1 has QTL on marker 3 of chromosome 1 and marker 4 of chromosome 2
// and a strong pair between marker 2 of chromosome 2 and marker 3 of
// chromosome 3; trait 2 is noise.
class EffectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        options.effects = resampling_choice::jackknife();
        episim::design d;
        d.markers = {6, 6, 6};
        d.lines = 30;
        d.crosses = 90;
        d.traits = 2;
        d.qtls = {{0, 2, 1.0, 0.8, 0, 0}, {1, 3, 0.8, 1.0, 0, 0}};
        d.pairs = {episim::pair({1, 1}, {2, 2}, 1.2, 1.0, 0.6, 0.5)};
        d.seed = 20240612;  // a data set in which the pair's AmAm is significant (p 0.013) in the jackknife table
        pop = episim::load(d, hv_test::scratch_dir().string());
        m = std::make_unique<MCIM_I>(std::make_unique<episim::preset_selector>(*pop), *pop);
        m->set_options(options);
        start_traits(*m, 0);
        m->reset_search_members();
        // Trait 1: both QTL and two pairs (the real one, then one on null
        // loci); trait 2: one QTL, no pair.
        edit_result(*m, 0, [](trait_result& r) {
            r.qtl = {locus{3, 0, 15, 25, -1, {}}, locus{10, 0, 26, 38, -1, {}}};
            r.epistasis->pairs = {episim::placed_pair(episim::place(8, 0, 5, 15), episim::place(15, 0, 12, 28)),
                                  episim::placed_pair(episim::place(4, 2, 31, 35), episim::place(16, 5, 30, 41))};
        });
        edit_result(*m, 1, [](trait_result& r) { r.qtl = {locus{3, 4, 20, 40, -1, {}}}; });
    }

    std::unique_ptr<data> pop;
    mapping_options options;
    std::unique_ptr<MCIM_I> m;
};

TEST_F(EffectsTest, EstimatesAreReadAtTheirPositionsInTheFixedEffects) {
    m->estimate_effects(4);
    ASSERT_EQ(m->get_result(0).effects.qtl.size(), 2u);
    ASSERT_EQ(m->get_result(0).effects.pairs.size(), 2u);

    // One environment, no replications: the model has the residual only, so
    // its fixed effects are the least-squares coefficients of
    // mean, Am Ae Dm De of each QTL, AmAm of each pair, AeAe, AmAe, AeAm.
    Mat X = m->get_background(0).X_mean;
    Mat a, d;
    for (int q = 0; q < 2; ++q) {
        m->qtl_X_a(0, m->get_qtl(0)[q].interval, m->get_qtl(0)[q].pos, a);
        m->qtl_X_d(0, m->get_qtl(0)[q].interval, m->get_qtl(0)[q].pos, d);
        X.insert(X.end(), {a[0], a[1], d[0], d[1]});
    }
    std::vector<Mat> pair_tables(2), pair_tables2(2);
    for (int k = 0; k < 2; ++k) {
        const epistatic_pair& pair = m->get_epi_pairs(0)[k];
        m->qtl_X_a(0, pair.loci[0].interval, pair.loci[0].pos, pair_tables[k]);
        m->qtl_X_a(0, pair.loci[1].interval, pair.loci[1].pos, pair_tables2[k]);
    }
    // kind: (column of locus 2, column of locus 1); 0 maternal, 1 offspring.
    const int factors[4][2] = {{0, 0}, {1, 1}, {1, 0}, {0, 1}};
    for (const auto& f : factors)
        for (int k = 0; k < 2; ++k) {
            Vec c(m->get_background(0).y.size());
            for (std::size_t i = 0; i < c.size(); ++i) c[i] = pair_tables2[k][f[0]][i] * pair_tables[k][f[1]][i];
            X.push_back(c);
        }
    const Vec b = ols(X, m->get_background(0).y);
    ASSERT_EQ(b.size(), 17u);

    EXPECT_NEAR(m->get_pop_mean(0), b[0], 1e-6);
    // The result's estimates: Am, Ae, Dm, De per QTL; AmAm, AeAe, AmAe, AeAm per pair.
    const fitted_effects e = m->get_result(0).effects;
    ASSERT_EQ(e.qtl.size(), 2u);
    ASSERT_EQ(e.pairs.size(), 2u);
    for (int q = 0; q < 2; ++q)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(e.qtl[q].est[j], b[1 + 4 * q + j], 1e-6) << q << " " << j;
    for (int kind = 0; kind < 4; ++kind)
        for (int k = 0; k < 2; ++k) EXPECT_NEAR(e.pairs[k].est[kind], b[9 + 2 * kind + k], 1e-6) << kind << " " << k;

    // The second trait has no pair: no epistasis table, a one-line-break text.
    EXPECT_TRUE(m->get_result(1).effects.pairs.empty());
    EXPECT_TRUE(m->get_epi_effect_lines(1).empty());
    EXPECT_EQ(m->get_epi_h2_text(1), "\n");
    EXPECT_EQ(m->get_result(1).effects.qtl.size(), 1u);
}

TEST_F(EffectsTest, PairLinesAreKeptOnlyWithASignificantCell) {
    m->estimate_effects(4);
    double null_min = 1;
    const effect_estimates null_pair = m->get_result(0).effects.pairs.at(1);
    for (int kind = 0; kind < 4; ++kind) null_min = std::min(null_min, null_pair.p[kind]);
    const Vec null_estimates{null_pair.est[0], null_pair.est[1]};
    ASSERT_GT(null_min, 1e-3);

    // At a level equal to the null pair's smallest p-value nothing in its line
    // is significant.
    options.SL_QTL = null_min;
    m->set_options(options);
    m->estimate_effects(4);
    EXPECT_EQ(kept_pairs(*m, 0), (std::vector<int>{1, 0}));
    ASSERT_EQ(m->get_epi_effect_lines(0).size(), 2u);  // header and the real pair
    EXPECT_EQ(m->get_epi_effect_lines(0)[1].substr(0, 10), "2-2       ");
    // Its estimates still come from the model.
    const effect_estimates again = m->get_result(0).effects.pairs.at(1);
    EXPECT_EQ(again.est[0], null_estimates[0]);
    EXPECT_EQ(again.est[1], null_estimates[1]);
    // Only the kept pair has a heritability row.
    const std::string& h2 = m->get_epi_h2_text(0);
    EXPECT_EQ(h2.substr(0, h2.find('\n')), "_epistasis_heritability");
    EXPECT_NE(h2.find("\n2-2       3-3       "), std::string::npos);
    EXPECT_EQ(h2.find("\n1-4       "), std::string::npos);
    EXPECT_EQ(std::count(h2.begin(), h2.end(), '\n'), 3);

    // A QTL line needs a significant cell too: at a tiny level no QTL line
    // stays and the table is the header alone.
    options.SL_QTL = 1e-300;
    m->set_options(options);
    m->estimate_effects(4);
    EXPECT_EQ(m->get_effect_lines(0).size(), 1u);
    EXPECT_EQ(m->get_epi_effect_lines(0).size(), 1u);
    EXPECT_EQ(kept_pairs(*m, 0), (std::vector<int>{0, 0}));
    for (const group_tests& g : m->get_result(0).qtl_tests) EXPECT_FALSE(g.kept);
}

TEST_F(EffectsTest, VariancesOfSignificantEffectsMakeUpThePhenotypicVariance) {
    m->estimate_effects(4);
    // An effect exactly at the level is not significant.
    options.SL_effect = m->get_result(0).effects.pairs.at(1).p[MCIM_I::AmAe];
    m->set_options(options);
    m->estimate_effects(4);
    const trait_result r = m->get_result(0);
    ASSERT_EQ(r.effects.pairs.size(), 2u);
    ASSERT_EQ(r.h2.pairs.size(), 2u);
    const double factor[4] = {0.25, 1.5625, 0.625, 0.625};  // b^2, c^2, cb, bc
    double total = r.h2.residual;
    for (int kind = 0; kind < 4; ++kind) {
        total += r.h2.pair_total[kind] + r.h2.qtl_total[kind];
        double sum = 0;
        for (int k = 0; k < 2; ++k) {
            const double est = r.effects.pairs[k].est[kind];
            const double expected = r.effects.pairs[k].p[kind] < options.SL_effect ? factor[kind] * est * est : 0.0;
            EXPECT_NEAR(r.h2.pairs[k][kind] * r.h2.var_p, expected, 1e-12 * (1 + expected));
            sum += r.h2.pairs[k][kind];
        }
        EXPECT_NEAR(r.h2.pair_total[kind], sum, 1e-15);
    }
    EXPECT_EQ(r.h2.pairs[1][MCIM_I::AmAe], 0.0);
    EXPECT_GT(r.h2.pairs[0][MCIM_I::AmAm], 0.0);
    // V(P) is the sum of the significant effect variances and V(e).
    EXPECT_NEAR(total, 1.0, 1e-12);
    EXPECT_GT(r.h2.residual, 0.0);
}

TEST_F(EffectsTest, HeaderAndTextLayouts) {
    edit_texts(*m, 0, [](MCIM::trait_texts& x) { x.epi_effect_lines.clear(); });
    m->epi_effect_header(0, 13, 12);
    EXPECT_EQ(m->get_epi_effect_lines(0)[0],
              "QTL_i     interval_i   position_i  range_i        "
              "QTL_j     interval_j   position_j  range_j        "
              "AmAm        SE          P-Value     AeAe        SE          P-Value     "
              "AmAe        SE          P-Value     AeAm        SE          P-Value     ");

    // Heritability and variance-component texts from values set by hand.
    m->estimate_effects(4);
    edit_result(*m, 0, [](trait_result& r) {
        r.pair_tests.at(0).kept = false;
        r.pair_tests.at(1).kept = true;
        r.h2.pairs.assign(2, {});
        for (int kind = 0; kind < 4; ++kind) {
            r.h2.pairs[0][kind] = 0.5;
            r.h2.pairs[1][kind] = 0.01 * (kind + 1);
            r.h2.pair_total[kind] = 0.1 * (kind + 1);
        }
        r.h2.qtl_total = {0.01, 0.03, 0.02, 0.04};  // Am, Ae, Dm, De
        r.effects.mean = 10.5;
        r.h2.var_p = 2.25;
        r.h2.residual = 0.375;
    });
    m->write_epi_h2();
    m->write_epi_var_comp();
    EXPECT_EQ(m->get_epi_h2_text(0),
              "_epistasis_heritability\n"
              "QTL_i     QTL_j     h^2(AmAm)      h^2(AeAe)      h^2(AmAe)      h^2(AeAm)      \n"
              "1-4       3-4       0.0100         0.0200         0.0300         0.0400         \n");
    EXPECT_EQ(m->get_var_comp_text(0),
              "_Variance_components(population mean: 10.5000\tphenotypic variance: 2.2500\t"
              "Total Heritability:0.6250)\n"
              "V(Am)/V(p)     V(Ae)/V(p)     V(Dm)/V(p)     V(De)/V(p)     V(AmAm)/V(p)   "
              "V(AeAe)/V(p)   V(AmAe)/V(p)   V(AeAm)/V(p)   V(e)/V(P)      \n"
              "0.0100         0.0300         0.0200         0.0400         0.1000         "
              "0.2000         0.3000         0.4000         0.3750         \n");
}

// The tables and the heritability block are made from the result alone:
// formatted again they are the same lines, and their rows follow the kept
// field of the result's tests, whatever the p-values say.
TEST_F(EffectsTest, TablesAndHeritabilityRowsFollowTheKeptFieldOfTheResult) {
    m->estimate_effects(4);
    const MCIM::trait_texts made = m->get_texts(0);
    m->write_qtl_tables(4);
    m->write_pair_tables(4);
    m->write_epi_h2();
    EXPECT_EQ(m->get_effect_lines(0), made.effect_lines);
    EXPECT_EQ(m->get_epi_effect_lines(0), made.epi_effect_lines);
    EXPECT_EQ(m->get_epi_h2_text(0), made.epi_h2);

    // The first QTL and the real pair dropped, the others kept.
    edit_result(*m, 0, [](trait_result& r) {
        r.qtl_tests.at(0).kept = false;
        r.qtl_tests.at(1).kept = true;
        r.pair_tests.at(0).kept = false;
        r.pair_tests.at(1).kept = true;
    });
    m->write_qtl_tables(4);
    m->write_pair_tables(4);
    m->write_epi_h2();
    ASSERT_EQ(m->get_effect_lines(0).size(), 2u);
    EXPECT_EQ(m->get_effect_lines(0)[0], made.effect_lines.at(0));
    EXPECT_EQ(m->get_effect_lines(0)[1].substr(0, 10), "2-4       ");
    ASSERT_EQ(m->get_epi_effect_lines(0).size(), 2u);
    EXPECT_EQ(m->get_epi_effect_lines(0)[1].substr(0, 10), "1-4       ");
    const std::string& h2 = m->get_epi_h2_text(0);
    EXPECT_EQ(h2.substr(0, h2.find('\n')), "_epistasis_heritability");
    EXPECT_NE(h2.find("\n1-4       3-4       "), std::string::npos);
    EXPECT_EQ(h2.find("\n2-2       "), std::string::npos);
    EXPECT_EQ(std::count(h2.begin(), h2.end(), '\n'), 3);

    // Nothing kept: the titles alone, and no heritability block.
    edit_result(*m, 0, [](trait_result& r) {
        for (group_tests& g : r.qtl_tests) g.kept = false;
        for (group_tests& g : r.pair_tests) g.kept = false;
    });
    m->write_qtl_tables(4);
    m->write_pair_tables(4);
    m->write_epi_h2();
    EXPECT_EQ(m->get_effect_lines(0), std::vector<std::string>{made.effect_lines.at(0)});
    EXPECT_EQ(m->get_epi_effect_lines(0), std::vector<std::string>{made.epi_effect_lines.at(0)});
    EXPECT_EQ(m->get_epi_h2_text(0), "\n");
}

}  // namespace

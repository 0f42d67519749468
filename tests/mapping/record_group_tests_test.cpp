// The tests of each QTL and pair in the record of a run: the joint test on
// the QTL and pair rows, why a row is left out of the result file's table,
// and the model-based (Satterthwaite) tests beside the procedure's on every
// effect and level row; against the stored tests of the final model, against
// least squares where the model has no random factor left, and in the
// summary.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "mapping/mcim.h"
#include "mapping/mcim_i.h"
#include "mapping/record_summary.h"
#include "mapping/result_record.h"
#include "mapping/trait_result.h"
#include "numeric/f_dist.h"
#include "numeric/incomplete_beta.h"
#include "tests/mapping/deviation_fixture.h"
#include "tests/mapping/edit_result.h"
#include "tests/mapping/epi_map_fixture.h"
#include "tests/selection/env_population.h"
#include "tests/support/reference_linalg.h"
#include "tests/support/scratch.h"
#include "tests/mapping/trait_start.h"

namespace {

using row = std::map<std::string, std::string>;

// The rows of one record table by column name.
std::vector<row> rows_of(const std::vector<record_file>& record, const std::string& name) {
    std::vector<row> out;
    for (const record_file& f : record) {
        if (f.name != name) continue;
        const record_table t = parse_record_table(f.text);
        for (const std::vector<std::string>& cells : t.rows) {
            EXPECT_EQ(cells.size(), t.header.size()) << name;
            row r;
            for (std::size_t c = 0; c < cells.size() && c < t.header.size(); ++c) r[t.header[c]] = cells[c];
            out.push_back(r);
        }
    }
    EXPECT_FALSE(out.empty()) << name;
    return out;
}

double number(const std::string& s) {
    if (s == "NA") return std::nan("");
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    EXPECT_EQ(*end, '\0') << "not a number: " << s;
    return v;
}

// The cell reads back as v (NA for a value that is not a number).
void expect_cell(const row& r, const std::string& column, double v) {
    ASSERT_EQ(r.count(column), 1u) << column;
    if (std::isnan(v))
        EXPECT_EQ(r.at(column), "NA") << column;
    else
        EXPECT_EQ(number(r.at(column)), v) << column;
}

// -log10 p agrees with p where p is a normal double.
void expect_log_of(const row& r, const std::string& p_column, const std::string& log_column) {
    const double p = number(r.at(p_column));
    if (std::isnan(p)) {
        EXPECT_EQ(r.at(log_column), "NA") << log_column;
    } else if (p > 1e-300) {
        EXPECT_NEAR(number(r.at(log_column)), -std::log10(p), 1e-7 * (1 - std::log10(p))) << log_column;
    }
}

// The joint test of g on a QTL or pair row, and its reason when left out.
void expect_joint(const row& r, const group_tests& g, const std::string& reason) {
    ASSERT_TRUE(g.joint_tested);
    expect_cell(r, "joint_F", g.F);
    expect_cell(r, "joint_df1", g.df1);
    expect_cell(r, "joint_df2", g.df2);
    expect_cell(r, "joint_p", g.p);
    expect_cell(r, "joint_critical_F", g.F_critical);
    expect_log_of(r, "joint_p", "joint_neg_log10_p");
    EXPECT_EQ(r.at("in_result_file"), g.kept ? "TRUE" : "FALSE");
    EXPECT_EQ(r.at("left_out_reason"), g.kept ? "NA" : reason);
}

// The effect and level rows of one group: the model-based tests of g, and
// the procedure's standard errors and p-values beside them.
void expect_effect_rows(const std::vector<row>& rows, std::size_t& i, const group_tests& g, const effect_estimates& e,
                        const char* const names[4]) {
    ASSERT_TRUE(g.model_tested);
    for (std::size_t j = 0; j < 4; ++j, ++i) {
        ASSERT_LT(i, rows.size());
        const row& r = rows[i];
        SCOPED_TRACE(names[j]);
        EXPECT_EQ(r.at("effect"), names[j]);
        expect_cell(r, "satterthwaite_df", g.df[j]);
        expect_cell(r, "calibrated_estimate", g.estimate[j]);
        expect_cell(r, "calibrated_se", g.se[j]);
        expect_cell(r, "calibrated_p", g.effect_p[j]);
        expect_log_of(r, "calibrated_p", "calibrated_neg_log10_p");
        if (g.df[j] < 1) {
            EXPECT_EQ(r.at("calibrated_p"), "NA");
        }
        expect_cell(r, "procedure_se", g.calibrated ? g.procedure_se[j] : e.se[j]);
        expect_cell(r, "procedure_p", g.calibrated ? g.procedure_p[j] : e.p[j]);
        // The table's p is the one the run used; its -log10 goes with it.
        expect_cell(r, "p", e.p[j]);
        if (g.calibrated) expect_cell(r, "p", g.effect_p[j]);
        expect_log_of(r, "p", "neg_log10_p");
    }
    for (std::size_t j = 0; j < 4; ++j)
        for (std::size_t v = 0; v < e.env_est[j].size(); ++v, ++i) {
            ASSERT_LT(i, rows.size());
            const row& r = rows[i];
            SCOPED_TRACE(std::string(names[j]) + "E " + std::to_string(v));
            EXPECT_EQ(r.at("effect"), std::string(names[j]) + "E");
            ASSERT_EQ(g.level_df[j].size(), e.env_est[j].size());
            expect_cell(r, "satterthwaite_df", g.level_df[j][v]);
            expect_cell(r, "calibrated_estimate", g.level_estimate[j][v]);
            expect_cell(r, "calibrated_se", g.level_se[j][v]);
            expect_cell(r, "calibrated_p", g.level_p[j][v]);
            expect_log_of(r, "calibrated_p", "calibrated_neg_log10_p");
            expect_cell(r, "procedure_se", e.env_se[j][v]);
            expect_cell(r, "procedure_p", g.calibrated ? g.procedure_level_p[j][v] : e.env_p[j][v]);
            expect_log_of(r, "p", "neg_log10_p");
        }
}

const char* const single_names[4] = {"Am", "Ae", "Dm", "De"};
const char* const pair_names[4] = {"AmAm", "AeAe", "AmAe", "AeAm"};

std::string format(const char* pattern, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, pattern, v);
    return buf;
}

// The data set of deviation_fixture.h.
class RecordGroupTestsTest : public DeviationFixture {
protected:
    const std::vector<locus> three{episim::place(3, 0, 15, 25), episim::place(10, 0, 25, 35),
                                   episim::place(8, 0, 5, 15)};
    const std::vector<epistatic_pair> null_pair{
        episim::placed_pair(episim::place(1, 0, 0, 5), episim::place(11, 0, 45, 50))};
};

TEST_F(RecordGroupTestsTest, RecordCarriesTheStoredTestsWithAndWithoutCalibratedTests) {
    for (const bool jackknife : {false, true})
        for (const bool calibrated : {false, true}) {
            SCOPED_TRACE(std::string(jackknife ? "jackknife" : "gibbs") + (calibrated ? " calibrated" : " default"));
            mapping_options o;
            o.effects = jackknife ? resampling_choice::jackknife() : resampling_choice::gibbs(1000);
            o.calibrated_tests = calibrated;
            notes.str("");
            const auto m = estimated(o, three, null_pair);
            const trait_result r = m->get_result(0);
            ASSERT_EQ(r.qtl_tests.size(), 3u);
            ASSERT_EQ(r.pair_tests.size(), 1u);
            const std::vector<record_file> record = result_record(*m);
            const std::string reason = calibrated ? "joint_test_not_significant" : "no_effect_below_sl_qtl";
            EXPECT_EQ(rows_of(record, "traits.tsv").at(0).at("calibrated_tests"), calibrated ? "TRUE" : "FALSE");

            const std::vector<row> qtl = rows_of(record, "qtl.tsv");
            ASSERT_EQ(qtl.size(), 3u);
            for (std::size_t q = 0; q < 3; ++q) expect_joint(qtl[q], r.qtl_tests[q], reason);
            // The default (with the Gibbs sampler) leaves out the QTL of the
            // deviations; the joint test keeps it. The null QTL and pair are
            // left out by either rule.
            if (calibrated || !jackknife) {
                EXPECT_EQ(qtl[0].at("in_result_file"), calibrated ? "TRUE" : "FALSE");
            }
            EXPECT_EQ(qtl[1].at("in_result_file"), "TRUE");
            EXPECT_EQ(qtl[2].at("in_result_file"), "FALSE");
            EXPECT_LT(r.qtl_tests[0].p, 1e-6);
            const std::vector<row> pairs = rows_of(record, "pairs.tsv");
            ASSERT_EQ(pairs.size(), 1u);
            expect_joint(pairs[0], r.pair_tests[0], reason);
            EXPECT_EQ(pairs[0].at("in_result_file"), "FALSE");

            const std::vector<row> effects = rows_of(record, "qtl_effects.tsv");
            std::size_t i = 0;
            for (std::size_t q = 0; q < 3; ++q)
                expect_effect_rows(effects, i, r.qtl_tests[q], r.effects.qtl[q], single_names);
            EXPECT_EQ(i, effects.size());
            const std::vector<row> pair_effects = rows_of(record, "epistasis_effects.tsv");
            i = 0;
            expect_effect_rows(pair_effects, i, r.pair_tests[0], r.effects.pairs[0], pair_names);
            EXPECT_EQ(i, pair_effects.size());

            // The summary names every row left out, with its reason and the
            // joint test the note on standard error gives.
            const std::string summary = record_summary(record, "result.txt");
            const std::string words = calibrated ? "its effects and environment levels together are not significant"
                                                 : "none of its effect or level p-values is below _SL_QTL";
            int listed = 0;
            // `name`: the item as the summary names it, `label` as the note does.
            const auto expect_listed = [&](const std::string& name, const std::string& label, const group_tests& g) {
                const std::string line = "    not in the result file's table: " + words + " (joint F " +
                                         format("%.2f", g.F) + " on " + format("%.0f", g.df1) + " and " +
                                         format("%.1f", g.df2) + " df, critical F " + format("%.2f", g.F_critical) +
                                         ")\n";
                const std::size_t at = summary.find(name);
                ASSERT_NE(at, std::string::npos) << summary;
                // The reason is on the line after the item's own.
                const std::size_t next = summary.find('\n', at) + 1;
                EXPECT_EQ(summary.compare(next, line.size(), line), 0) << summary;
                // The note on standard error gives the same F and critical F.
                EXPECT_NE(notes.str().find(label + " left out of the effect table: F " + format("%.2f", g.F)),
                          std::string::npos)
                    << notes.str();
                EXPECT_NE(notes.str().find("critical F " + format("%.2f", g.F_critical)), std::string::npos);
                ++listed;
            };
            for (std::size_t q = 0; q < 3; ++q)
                if (!r.qtl_tests[q].kept)
                    expect_listed("  QTL " + qtl[q].at("qtl_label") + " ", "QTL " + qtl[q].at("qtl_label"),
                                  r.qtl_tests[q]);
            const std::string pair_label = pairs[0].at("qtl_label_i") + " x " + pairs[0].at("qtl_label_j");
            expect_listed("  pair " + pair_label + " ", "QTL pair " + pair_label, r.pair_tests[0]);
            EXPECT_GE(listed, 2);
            if (!jackknife) {
                EXPECT_EQ(listed, calibrated ? 2 : 3);
            }
            std::size_t reasons = 0;
            for (std::size_t at = summary.find("not in the result file's table"); at != std::string::npos;
                 at = summary.find("not in the result file's table", at + 1))
                ++reasons;
            EXPECT_EQ(reasons, static_cast<std::size_t>(listed)) << summary;
        }
}

// With a single QTL in two environments the cells model of its joint test has
// no random factor left (its interactions and the environments are fixed
// there): its Wald F times df1 times the residual variance of the final model
// is the extra sum of squares of its 8 cells (effect x environment) over the
// mean and the environments.
TEST_F(RecordGroupTestsTest, SingleQtlJointFIsTheExtraSumOfSquaresOfItsCells) {
    mapping_options o;
    o.effects = resampling_choice::gibbs(1000);
    const auto m = estimated(o, {three[0]}, {});
    const trait_result r = m->get_result(0);
    ASSERT_EQ(r.qtl_tests.size(), 1u);
    const group_tests& g = r.qtl_tests[0];
    const trait_background& b = m->get_background(0);
    Mat a, dom;
    m->qtl_X_a(0, three[0].interval, three[0].pos, a);
    m->qtl_X_d(0, three[0].interval, three[0].pos, dom);
    const Vec* cols[4] = {&a[0], &a[1], &dom[0], &dom[1]};
    Mat base = {b.X_mean[0]};
    for (const Vec& e : b.U_env) base.push_back(e);
    Mat cells;
    for (const Vec* c : cols)
        for (const Vec& e : b.U_env) {
            Vec x(c->size());
            for (std::size_t i = 0; i < x.size(); ++i) x[i] = (*c)[i] * e[i];
            cells.push_back(x);
        }
    Mat full = base;
    full.insert(full.end(), cells.begin(), cells.end());
    const test_la::fit reduced = test_la::least_squares(base, b.y);
    const test_la::fit whole = test_la::least_squares(full, b.y);
    const double sigma2 = r.effects.var_cmp.back();
    EXPECT_EQ(g.df1, 8.0);
    const double extra = reduced.rss - whole.rss;
    EXPECT_NEAR(g.F * g.df1 * sigma2, extra, 1e-8 * extra);
    // Only the residual is left to carry uncertainty: the residual degrees
    // of freedom of the cells model.
    EXPECT_NEAR(g.df2, static_cast<double>(b.y.size()) - whole.rank, 1e-6);
    EXPECT_EQ(g.p, StatFunc::FProb(g.df1, g.df2, g.F));
    EXPECT_NEAR(StatFunc::FProb(g.df1, g.df2, g.F_critical), 0.05, 1e-8);
    const std::vector<row> qtl = rows_of(result_record(*m), "qtl.tsv");
    ASSERT_EQ(qtl.size(), 1u);
    expect_cell(qtl[0], "joint_F", g.F);
}

// In one environment without replications the final model has no random
// factor: the model-based tests are those of least squares, the joint test of
// a QTL the nested-model F of its four columns over the mean and the other
// QTL, each effect's test the t test of its coefficient on n - p degrees of
// freedom.
TEST(RecordGroupTestsSingle, JointFIsTheNestedLeastSquaresFAndTheEffectTestsAreOls) {
    envsim::design d;
    d.envs = {"E1"};
    d.lines = 40;
    d.crosses = 150;
    envsim::qtl a(0, 2);
    a.am = 1.0;
    a.ae = 0.6;
    envsim::qtl b(1, 3);
    b.de = 0.8;
    d.qtls = {a, b};
    const std::unique_ptr<data> pop = envsim::load(d, hv_test::scratch_dir().string());
    ASSERT_EQ(pop->get_env_num(), 1);
    const std::vector<locus> qtl = {episim::place(3, 0, 15, 25), episim::place(10, 0, 25, 35),
                                    episim::place(8, 0, 5, 15)};
    for (const bool jackknife : {false, true}) {
        SCOPED_TRACE(jackknife ? "jackknife" : "gibbs");
        mapping_options o;
        o.effects = jackknife ? resampling_choice::jackknife() : resampling_choice::gibbs(1000);
        MCIM m(std::make_unique<episim::preset_selector>(*pop), *pop, o);
        std::ostringstream notes;
        m.set_notes(notes);
        start_traits(m, 0);
        edit_result(m, 0, [&](trait_result& r) { r.qtl = qtl; });
        m.estimate_effects(4);
        const trait_result r = m.get_result(0);
        ASSERT_EQ(r.qtl_tests.size(), qtl.size());
        const trait_background& bg = m.get_background(0);
        std::vector<Mat> cols(qtl.size());
        for (std::size_t q = 0; q < qtl.size(); ++q) {
            Mat x, dom;
            m.qtl_X_a(0, qtl[q].interval, qtl[q].pos, x);
            m.qtl_X_d(0, qtl[q].interval, qtl[q].pos, dom);
            cols[q] = {x[0], x[1], dom[0], dom[1]};
        }
        Mat all = {bg.X_mean[0]};
        for (const Mat& c : cols) all.insert(all.end(), c.begin(), c.end());
        const std::size_t n = bg.y.size();
        const double df_res = static_cast<double>(n - all.size());
        ASSERT_EQ(test_la::least_squares(all, bg.y).rank, all.size());
        const Vec coef = test_la::ols(all, bg.y);
        const test_la::Dense X = test_la::from_columns(all);
        const test_la::Dense XtX_inv = test_la::inverse(test_la::multiply(test_la::transpose(X), X));
        const double s2 = test_la::rss(all, bg.y) / df_res;

        const std::vector<record_file> record = result_record(m);
        const std::vector<row> qtl_rows = rows_of(record, "qtl.tsv");
        const std::vector<row> effect_rows = rows_of(record, "qtl_effects.tsv");
        ASSERT_EQ(effect_rows.size(), 4 * qtl.size());
        for (std::size_t q = 0; q < qtl.size(); ++q) {
            SCOPED_TRACE("QTL " + std::to_string(q + 1));
            const group_tests& g = r.qtl_tests[q];
            Mat others = {bg.X_mean[0]};
            for (std::size_t k = 0; k < qtl.size(); ++k)
                if (k != q) others.insert(others.end(), cols[k].begin(), cols[k].end());
            const double F = test_la::nested_F(others, cols[q], bg.y);
            EXPECT_EQ(g.df1, 4.0);
            EXPECT_NEAR(g.F, F, 1e-8 * F);
            EXPECT_NEAR(g.df2, df_res, 1e-6);
            expect_cell(qtl_rows[q], "joint_F", g.F);
            expect_cell(qtl_rows[q], "joint_df2", g.df2);
            for (std::size_t j = 0; j < 4; ++j) {
                const std::size_t c = 1 + 4 * q + j;
                const row& e = effect_rows[4 * q + j];
                const double se = std::sqrt(s2 * XtX_inv(c, c));
                const double t = coef[c] / se;
                EXPECT_NEAR(number(e.at("calibrated_estimate")), coef[c], 1e-8 * (1 + std::fabs(coef[c])));
                EXPECT_NEAR(number(e.at("calibrated_se")), se, 1e-8 * se);
                EXPECT_NEAR(number(e.at("satterthwaite_df")), df_res, 1e-6);
                EXPECT_NEAR(number(e.at("calibrated_p")), betai(df_res / 2, 0.5, df_res / (df_res + t * t)), 1e-8);
            }
        }
        // The default keeps what has an effect below _SL_QTL (the single
        // locus table keeps every row).
        for (const row& q : qtl_rows)
            EXPECT_EQ(q.at("left_out_reason"), q.at("in_result_file") == "TRUE" ? "NA" : "no_effect_below_sl_qtl");
    }
}

}  // namespace

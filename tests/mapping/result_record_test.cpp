// The record of a run (RESULT.record): its statistics against closed forms,
// its numbers against the model's doubles and against the rounded cells of the
// result file in all four analyses, its labels, and its placement beside the
// result file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "input/data.h"
#include "input/population_loader.h"
#include "mapping/mcim.h"
#include "mapping/mcim_i.h"
#include "mapping/record_stats.h"
#include "mapping/result_record.h"
#include "mapping/result_writer.h"
#include "mapping/trait_result.h"
#include "numeric/f_dist.h"
#include "numeric/incomplete_beta.h"
#include "selection/mk_slct_i.h"
#include "tests/mapping/analysis_kinds.h"
#include "tests/mapping/epi_population.h"
#include "tests/support/scratch.h"
#include "tests/support/text_lines.h"

namespace {

namespace fs = std::filesystem;
using hv_test::read_file;
using hv_test::split_lines;
using hv_test::words;

// ---- statistics against closed forms ----

TEST(RecordStats, TailProbabilitiesAgainstClosedForms) {
    // Two-sided t: df 1 gives 1 - (2/pi) atan t, df 2 gives 1 - t / sqrt(2 + t^2).
    const double pi = std::acos(-1.0);
    // At t = 1 the two forms give p = 1 - (2/pi)(pi/4) = 0.5 on 1 df and p = 1 - 1/sqrt(3) =
    // 0.4226 on 2 df, so the expected logs are 0.3010 and 0.3740.
    for (double t : {0.1, 0.5, 1.0, 3.0, 10.0, 80.0}) {
        SCOPED_TRACE(t);
        const double p1 = 1 - 2 / pi * std::atan(t);
        const double p2 = 1 - t / std::sqrt(2 + t * t);
        // The closed forms subtract from 1 and lose digits as t grows: at t = 80 on 2 df p is
        // about 1.6e-4, so some four digits cancel. The tolerance is therefore wider than rounding
        // alone would need.
        EXPECT_NEAR(RecordStats::neg_log10_t_p(t, 1), -std::log10(p1), 1e-7 * -std::log10(p1) + 1e-9);
        EXPECT_NEAR(RecordStats::neg_log10_t_p(t, 2), -std::log10(p2), 1e-7 * -std::log10(p2) + 1e-9);
    }
    // F with 2 numerator degrees of freedom: P(F > f) = (1 + 2 f / d)^(-d / 2),
    // also far beyond where the p-value underflows (10^-1035 and 10^-3000).
    struct f_case {
        double F, df2;
    };
    // The numerator df is fixed at 2 because the closed form holds for that case. For F = 4 on 586
    // df it gives 293 * log10(1 + 8/586) = 1.725, a p of about 0.019.
    for (const f_case& c : {f_case{0.5, 30}, f_case{4, 586}, f_case{40, 100}, f_case{1e6, 586}, f_case{2e7, 1200}}) {
        SCOPED_TRACE(c.F);
        // The logarithm is taken on paper first, which turns the power into a product. Evaluating
        // the power itself would give 0 for the two largest cases and leave no finite value to
        // compare with.
        const double expected = c.df2 / 2 * std::log10(1 + 2 * c.F / c.df2);
        const double got = RecordStats::neg_log10_F_p(c.F, 2, c.df2);
        ASSERT_TRUE(std::isfinite(got));
        EXPECT_NEAR(got, expected, 1e-7 * expected);
    }
    // This guards the test itself: if FProb gave a nonzero value here, the large cases would no
    // longer show that the log form works where -log10 of the plain p-value is infinite.
    EXPECT_EQ(StatFunc::FProb(2, 586, 1e6), 0.0) << "the case above is one where p underflows";
    // Where p is a normal double, -log10 of the program's own p-value.
    for (double t : {0.3, 2.0, 6.0, 20.0})
        for (double df : {5.0, 99.0, 1000.0, 20000.0}) {
            // The two-sided t p-value is the incomplete beta function at x = df / (df + t^2). At t
            // = 0 x is 1 and p is 1, and x falls towards 0 as t grows.
            const double p = betai(df / 2, 0.5, df / (df + t * t));
            // Near the bottom of the double range p loses digits and its logarithm is no reference
            // any more. The pairs used here stay far from it: t = 20 on 20000 df gives a p of the
            // order of 1e-88.
            if (p < 1e-290) continue;
            // The factor 1 - log10 p makes the tolerance absolute when p is near 1, where the log
            // is close to 0, and relative when the log is large.
            EXPECT_NEAR(RecordStats::neg_log10_t_p(t, df), -std::log10(p), 1e-9 * (1 - std::log10(p)))
                << t << " " << df;
        }
    // The sentinel t of a zero standard error with 20000 Gibbs samples: p is
    // 0 in double precision, its -log10 finite and large.
    const double sentinel = RecordStats::neg_log10_t_p(103.56, 20000);
    // Here x = 20000 / 30724.67 = 0.6509, and x^10000 is about 10^-1865. That is far below the
    // smallest double, so p is exactly 0, while the log of p stays well above the bound of 1000
    // used below.
    EXPECT_EQ(betai(10000, 0.5, 20000 / (20000 + 103.56 * 103.56)), 0.0);
    EXPECT_TRUE(std::isfinite(sentinel));
    EXPECT_GT(sentinel, 1000);
    // The ends of the range: t = 0 means p = 1 and a log of exactly 0, while zero degrees of
    // freedom leave the test undefined and give NaN, which record_number writes as NA.
    EXPECT_EQ(RecordStats::neg_log10_t_p(0, 10), 0.0);
    EXPECT_TRUE(std::isnan(RecordStats::neg_log10_t_p(2, 0)));
}

// The LOD equivalent is the likelihood-ratio LOD of the nested least-squares
// test: n/2 log10(RSS0 / RSS1), here for a regression on one column.
TEST(RecordStats, LodIsTheLikelihoodRatioOfTheNestedLeastSquaresTest) {
    const std::vector<double> x = {0.1, 1.2, 1.9, 3.3, 4.1, 5.0, 6.2, 6.8, 8.1, 9.0};
    const std::vector<double> y = {1.0, 1.9, 3.2, 3.1, 5.2, 4.8, 6.9, 6.1, 8.8, 8.7};
    const int n = static_cast<int>(x.size());
    double mx = 0, my = 0;
    // The comma joins both sums into the one statement that forms the loop body. Split into two
    // statements without braces, the second would run once, after the loop, with i out of scope.
    for (int i = 0; i < n; ++i) mx += x[i] / n, my += y[i] / n;
    double sxy = 0, sxx = 0, rss0 = 0;
    for (int i = 0; i < n; ++i) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
        rss0 += (y[i] - my) * (y[i] - my);
    }
    // The slope sxy / sxx removes sxy^2 / sxx from the sum of squares about the mean, so the full
    // model's residual sum follows without fitting it explicitly.
    const double rss1 = rss0 - sxy * sxy / sxx;
    const double F = (rss0 - rss1) / (rss1 / (n - 2));
    // The identity behind this is RSS0 / RSS1 = 1 + F * df1 / df2. With n = 10, df1 = 1 and df2 =
    // 8, an F of 8 would give 5 * log10(2) = 1.505.
    EXPECT_NEAR(RecordStats::lod_of_F(F, 1, n - 2, n), n / 2.0 * std::log10(rss0 / rss1), 1e-12);
    // The two conversions must be inverses for the same n and degrees of freedom, so a critical F
    // can be turned into a LOD and back without moving the threshold.
    EXPECT_NEAR(RecordStats::F_of_lod(RecordStats::lod_of_F(F, 1, n - 2, n), 1, n - 2, n), F, 1e-9 * F);
    EXPECT_EQ(RecordStats::lod_of_F(0, 1, 8, n), 0.0);
}

TEST(RecordStats, NumbersReadBackToTheSameDouble) {
    // The values include the smallest positive double and a negative zero. The latter compares
    // equal to 0, so it passes the check below although its text carries no sign.
    for (double v : {0.1, 1.0 / 3, -2.5e-300, 4.9406564584124654e-324, 123456789.125, 1e22, -0.0}) {
        const std::string s = record_number(v);
        EXPECT_EQ(std::strtod(s.c_str(), nullptr), v) << s;
        // Seventeen significant digits identify a double. With a sign, a point, the letter e, an
        // exponent sign and three exponent digits, the longest text needed is 1 + 17 + 1 + 1 + 1 +
        // 3 = 24 characters.
        EXPECT_LE(s.size(), 24u);
    }
    EXPECT_EQ(record_number(-0.0), "0");
    // NaN and infinity share one text, so a reader of the table can't tell them apart. The number
    // function below turns NA back into NaN.
    EXPECT_EQ(record_number(std::nan("")), "NA");
    EXPECT_EQ(record_number(HUGE_VAL), "NA");
    // The position is rounded to one decimal and the decimal is kept for whole numbers. The
    // chromosome name goes in as given, with no prefix added to a bare "2".
    EXPECT_EQ(qtl_label("Ch3", 47.04), "Ch3@47.0");
    EXPECT_EQ(qtl_label("2", 0.0), "2@0.0");
}

// ---- whole runs of the four analyses ----

using analysis_kinds::kind;
using analysis_kinds::with_env;
using analysis_kinds::with_pairs;

// One configuration for run_analysis. It is filled by position in braces, so the order of the
// fields matters, and trailing fields that are left out take their defaults. The fixture caches
// runs by name, so two parameters of the suite must not share one.
struct run_case {
    const char* name;
    kind analysis;
    bool jackknife;
    int permutations = 100;  // 0: false discovery rate
    double sl_qtl = 0.05;
};

// GoogleTest finds this function by argument lookup and prints the name in its messages; without
// it, a parameter of this type would be shown as raw bytes.
void PrintTo(const run_case& c, std::ostream* os) { *os << c.name; }

// A table of the record as rows of named cells.
struct table {
    std::vector<std::string> header;
    std::vector<std::map<std::string, std::string>> rows;
};

// Reads the first line as column names and turns each later nonblank line into a map from column
// to cell. A missing or empty table is reported as a failure and returned empty, so the caller can
// go on.
table read_table(const std::string& path) {
    table t;
    const std::vector<std::string> lines = split_lines(read_file(path));
    EXPECT_FALSE(lines.empty()) << path;
    if (lines.empty()) return t;
    const auto cells = [](const std::string& line) {
        // Starting from one empty cell keeps empty fields in their places: "a", tab, tab, "b"
        // gives three cells with an empty one in the middle, and a tab at the end gives an empty
        // last cell.
        std::vector<std::string> out(1);
        for (char c : line) {
            if (c == '\t')
                out.emplace_back();
            else
                out.back() += c;
        }
        return out;
    };
    t.header = cells(lines[0]);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        const std::vector<std::string> c = cells(lines[i]);
        // A row with too few or too many cells is reported here. The loop below stops at the
        // shorter of the two lengths, so a short row lacks its last columns and a later at() on
        // them throws.
        EXPECT_EQ(c.size(), t.header.size()) << path << " line " << i + 1;
        std::map<std::string, std::string> row;
        for (std::size_t k = 0; k < c.size() && k < t.header.size(); ++k) row[t.header[k]] = c[k];
        t.rows.push_back(row);
    }
    return t;
}

// NA becomes NaN, which is equal to nothing, itself included. An equality check on a cell that is
// NA therefore fails unless the caller treats it apart.
double number(const std::string& s) {
    if (s == "NA") return std::nan("");
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    EXPECT_EQ(*end, '\0') << "not a number: " << s;
    return v;
}

// Fixed notation keeps trailing zeros and the sign of a value that rounds to zero: 0.5 with 4
// decimals is "0.5000" and -0.00001 is "-0.0000".
std::string fixed(double v, int decimals) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(decimals) << v;
    return s.str();
}

// The analysis is built on *pop, and members are destroyed in reverse order of declaration.
// Keeping mapping after pop makes the analysis go first, while its data still exist.
struct finished_run {
    std::string dir;
    std::unique_ptr<data> pop;
    std::unique_ptr<MCIM> mapping;
    std::string result;
    std::map<std::string, table> record;
};

// Simulates a population, writes it as map and data files, loads them, runs the analysis and
// writes its results, then reads the text back from disk. Tests can thus compare what was written
// with the model still in memory. The fixed seed gives calls with the same analysis the same
// simulation settings.
std::unique_ptr<finished_run> run_analysis(const run_case& c) {
    episim::design d;
    d.crosses = 150;
    d.lines = 40;
    d.traits = 2;
    d.noise_sd = 0.7;
    d.seed = 20240612;
    d.qtls = {{0, 2, 1.2, 0.8, 0.0, 0.0}, {1, 4, 0.0, 1.0, 0.9, 0.0}};
    if (with_pairs(c.analysis)) d.pairs = {episim::pair({0, 0}, {1, 1}, 1.5, 0.7)};
    if (with_env(c.analysis)) {
        d.envs = {"Wet", "Dry"};
        // This indexes the pair added above, so the pairs must be set first. The two levels are
        // opposite, which gives the pair an interaction that sums to zero over Wet and Dry.
        if (with_pairs(c.analysis)) d.pairs[0].amam_e = {2.0, -2.0};
    }
    mapping_options o;
    o.thresholds =
        c.permutations > 0 ? threshold_choice::permutation(c.permutations) : threshold_choice::false_discovery_rate();
    o.SL_QTL = c.sl_qtl;
    o.effects = c.jackknife ? resampling_choice::jackknife() : resampling_choice::gibbs(1000);
    o.walk_speed = 2;

    auto r = std::make_unique<finished_run>();
    r->dir = hv_test::scratch_dir().string();
    const std::string map = r->dir + "/sim.map", dat = r->dir + "/sim.dat";
    episim::write_files(d, map, dat);
    r->pop = load_population(map, dat);
    // The data belong to a unique_ptr, so their address stays the same when the finished_run is
    // handed to the caller, and references taken to them here remain valid.
    const data& pop = *r->pop;
    r->mapping = analysis_kinds::new_analysis(c.analysis, pop, o);
    // The progress text of the run goes into a local stream and is dropped, which keeps the test
    // output readable.
    std::ostringstream console;
    run_mapping(*r->mapping, console);
    write_results(*r->mapping, r->dir + "/result.txt", 4, 15, true, true);
    r->result = read_file(r->dir + "/result.txt");
    // The tables are keyed by bare file name, such as "qtl.tsv", which is how tab and the tests
    // ask for them.
    for (const auto& e : fs::directory_iterator(record_folder_name(r->dir + "/result.txt")))
        r->record[e.path().filename().string()] = read_table(e.path().string());
    return r;
}

// Runs each parameter's analysis once, at its first test, and shares the finished run among the
// tests of that parameter. Tests can run in any order, so one that changes the model has to put it
// back before it ends.
class RecordRunTest : public ::testing::TestWithParam<run_case> {
protected:
    void SetUp() override {
        std::unique_ptr<finished_run>& slot = runs[GetParam().name];
        if (!slot) slot = run_analysis(GetParam());
        run = slot.get();
    }
    // The runs own whole populations and models, so they are released when the suite ends instead
    // of living until the program's exit.
    static void TearDownTestSuite() { runs.clear(); }

    const table& tab(const std::string& name) const {
        // A static empty table gives the returned reference something lasting to refer to when a
        // file is missing. The failure is recorded and the caller's loops then run over no rows.
        static const table none;
        const auto it = run->record.find(name);
        EXPECT_NE(it, run->record.end()) << name << " missing";
        return it == run->record.end() ? none : it->second;
    }
    // The rows of `name` of trait t (from 0).
    std::vector<std::map<std::string, std::string>> rows_of(const std::string& name, int t) const {
        std::vector<std::map<std::string, std::string>> out;
        // The record counts traits from 1 and the model from 0, so t = 0 selects the rows whose
        // trait cell is "1".
        for (const auto& row : tab(name).rows)
            if (row.at("trait") == std::to_string(t + 1)) out.push_back(row);
        return out;
    }

    // Points into the runs map below and owns nothing; it is set afresh for each test in SetUp.
    finished_run* run = nullptr;
    static std::map<std::string, std::unique_ptr<finished_run>> runs;
};

std::map<std::string, std::unique_ptr<finished_run>> RecordRunTest::runs;

// The order is that of the four entries in est, se, p and t of an effect_estimates, and of the
// design columns a[0], a[1], d[0], d[1] used further down. Reordering the names would pair them
// with the wrong numbers.
const char* const single_names[4] = {"Am", "Ae", "Dm", "De"};
const char* const pair_names[4] = {"AmAm", "AeAe", "AmAe", "AeAm"};

// The effect rows of a QTL or pair against the model's estimates: the main
// effects, then every level of each effect with its environment label.
void expect_effects(const std::vector<std::map<std::string, std::string>>& rows, std::size_t& i,
                    const effect_estimates& e, const char* const names[4], const std::vector<std::string>& envs) {
    // The index i belongs to the caller and runs on from one QTL or pair to the next. If an
    // assertion leaves this helper early, i stops short and the caller's final count check fails
    // as well.
    for (int j = 0; j < 4; ++j, ++i) {
        ASSERT_LT(i, rows.size());
        const auto& row = rows[i];
        SCOPED_TRACE(names[j]);
        EXPECT_EQ(row.at("effect"), names[j]);
        EXPECT_EQ(row.at("environment"), "NA");
        // Exact equality is meant here and below: the record writes enough digits to recover the
        // double, so any difference is a wrong value and not rounding.
        EXPECT_EQ(number(row.at("estimate")), e.est[j]);
        EXPECT_EQ(number(row.at("se")), e.se[j]);
        EXPECT_EQ(number(row.at("p")), e.p[j]);
        EXPECT_EQ(number(row.at("t")), e.t[j]);
        // Every analysis gives a standard error for an estimate that is not 0.
        if (e.est[j] != 0) {
            EXPECT_GT(e.se[j], 0);
        }
        // The log must be finite even where p itself underflows to 0, which is why it can't be
        // computed from the p cell.
        EXPECT_TRUE(std::isfinite(number(row.at("neg_log10_p"))));
        EXPECT_TRUE(row.at("significant") == "TRUE" || row.at("significant") == "FALSE");
        const double pve = number(row.at("pve"));
        EXPECT_TRUE(pve >= 0 && pve <= 100) << pve;
    }
    for (int j = 0; j < 4; ++j)
        for (std::size_t v = 0; v < e.env_est[j].size(); ++v, ++i) {
            ASSERT_LT(i, rows.size());
            const auto& row = rows[i];
            EXPECT_EQ(row.at("effect"), std::string(names[j]) + "E");
            // The level vectors are empty in an analysis without environments, so this line is
            // then not reached. With Wet and Dry a group has 4 main rows and 4 * 2 level rows, 12
            // in all.
            ASSERT_LT(v, envs.size());
            EXPECT_EQ(row.at("environment"), envs[v]);
            EXPECT_EQ(number(row.at("estimate")), e.env_est[j][v]);
            EXPECT_EQ(number(row.at("se")), e.env_se[j][v]);
            EXPECT_EQ(number(row.at("p")), e.env_p[j][v]);
            EXPECT_TRUE(std::isfinite(number(row.at("neg_log10_p"))));
        }
}

TEST_P(RecordRunTest, EveryNumberIsTheModelsDouble) {
    const MCIM& m = *run->mapping;
    // The file's environment labels, in the order the data file first names them.
    const std::vector<std::string> envs =
        with_env(GetParam().analysis) ? std::vector<std::string>{"Wet", "Dry"} : std::vector<std::string>{};
    // These count the traits that had something to compare. The checks at the end use them to fail
    // the test if the simulated traits gave no QTL or no two-dimensional scan.
    int with_qtl = 0, with_grid = 0;
    for (int t = 0; t < m.get_trait_num(); ++t) {
        SCOPED_TRACE("trait " + std::to_string(t + 1));
        const trait_result r = m.get_result(t);
        const auto qtl = rows_of("qtl.tsv", t);
        ASSERT_EQ(qtl.size(), r.qtl.size());
        with_qtl += r.qtl.empty() ? 0 : 1;
        const auto effects = rows_of("qtl_effects.tsv", t);
        std::size_t i = 0;
        for (std::size_t q = 0; q < r.qtl.size(); ++q) {
            // A QTL holds the index of its scan position and not a copy of F, so the expected
            // value comes from the profile at that index.
            EXPECT_EQ(number(qtl[q].at("F")), r.profile.F[r.qtl[q].scan_index]);
            EXPECT_EQ(number(qtl[q].at("support_from")), r.qtl[q].lower);
            EXPECT_EQ(number(qtl[q].at("support_to")), r.qtl[q].upper);
            EXPECT_EQ(number(qtl[q].at("p")),
                      StatFunc::FProb(r.profile.df1, r.profile.df2, r.profile.F[r.qtl[q].scan_index]));
            expect_effects(effects, i, r.effects.qtl[q], single_names, envs);
        }
        // With the row count equal to i, the table holds no effect rows beyond those of the
        // model's QTL.
        EXPECT_EQ(i, effects.size());
        // The epistasis part is unset in an analysis without pairs. A named empty vector lets the
        // reference below bind to either case without a copy and stay valid for the rest of the
        // loop.
        const std::vector<epistatic_pair> no_pairs;
        const std::vector<epistatic_pair>& pairs = r.epistasis ? r.epistasis->pairs : no_pairs;
        const auto pair_effects = rows_of("epistasis_effects.tsv", t);
        ASSERT_EQ(rows_of("pairs.tsv", t).size(), pairs.size());
        i = 0;
        for (std::size_t k = 0; k < pairs.size(); ++k)
            expect_effects(pair_effects, i, r.effects.pairs[k], pair_names, envs);
        EXPECT_EQ(i, pair_effects.size());

        // Profile: every position, F as scanned, p and LOD from it.
        const auto profile = rows_of("profile.tsv", t);
        ASSERT_EQ(profile.size(), r.profile.F.size());
        const int n = static_cast<int>(m.get_background(t).y.size());
        for (std::size_t s = 0; s < profile.size(); ++s) {
            const double F = r.profile.F[s];
            EXPECT_EQ(number(profile[s].at("F")), F);
            EXPECT_EQ(number(profile[s].at("interval")), r.profile.interval[s]);
            // F * df1 / df2 is the relative drop in the residual sum of squares. For n = 300 and a
            // drop of 0.1 the LOD is 150 * log10(1.1) = 6.21.
            EXPECT_NEAR(number(profile[s].at("lod")), n / 2.0 * std::log10(1 + F * r.profile.df1 / r.profile.df2),
                        1e-9);
            const double p = StatFunc::FProb(r.profile.df1, r.profile.df2, F);
            EXPECT_EQ(number(profile[s].at("p")), p);
            // The log is compared where p is far enough from underflow to serve as a reference;
            // for smaller p the closed forms tested above stand in.
            if (p > 1e-290) {
                EXPECT_NEAR(number(profile[s].at("neg_log10_p")), -std::log10(p), 1e-7);
            }
        }

        // Thresholds: the run's own level is its critical value; the others
        // are the permutation quantiles (100 maxima: 90th/91st, 99th/100th).
        Vec maxima = r.profile.perm_max;
        std::sort(maxima.begin(), maxima.end());
        std::map<std::string, double> F_at;
        for (const auto& row : rows_of("thresholds.tsv", t))
            if (row.at("scan") == "1D") F_at[row.at("alpha")] = number(row.at("critical_F"));
        EXPECT_EQ(F_at.at("0.05"), r.critical.F);
        // With 100 maxima the 0.9 quantile falls between two of them: positions 90 and 91 in
        // order, indexes 89 and 90 here. Another number of permutations in the suite's parameters
        // would need other indexes.
        EXPECT_EQ(F_at.at("0.1"), (maxima[89] + maxima[90]) / 2);
        EXPECT_EQ(F_at.at("0.01"), (maxima[98] + maxima[99]) / 2);
        // The same for the two-dimensional scan, from its own maxima.
        if (r.epistasis && !r.epistasis->grid.F.empty()) {
            // The maxima are sorted in a copy, and the scan is skipped when its grid is empty,
            // since there are then no maxima to index.
            Vec grid_maxima = r.epistasis->grid.perm_max;
            std::sort(grid_maxima.begin(), grid_maxima.end());
            std::map<std::string, double> F_2d;
            for (const auto& row : rows_of("thresholds.tsv", t))
                if (row.at("scan") == "2D") F_2d[row.at("alpha")] = number(row.at("critical_F"));
            EXPECT_EQ(F_2d.at("0.05"), r.epistasis->critical_2d.F);
            EXPECT_EQ(F_2d.at("0.1"), (grid_maxima[89] + grid_maxima[90]) / 2);
            ++with_grid;
        }
    }
    if (with_pairs(GetParam().analysis)) {
        EXPECT_GT(with_grid, 0) << "an epistasis fixture without a 2D scan";
    }
    EXPECT_GT(with_qtl, 0) << "a fixture whose traits have no QTL checks nothing";
}

// The cells of the result file's effect rows are the record's numbers
// rounded: estimates and standard errors with 4 decimals, p-values with 6;
// the rows the file leaves out are marked.
TEST_P(RecordRunTest, ResultFileCellsAreTheRecordRounded) {
    const kind k = GetParam().analysis;
    const std::vector<std::string> lines = split_lines(run->result);
    // The line of the result file whose first cells are those of `heads`.
    const auto find_line = [&](const std::vector<std::vector<std::string>>& heads) -> std::vector<std::string> {
        for (const std::string& line : lines) {
            const std::vector<std::string> w = words(line);
            std::size_t at = 0;
            bool match = true;
            for (const std::vector<std::string>& h : heads) {
                // The test stops at the first mismatch, so the cell index no longer advances after
                // it, and the size check comes before the access because other lines of the file
                // can have fewer cells.
                for (const std::string& cell : h) match = match && at < w.size() && w[at++] == cell;
                ++at;  // the range cell
            }
            if (match) return w;
        }
        // An empty result means that no line starts with these cells; the caller compares that
        // with the row's in_result_file mark.
        return {};
    };
    // Takes each QTL or pair of the record, looks up its line in the result file, and compares the
    // line's values with the rounded effect rows. It returns the number of lines found, so the
    // caller can insist that something was compared.
    const auto check = [&](const std::string& effects_name, const std::string& items_name, int loci) -> int {
        const table& items = tab(items_name);
        const table& effects = tab(effects_name);
        int written = 0;
        for (const auto& item : items.rows) {
            std::vector<std::vector<std::string>> heads;
            for (int s = 0; s < loci; ++s) {
                // The QTL table has plain column names, while the pair table has each column
                // twice, with _i for the first locus and _j for the second.
                const std::string sfx = loci == 1 ? "" : (s == 0 ? "_i" : "_j");
                heads.push_back({item.at("interval_code" + sfx),
                                 item.at("left_marker" + sfx) + "-" + item.at("right_marker" + sfx),
                                 fixed(number(item.at("position" + sfx)), 1)});
            }
            const std::vector<std::string> w = find_line(heads);
            const bool in_file = item.at("in_result_file") == "TRUE";
            EXPECT_EQ(!w.empty(), in_file) << item.at(loci == 1 ? "qtl_label" : "qtl_label_i");
            if (w.empty()) continue;
            ++written;
            // The value cells after the row heads, in the file's layout.
            std::vector<std::string> values(w.begin() + 4 * loci, w.end());
            // The closing semicolon may stand as a word of its own or be attached to the last
            // number. Both forms are stripped so that the remaining cells are numbers.
            if (!values.empty() && values.back() == ";") values.pop_back();
            if (!values.empty() && values.back().back() == ';') values.back().pop_back();
            std::vector<std::map<std::string, std::string>> mine;
            const std::string key = loci == 1 ? "qtl" : "pair";
            for (const auto& e : effects.rows)
                if (e.at("trait") == item.at("trait") && e.at(key) == item.at(key)) mine.push_back(e);
            std::vector<std::string> expected;
            const int levels = with_env(k) ? 2 : 0;
            const auto main_cells = [&](const std::map<std::string, std::string>& e, bool se) {
                expected.push_back(fixed(number(e.at("estimate")), 4));
                if (se) expected.push_back(fixed(number(e.at("se")), 4));
                expected.push_back(fixed(number(e.at("p")), 6));
            };
            const auto level_cells = [&](int j) {
                for (int v = 0; v < levels; ++v) {
                    // The level rows follow the four main rows, grouped by effect. With two
                    // environments, effect j = 2 at level v = 1 is row 4 + 2 * 2 + 1 = 9.
                    const auto& e = mine[4 + j * levels + v];
                    expected.push_back(fixed(number(e.at("estimate")), 4));
                    expected.push_back(fixed(number(e.at("p")), 6));
                }
            };
            // The lambdas above index this vector without a check, so its size must be verified
            // before they are called: 12 rows with two environments and 4 without.
            if (mine.size() != static_cast<std::size_t>(4 + 4 * levels)) {
                ADD_FAILURE() << "effect rows of " << item.at(key) << ": " << mine.size();
                continue;
            }
            // The environments layout puts the four main effects first, without standard errors,
            // and then the levels, giving 4 * 2 + 8 * 2 = 24 cells. The other layouts put each
            // effect's levels right after it and include its standard error, giving 4 * 3 + 8 * 2
            // = 28 cells with two environments.
            if (k == kind::environments) {
                for (int j = 0; j < 4; ++j) main_cells(mine[j], false);
                for (int j = 0; j < 4; ++j) level_cells(j);
            } else {
                for (int j = 0; j < 4; ++j) {
                    main_cells(mine[j], true);
                    level_cells(j);
                }
            }
            // "-0.0000" and "0.0000" are the same cell value.
            for (std::string& s : expected)
                if (s.find_first_not_of("-0.") == std::string::npos && s[0] == '-') s.erase(0, 1);
            for (std::string& s : values)
                if (s.find_first_not_of("-0.") == std::string::npos && s[0] == '-') s.erase(0, 1);
            EXPECT_EQ(values, expected);
        }
        return written;
    };
    EXPECT_GT(check("qtl_effects.tsv", "qtl.tsv", 1), 0);
    if (with_pairs(k)) {
        EXPECT_GT(check("epistasis_effects.tsv", "pairs.tsv", 2), 0);
    }
}

// One label per QTL: chr@cM of its chromosome and position, the same in every
// table that names it; environments named as in the data file.
TEST_P(RecordRunTest, LabelsAgreeAcrossTheTables) {
    std::map<std::string, std::string> label_of;  // "trait/qtl" -> label
    for (const auto& row : tab("qtl.tsv").rows) {
        const std::string label = row.at("qtl_label");
        EXPECT_EQ(label, row.at("chromosome") + "@" + fixed(number(row.at("position")), 1));
        EXPECT_EQ(row.at("chromosome").substr(0, 2), "Ch");
        label_of[row.at("trait") + "/" + row.at("qtl")] = label;
        EXPECT_LE(number(row.at("drop_from")), number(row.at("position")));
        EXPECT_GE(number(row.at("drop_to")), number(row.at("position")));
    }
    for (const char* name : {"qtl_effects.tsv", "model_variances.tsv"})
        for (const auto& row : tab(name).rows) {
            // Rows that belong to no QTL carry NA in the qtl column and have no label to compare.
            if (row.at("qtl") == "NA") continue;
            EXPECT_EQ(row.at("qtl_label"), label_of.at(row.at("trait") + "/" + row.at("qtl"))) << name;
        }
    const std::set<std::string> envs = {"Wet", "Dry"};
    for (const char* name : {"qtl_effects.tsv", "epistasis_effects.tsv"})
        for (const auto& row : tab(name).rows) {
            if (row.at("environment") == "NA") continue;
            EXPECT_TRUE(with_env(GetParam().analysis));
            EXPECT_EQ(envs.count(row.at("environment")), 1u) << row.at("environment");
        }
    // A value that does not exist is written as NA, so an empty cell in any table means that a
    // column was not filled.
    for (const auto& t : run->record)
        for (const auto& row : t.second.rows)
            for (const auto& cell : row) EXPECT_FALSE(cell.second.empty()) << t.first << " " << cell.first;
}

// Every variance component of the final model is in model_variances.tsv once,
// and each effect's pve is 100 b^2 Var(x) / V(P) with x its design column
// (variances with divisor n); a QTL's is that of its summed effects.
TEST_P(RecordRunTest, VarianceComponentsAndSharesOfTheDesign) {
    const MCIM& m = *run->mapping;
    for (int t = 0; t < m.get_trait_num(); ++t) {
        SCOPED_TRACE("trait " + std::to_string(t + 1));
        const trait_result r = m.get_result(t);
        std::vector<double> listed;
        for (const auto& row : rows_of("model_variances.tsv", t)) listed.push_back(number(row.at("variance")));
        std::vector<double> model = r.effects.var_cmp;
        // The table and the model need not list the components in the same order. Sorting both
        // compares them as collections, in which repeated values must also occur equally often.
        std::sort(listed.begin(), listed.end());
        std::sort(model.begin(), model.end());
        EXPECT_EQ(listed, model);

        const double var_p = number(rows_of("traits.tsv", t).at(0).at("var_p"));
        const auto variance = [](const Vec& x) {
            double mean = 0, ss = 0;
            for (double v : x) mean += v / static_cast<double>(x.size());
            for (double v : x) ss += (v - mean) * (v - mean);
            return ss / static_cast<double>(x.size());
        };
        const auto effects = rows_of("qtl_effects.tsv", t);
        const auto qtl = rows_of("qtl.tsv", t);
        for (std::size_t q = 0; q < r.qtl.size(); ++q) {
            Mat a, d;
            m.qtl_X_a(t, r.qtl[q].interval, r.qtl[q].pos, a);
            m.qtl_X_d(t, r.qtl[q].interval, r.qtl[q].pos, d);
            const Vec* cols[4] = {&a[0], &a[1], &d[0], &d[1]};
            Vec sum(a[0].size(), 0.0);
            for (int j = 0; j < 4; ++j) {
                const double b = r.effects.qtl[q].est[j];
                for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += b * (*cols[j])[i];
                const auto& row = *std::find_if(effects.begin(), effects.end(), [&](const auto& e) {
                    return e.at("qtl") == std::to_string(q + 1) && e.at("effect") == single_names[j];
                });
                // Scaling a column by b multiplies its variance by b^2. For b = 0.5, Var(x) = 0.4
                // and V(P) = 2 the share is 100 * 0.25 * 0.4 / 2 = 5 percent.
                EXPECT_NEAR(number(row.at("pve")), 100 * b * b * variance(*cols[j]) / var_p, 1e-9) << single_names[j];
            }
            // The variance is taken of the summed column, so it includes the covariances between
            // the four columns and need not equal the sum of the four single shares.
            EXPECT_NEAR(number(qtl[q].at("pve")), 100 * variance(sum) / var_p, 1e-9);
        }
    }
}

// A QTL or pair that the result file's effect table leaves out is in the
// record, marked so: here the result of a trait with its first QTL and its
// first pair marked left out (the field the effect tables follow).
TEST_P(RecordRunTest, RowsTheResultFileLeavesOutAreMarked) {
    // This is the run shared with the other tests, and it is changed below. The original result
    // must be set again before any check that could leave the test early.
    MCIM& m = *run->mapping;
    int t = 0;
    while (t < m.get_trait_num() && m.get_result(t).qtl.empty()) ++t;
    ASSERT_LT(t, m.get_trait_num());
    const trait_result kept = m.get_result(t);
    trait_result cut = kept;
    // These assertions come before the shared model is changed, so returning from the test here
    // leaves nothing to undo.
    ASSERT_FALSE(cut.qtl_tests.empty());
    ASSERT_TRUE(cut.qtl_tests[0].kept);
    cut.qtl_tests[0].kept = false;  // the first QTL's row
    const bool pairs = !cut.pair_tests.empty() && cut.pair_tests[0].kept;
    if (pairs) cut.pair_tests[0].kept = false;
    m.set_result(t, cut);
    std::map<std::string, table> record;
    // The tables are built as text from the model's present state and saved under names starting
    // with "cut_", so the record written by the run itself is not overwritten.
    for (const record_file& f : result_record(m)) {
        const std::string path = run->dir + "/cut_" + f.name;
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before read_table opens it.
        std::ofstream(path) << f.text;
        record[f.name] = read_table(path);
    }
    // Puts the shared run back as it was; the checks after this line work on the tables already
    // read.
    m.set_result(t, kept);
    std::vector<std::string> qtl_marks, pair_marks;
    for (const auto& row : record["qtl.tsv"].rows)
        if (row.at("trait") == std::to_string(t + 1)) qtl_marks.push_back(row.at("in_result_file"));
    for (const auto& row : record["pairs.tsv"].rows)
        if (row.at("trait") == std::to_string(t + 1)) pair_marks.push_back(row.at("in_result_file"));
    ASSERT_FALSE(qtl_marks.empty());
    EXPECT_EQ(qtl_marks[0], "FALSE");
    for (std::size_t q = 1; q < qtl_marks.size(); ++q) EXPECT_EQ(qtl_marks[q], "TRUE");
    if (pairs) {
        EXPECT_EQ(pair_marks.at(0), "FALSE");
        for (std::size_t k = 1; k < pair_marks.size(); ++k)
            EXPECT_EQ(pair_marks[k], kept.pair_tests[k].kept ? "TRUE" : "FALSE");
    }
    for (const auto& row : record["qtl_effects.tsv"].rows)
        if (row.at("trait") == std::to_string(t + 1) && row.at("qtl") == "1") {
            EXPECT_EQ(row.at("in_result_file"), "FALSE");
        }
}

// Every QTL and pair row carries the joint test of the final model and every
// effect and level row its model-based test, the stored doubles, in every
// analysis (computed without calibrated tests too); a row the result file
// keeps has no reason to be left out.
TEST_P(RecordRunTest, EveryRowCarriesTheTestsOfTheFinalModel) {
    const MCIM& m = *run->mapping;
    std::size_t groups = 0;
    // NaN does not equal itself, so an undefined value is matched by the text NA. A number in the
    // model against an NA cell still fails, because the cell then reads as NaN.
    const auto same = [](const std::string& cell, double v) {
        return std::isnan(v) ? cell == "NA" : number(cell) == v;
    };
    for (int t = 0; t < m.get_trait_num(); ++t) {
        SCOPED_TRACE("trait " + std::to_string(t + 1));
        const trait_result r = m.get_result(t);
        const auto check = [&](const std::string& items_name, const std::string& effects_name, const std::string& key,
                               const std::vector<group_tests>& tests) {
            const auto items = rows_of(items_name, t);
            ASSERT_EQ(items.size(), tests.size());
            const auto effects = rows_of(effects_name, t);
            for (std::size_t k = 0; k < tests.size(); ++k) {
                const group_tests& g = tests[k];
                ASSERT_TRUE(g.joint_tested && g.model_tested);
                // run_analysis leaves the calibrated tests at their default, off. The p and se
                // columns must then repeat the procedure's own values, which the comparisons
                // further down check as text.
                EXPECT_FALSE(g.calibrated);
                EXPECT_TRUE(same(items[k].at("joint_F"), g.F));
                EXPECT_TRUE(same(items[k].at("joint_df1"), g.df1));
                EXPECT_TRUE(same(items[k].at("joint_df2"), g.df2));
                EXPECT_TRUE(same(items[k].at("joint_p"), g.p));
                EXPECT_TRUE(same(items[k].at("joint_critical_F"), g.F_critical));
                EXPECT_EQ(items[k].at("in_result_file"), g.kept ? "TRUE" : "FALSE");
                EXPECT_EQ(items[k].at("left_out_reason"), g.kept ? "NA" : "no_effect_below_sl_qtl");
                std::vector<std::map<std::string, std::string>> mine;
                for (const auto& e : effects)
                    if (e.at(key) == std::to_string(k + 1)) mine.push_back(e);
                ASSERT_GE(mine.size(), 4u);
                for (std::size_t j = 0; j < 4; ++j) {
                    EXPECT_TRUE(same(mine[j].at("satterthwaite_df"), g.df[j])) << j;
                    EXPECT_TRUE(same(mine[j].at("calibrated_se"), g.se[j])) << j;
                    EXPECT_TRUE(same(mine[j].at("calibrated_p"), g.effect_p[j])) << j;
                    EXPECT_EQ(mine[j].at("procedure_p"), mine[j].at("p"));
                    EXPECT_EQ(mine[j].at("procedure_se"), mine[j].at("se"));
                }
                // The first four rows are the main effects checked above; from here i walks the
                // level rows effect by effect and must end at the last row of the group.
                std::size_t i = 4;
                for (std::size_t j = 0; j < 4; ++j)
                    for (std::size_t v = 0; v < g.level_p[j].size(); ++v, ++i) {
                        ASSERT_LT(i, mine.size());
                        EXPECT_TRUE(same(mine[i].at("satterthwaite_df"), g.level_df[j][v]));
                        EXPECT_TRUE(same(mine[i].at("calibrated_p"), g.level_p[j][v]));
                    }
                EXPECT_EQ(i, mine.size());
                ++groups;
            }
        };
        check("qtl.tsv", "qtl_effects.tsv", "qtl", r.qtl_tests);
        check("pairs.tsv", "epistasis_effects.tsv", "pair", r.pair_tests);
    }
    EXPECT_GT(groups, 0u);
}

// The 1.5-LOD drop interval of every QTL, walked here on the profile table by
// its chromosome column: on each side to the first position more than 1.5
// below the peak's LOD (included), or to the chromosome's last position.
TEST_P(RecordRunTest, DropIntervalsFromTheProfile) {
    std::size_t checked = 0;
    for (const auto& q : tab("qtl.tsv").rows) {
        std::vector<const std::map<std::string, std::string>*> chr;
        for (const auto& row : tab("profile.tsv").rows)
            if (row.at("trait") == q.at("trait") && row.at("chromosome") == q.at("chromosome")) chr.push_back(&row);
        // The size of the list stands for "not found": if no profile position matches the QTL's
        // interval and place, the assertion below stops before the list is indexed.
        std::size_t peak = chr.size();
        for (std::size_t i = 0; i < chr.size(); ++i)
            if (chr[i]->at("interval") == q.at("interval") &&
                number(chr[i]->at("interval_position")) == number(q.at("interval_position")))
                peak = i;
        ASSERT_LT(peak, chr.size()) << q.at("qtl_label");
        EXPECT_EQ(chr[peak]->at("lod"), q.at("lod"));
        const double floor = number(q.at("lod")) - 1.5;
        // Each side moves on while the present position is still at or above the floor, so it ends
        // on the first one below it. With LODs 2.0, 4.2, 5.0, 3.6, 3.1 and the peak at 5.0 the
        // floor is 3.5, and the interval runs from the first position to the last.
        std::size_t lo = peak, hi = peak;
        while (lo > 0 && number(chr[lo]->at("lod")) >= floor) --lo;
        while (hi + 1 < chr.size() && number(chr[hi]->at("lod")) >= floor) ++hi;
        EXPECT_EQ(number(q.at("drop_from")), number(chr[lo]->at("position"))) << q.at("qtl_label");
        EXPECT_EQ(number(q.at("drop_to")), number(chr[hi]->at("position"))) << q.at("qtl_label");
        ++checked;
    }
    EXPECT_GT(checked, 0u);
}

// The shares of V(P) add up: for a trait without QTL and pairs the variance
// components share it all; with one QTL and no pair, the QTL's share and the
// components' do.
TEST_P(RecordRunTest, SharesOfThePhenotypicVarianceAddUp) {
    const MCIM& m = *run->mapping;
    int checked = 0;
    for (int t = 0; t < m.get_trait_num(); ++t) {
        const auto qtl = rows_of("qtl.tsv", t);
        const auto pairs = rows_of("pairs.tsv", t);
        // With several QTL or pairs the genetic terms can covary, and their separate shares then
        // need not sum to the whole; such traits are passed over.
        if (qtl.size() > 1 || !pairs.empty()) continue;
        double sum = qtl.empty() ? 0.0 : number(qtl[0].at("pve"));
        for (const auto& row : rows_of("model_variances.tsv", t)) sum += number(row.at("pve"));
        EXPECT_NEAR(sum, 100.0, 1e-9) << "trait " << t + 1;
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

// Five runs cover the four analyses and both ways of resampling, with permutation thresholds at
// level 0.05 from the defaults. The case name becomes part of the test's name, so it must consist
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(FourAnalyses, RecordRunTest,
                         ::testing::Values(run_case{"single", kind::single, false},
                                           run_case{"single_jackknife", kind::single, true},
                                           run_case{"environments", kind::environments, false},
                                           run_case{"epistasis", kind::epistasis, false},
                                           run_case{"epistasis_environments", kind::epistasis_environments, true}),
                         [](const ::testing::TestParamInfo<run_case>& i) { return std::string(i.param.name); });

// The record folder replaces the one of an earlier run as a whole; a file in
// its place fails the write, and then no result file is left behind either.
TEST(RecordFolder, ReplacesAnEarlierRecordAndFailsOverAFile) {
    // This run is made outside the fixture's cache, so the files added to its folder can't disturb
    // the parameterised tests.
    const std::unique_ptr<finished_run> r = run_analysis({"writer", kind::single, true});
    const std::string result = r->dir + "/again.txt";
    const std::string folder = record_folder_name(result);
    fs::create_directories(folder);
    std::ofstream(folder + "/stale.tsv") << "from an earlier run\n";
    write_results(*r->mapping, result, 4, 15, true, true);
    EXPECT_FALSE(fs::exists(folder + "/stale.tsv"));
    EXPECT_EQ(read_file(folder + "/qtl.tsv"), read_file(record_folder_name(r->dir + "/result.txt") + "/qtl.tsv"));

    const std::string blocked = r->dir + "/blocked.txt";
    // A plain file now holds the name that the record folder needs, so the write has to fail at
    // that target and take back the other files of the set.
    std::ofstream(record_folder_name(blocked)) << "a file\n";
    try {
        write_results(*r->mapping, blocked, 4, 15, true, true);
        ADD_FAILURE() << "no failure";
    } catch (const std::string& message) {
        EXPECT_EQ(message, "Can not write the result file \"" + record_folder_name(blocked) + "\"!");
    }
    EXPECT_FALSE(fs::exists(blocked));
    EXPECT_FALSE(fs::exists(heritability_file_name(blocked)));
    for (const auto& e : fs::directory_iterator(r->dir))
        EXPECT_EQ(e.path().filename().string().find(".partial"), std::string::npos) << e.path();
}

// Each level of thresholds.tsv is the critical value a run at that level
// uses: the same data run with _SL_QTL 0.1 and 0.01 take the record's 10 %
// and 1 % values as their own, with permutations and by the false discovery
// rate.
TEST(RecordThresholds, EachLevelIsTheCriticalValueOfARunAtThatLevel) {
    for (const int permutations : {100, 0}) {
        SCOPED_TRACE(permutations);
        // The base run works at 0.05 and lists the other levels in its table. The runs below
        // differ from it in that level alone, which is what allows an exact comparison of the
        // critical values.
        const std::unique_ptr<finished_run> base = run_analysis({"levels", kind::single, true, permutations, 0.05});
        for (const double alpha : {0.1, 0.01}) {
            const std::unique_ptr<finished_run> other =
                run_analysis({"levels", kind::single, true, permutations, alpha});
            // Default stream formatting gives "0.1" and "0.01", the same text as the alpha column,
            // so the row can be found by comparing strings.
            std::ostringstream level;
            level << alpha;
            for (int t = 0; t < base->mapping->get_trait_num(); ++t) {
                const auto& rows = base->record.at("thresholds.tsv").rows;
                const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) {
                    return r.at("trait") == std::to_string(t + 1) && r.at("scan") == "1D" &&
                           r.at("alpha") == level.str();
                });
                ASSERT_NE(row, rows.end()) << level.str();
                EXPECT_EQ(row->at("method"), permutations > 0 ? "permutation" : "fdr");
                // The row describes a level the base run did not use, so it must not be marked as
                // the run's own.
                EXPECT_EQ(row->at("used_by_run"), "FALSE");
                const trait_result r = other->mapping->get_result(t);
                EXPECT_EQ(number(row->at("critical_F")), r.critical.F) << "trait " << t + 1 << " at " << alpha;
                EXPECT_EQ(number(row->at("critical_p")), r.critical.p) << "trait " << t + 1 << " at " << alpha;
            }
        }
    }
}

}  // namespace

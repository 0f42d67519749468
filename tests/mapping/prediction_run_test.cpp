// The prediction companion file of whole analyses on simulated data, for the
// four mapping classes and both seed tissues: the estimates it predicts from
// are those of the effect tables; the prediction of an observed cross is the
// fitted genetic value from the analysis's own design columns, in every
// environment; the cross lists against a brute-force recomputation; the
// superior genotype against every combination of parent classes; the
// correlation line; a trait without significant effects; the setting 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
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
#include "mapping/prediction.h"
#include "mapping/prediction_writer.h"
#include "mapping/result_writer.h"
#include "selection/mk_slct_i.h"
#include "tests/mapping/analysis_kinds.h"
#include "tests/mapping/edit_result.h"
#include "tests/mapping/epi_map_fixture.h"
#include "tests/selection/env_population.h"
#include "tests/support/scratch.h"
#include "tests/support/text_lines.h"

namespace {

namespace fs = std::filesystem;
using hv_test::read_file;
using hv_test::split_lines;
using hv_test::words;

std::string fixed(double v, int decimals) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(decimals) << v;
    return s.str();
}

using analysis_kinds::kind;

struct run_case {
    const char* name;
    kind analysis;
    bool endosperm;
    bool missing_markers = false;  // every third marker code of the lines written '.'
};

void PrintTo(const run_case& c, std::ostream* os) { *os << c.name; }

using analysis_kinds::with_env;
using analysis_kinds::with_pairs;

// Two chromosomes of 6 markers 10 cM apart and two QTLs; with epistasis one
// pair (with an environment-specific part in two environments), with two
// environments environment-specific QTL effects; trait 2 is noise. Writes
// the map and data files.
void write_design(const run_case& c, const std::string& map, const std::string& dat) {
    if (c.analysis == kind::environments) {
        envsim::design d;
        d.crosses = 120;
        d.traits = 2;
        d.envs = {"Y1", "Y2", "Y3", "Y4"};
        d.env_effect = {0.5, -0.5, 0.2, -0.2};
        envsim::qtl a(0, 2), b(1, 4);
        a.am = 1.2;
        a.am_e = {2.0, -2.0, 1.0, -1.0};
        a.ae = 0.8;
        b.ae = 1.0;
        b.dm = 0.9;
        b.ae_e = {-1.5, 1.5, 1.5, -1.5};
        d.qtls = {a, b};
        envsim::write_files(d, map, dat);
        return;
    }
    episim::design d;
    d.crosses = 200;
    d.lines = 40;
    d.traits = 2;
    // A data set whose pair is significant in both seed tissues and whose
    // noise trait has no QTL in any of the epistasis cases.
    d.seed = 20240612;
    d.qtls = {{0, 2, 1.2, 0.8, 0.0, 0.0}, {1, 4, 0.0, 1.0, 0.9, 0.0}};
    // A maternal AmAm effect, the same coefficients in both seed tissues.
    if (with_pairs(c.analysis)) d.pairs = {episim::pair({0, 0}, {1, 1}, 1.5, 0.7)};
    if (c.analysis == kind::epistasis_environments) {
        // A pair whose AmAm effect is all environment-specific.
        d.envs = {"E1", "E2"};
        d.crosses = 150;
        d.noise_sd = 0.7;
        d.qtls = {{0, 3, 1.0, 0.8, 0.0, 0.0}};
        d.pairs = {episim::pair({0, 1}, {1, 3}, 0.0, 0.6)};
        d.pairs[0].amam_e = {2.0, -2.0};
    }
    episim::write_files(d, map, dat);
}

struct finished_run {
    std::string dir;
    std::unique_ptr<data> pop;
    std::unique_ptr<MCIM> mapping;
    std::string result, pred;
};

mapping_options light_options(kind k) {
    mapping_options o;
    o.thresholds = threshold_choice::permutation(100);
    o.effects = resampling_choice::gibbs(1000);
    o.walk_speed = 2;
    // The jackknife for the environment-epistasis case (its p-values of the
    // environment levels are the sharper ones there).
    if (k == kind::epistasis_environments) o.effects = resampling_choice::jackknife();
    return o;
}

// The effect level of the test runs (the default).
const double effect_level = mapping_options{}.SL_effect;

std::unique_ptr<finished_run> run_analysis(const run_case& c) {
    const mapping_options o = light_options(c.analysis);
    auto r = std::make_unique<finished_run>();
    r->dir = hv_test::scratch_dir().string();
    const std::string map = r->dir + "/sim.map", dat = r->dir + "/sim.dat";
    write_design(c, map, dat);
    if (c.endosperm || c.missing_markers) {
        std::string text = read_file(dat);
        if (c.endosperm) text.replace(text.find("_Mode EMBRYO"), 12, "_Mode ENDOSPERM");
        if (c.missing_markers) {
            // Marker rows "L<n> A H B ...;": codes 2, 5, 8, ... of every line missing.
            const std::size_t begin = text.find("*MarkerBegin*"), end = text.find("*MarkerEnd*");
            std::istringstream in(text.substr(begin, end - begin));
            std::string block, line;
            while (std::getline(in, line)) {
                if (line[0] == 'L') {
                    std::vector<std::string> w = words(line.substr(0, line.size() - 1));
                    for (std::size_t i = 2; i < w.size(); i += 3) w[i] = ".";
                    line.clear();
                    for (const std::string& x : w) line += (line.empty() ? "" : " ") + x;
                    line += ";";
                }
                block += line + "\n";
            }
            text = text.substr(0, begin) + block + text.substr(end);
        }
        std::ofstream(dat, std::ios::binary) << text;
    }
    r->pop = load_population(map, dat);
    const data& pop = *r->pop;
    r->mapping = analysis_kinds::new_analysis(c.analysis, pop, o);
    std::ostringstream console;
    run_mapping(*r->mapping, console);
    write_results(*r->mapping, r->dir + "/result.txt", 4, 15, true, true);
    r->result = read_file(r->dir + "/result.txt");
    r->pred = read_file(r->dir + "/result.txt.pred.txt");
    return r;
}

// The lines of one prediction block of trait t: env < 0 the main block,
// otherwise environment env; up to the next block or trait.
std::vector<std::string> block(const std::string& pred, int t, int env) {
    const std::vector<std::string> lines = split_lines(pred);
    const std::string trait = "_trait " + std::to_string(t + 1) + " ";
    std::size_t i = 0;
    while (i < lines.size() && lines[i].rfind(trait, 0) != 0) ++i;
    if (env >= 0) {
        const std::string head = "_environment " + std::to_string(env + 1) + " ";
        while (i < lines.size() && lines[i].rfind(head, 0) != 0) ++i;
    }
    std::vector<std::string> out;
    for (++i; i < lines.size(); ++i) {
        if (lines[i].rfind("_trait ", 0) == 0 || lines[i].rfind("_environment ", 0) == 0) break;
        out.push_back(lines[i]);
    }
    return out;
}

// The lines after the label `label` in a block, up to the next empty line.
std::vector<std::string> section(const std::vector<std::string>& lines, const std::string& label) {
    std::vector<std::string> out;
    auto it = std::find(lines.begin(), lines.end(), label);
    if (it == lines.end()) return out;
    for (++it; it != lines.end() && !it->empty(); ++it) out.push_back(*it);
    return out;
}

// Weight of effect j of a group in environment env (< 0: main effects).
double weight(const effect_estimates& e, int j, int env) {
    const double level = effect_level;
    double w = e.p[j] < level ? e.est[j] : 0.0;
    if (env >= 0 && static_cast<std::size_t>(env) < e.env_p[j].size() && e.env_p[j][env] < level)
        w += e.env_est[j][env];
    return w;
}

// The genetic value from per-locus coefficients (Am, Ae, Dm, De), written
// out from the model: QTL terms, then the pair products.
double model_value(const fitted_effects& m, const std::vector<std::array<double, 4>>& c, int env) {
    double v = m.mean;
    for (std::size_t q = 0; q < m.qtl.size(); ++q)
        for (int j = 0; j < 4; ++j) v += weight(m.qtl[q], j, env) * c[m.qtl_locus[q]][j];
    for (std::size_t k = 0; k < m.pairs.size(); ++k) {
        const auto& a = c[m.pair_locus[k][0]];
        const auto& b = c[m.pair_locus[k][1]];
        const effect_estimates& e = m.pairs[k];
        v += weight(e, 0, env) * a[0] * b[0] + weight(e, 1, env) * a[1] * b[1] + weight(e, 2, env) * a[0] * b[1] +
             weight(e, 3, env) * a[1] * b[0];
    }
    return v;
}

// Environment of every present observation of trait t (order of first
// appearance, as the model's interaction levels).
std::vector<int> env_of(const data& pop, int t) {
    std::vector<std::string> levels;
    std::vector<int> out;
    for (const std::string& s : pop.get_env_labels(t)) {
        auto it = std::find(levels.begin(), levels.end(), s);
        if (it == levels.end()) it = levels.insert(levels.end(), s);
        out.push_back(static_cast<int>(it - levels.begin()));
    }
    return out;
}

class PredictionRun : public testing::TestWithParam<run_case> {
protected:
    void SetUp() override { run = run_analysis(GetParam()); }

    int env_blocks() const {
        return GetParam().analysis == kind::environments ? 4 : with_env(GetParam().analysis) ? 2 : 0;
    }

    std::unique_ptr<finished_run> run;
};

TEST_P(PredictionRun, PredictsFromTheEstimatesOfTheEffectTables) {
    const MCIM& m = *run->mapping;
    const fitted_effects f = m.get_fitted_effects(0);
    const int E = std::max(env_blocks(), 1);
    ASSERT_FALSE(f.qtl.empty());
    if (with_pairs(GetParam().analysis)) {
        ASSERT_FALSE(f.pairs.empty());
    }
    const std::vector<std::string> lines = split_lines(run->result);
    const int iw = std::max(2 * run->pop->get_max_name_len() + 5, 12);

    // The row of a locus head (or two heads) in the result file, cut into words.
    const auto row_after = [&](const std::string& head) {
        for (const std::string& line : lines)
            if (line.rfind(head, 0) == 0) return words(line.substr(head.size()));
        return std::vector<std::string>();
    };
    // Cells of one effect in a row: estimate, [SE,] p-value, then per
    // environment level and p-value, by analysis.
    const kind k = GetParam().analysis;
    const bool se = k != kind::environments;
    const auto check = [&](const std::vector<std::string>& cells, const effect_estimates& e) {
        const std::size_t per_effect = (se ? 3 : 2) + (k == kind::epistasis_environments ? 2 * E : 0);
        for (int j = 0; j < 4; ++j) {
            const std::size_t at = j * (k == kind::environments ? 2 : per_effect);
            ASSERT_LT(at + 1, cells.size());
            EXPECT_EQ(cells[at], fixed(e.est[j], 4)) << j;
            EXPECT_EQ(cells[at + (se ? 2 : 1)], fixed(e.p[j], 6)) << j;
            if (k == kind::single || k == kind::epistasis) {
                EXPECT_TRUE(e.env_est[j].empty());
                continue;
            }
            ASSERT_EQ(e.env_est[j].size(), static_cast<std::size_t>(E));
            for (int env = 0; env < E; ++env) {
                // Crossed columns without epistasis: all main cells first, then per effect its levels.
                const std::size_t cell = k == kind::environments ? 8 + j * 2 * E + env * 2 : at + 3 + env * 2;
                ASSERT_LT(cell + 1, cells.size());
                EXPECT_EQ(cells[cell], fixed(e.env_est[j][env], 4)) << j << ' ' << env;
                if (!e.env_p[j].empty()) {
                    EXPECT_EQ(cells[cell + 1], fixed(e.env_p[j][env], 6));
                }
            }
        }
    };
    std::size_t rows = 0;
    for (std::size_t q = 0; q < f.qtl.size(); ++q) {
        std::ostringstream head;
        const locus_position& l = f.loci[f.qtl_locus[q]];
        m.write_row_head(l.interval, head, iw, true, l.pos, m.get_qtl(0)[q].lower, m.get_qtl(0)[q].upper);
        const std::vector<std::string> cells = row_after(head.str());
        if (cells.empty()) continue;  // a line the epistasis table did not keep
        ++rows;
        check(cells, f.qtl[q]);
    }
    EXPECT_GT(rows, 0u);
    if (!with_pairs(k)) return;
    const auto& mi = dynamic_cast<const MCIM_I&>(m);
    for (std::size_t p = 0; p < f.pairs.size(); ++p) {
        std::ostringstream head;
        for (int s = 0; s < 2; ++s) {
            const locus_position& l = f.loci[f.pair_locus[p][s]];
            const locus& found = mi.get_epi_pairs(0)[p].loci[s];
            m.write_row_head(l.interval, head, iw, true, l.pos, found.lower, found.upper);
        }
        const std::vector<std::string> cells = row_after(head.str());
        if (!cells.empty()) check(cells, f.pairs[p]);
    }
}

TEST_P(PredictionRun, ObservedCrossPredictionIsTheFittedGeneticValue) {
    const MCIM& m = *run->mapping;
    const data& pop = *run->pop;
    const fitted_effects f = m.get_fitted_effects(0);
    const bool endosperm = GetParam().endosperm;
    const std::vector<std::vector<class_prob>> probs = line_probabilities(pop, f.loci);

    // Per locus, the analysis's own columns of the trait: Am, Ae, Dm, De.
    std::vector<std::array<Vec, 4>> columns(f.loci.size());
    for (std::size_t l = 0; l < f.loci.size(); ++l) {
        Mat a, d;
        m.qtl_X_a(0, f.loci[l].interval, f.loci[l].pos, a);
        m.qtl_X_d(0, f.loci[l].interval, f.loci[l].pos, d);
        columns[l] = {a[0], a[1], d[0], d[1]};
    }
    // The simulated effects make the case worth checking: a significant
    // epistatic effect with epistasis, significant environment levels with
    // environments.
    const auto significant = [&](const std::vector<effect_estimates>& groups, bool levels) {
        for (const effect_estimates& e : groups)
            for (int j = 0; j < 4; ++j) {
                if (!levels && e.p[j] < effect_level) return true;
                for (std::size_t i = 0; levels && i < e.env_p[j].size(); ++i)
                    if (e.env_p[j][i] < effect_level) return true;
            }
        return false;
    };
    const kind k = GetParam().analysis;
    EXPECT_TRUE(!with_pairs(k) || significant(f.pairs, false) || significant(f.pairs, true));
    EXPECT_TRUE(k != kind::environments || significant(f.qtl, true));
    EXPECT_TRUE(k != kind::epistasis_environments || significant(f.pairs, true));

    const std::vector<int> env = env_of(pop, 0);
    const auto& mothers = pop.parents[0][0];
    const auto& fathers = pop.parents[0][1];
    std::vector<locus_coeff> scratch;
    for (int block_env = -1; block_env < env_blocks(); ++block_env) {
        const genetic_predictor predictor(f, effect_level, block_env);
        // Fitted values averaged per cross (in the block's environment), and
        // the observed cross means, from the trait values.
        std::map<std::pair<int, int>, std::array<double, 3>> crosses;  // fitted sum, observed sum, count
        Vec y;
        pop.get_trait_values(0, y);
        for (std::size_t j = 0; j < mothers.size(); ++j) {
            if (block_env >= 0 && env[j] != block_env) continue;
            std::vector<std::array<double, 4>> c(f.loci.size());
            for (std::size_t l = 0; l < f.loci.size(); ++l)
                for (int k = 0; k < 4; ++k) c[l][k] = columns[l][k][j];
            // The fitted genetic value of observation j: its own environment's
            // levels in the environment blocks.
            const double fitted = model_value(f, c, block_env);
            const double predicted = predict_cross(predictor, probs, mothers[j], fathers[j], endosperm, scratch);
            ASSERT_NEAR(predicted, fitted, 1e-9) << "observation " << j << " block " << block_env;
            auto& s = crosses[{mothers[j], fathers[j]}];
            s[0] += fitted;
            s[1] += y[j];
            s[2] += 1;
        }
        // The correlation line, from the fitted values and the cross means.
        Vec a, b;
        for (const auto& [cross, s] : crosses) {
            a.push_back(s[0] / s[2]);
            b.push_back(s[1] / s[2]);
        }
        double ma = 0, mb = 0;
        for (std::size_t i = 0; i < a.size(); ++i) ma += a[i] / a.size(), mb += b[i] / b.size();
        double sab = 0, saa = 0, sbb = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            sab += (a[i] - ma) * (b[i] - mb);
            saa += (a[i] - ma) * (a[i] - ma);
            sbb += (b[i] - mb) * (b[i] - mb);
        }
        const std::string want =
            "correlation of predicted and observed cross means: " + fixed(sab / std::sqrt(saa * sbb), 3) + " (" +
            std::to_string(a.size()) + " crosses)";
        const std::vector<std::string> lines = block(run->pred, 0, block_env);
        EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << want << "\n" << run->pred;
    }
}

TEST_P(PredictionRun, CrossListsAgainstEveryOrderedPairOfLines) {
    const data& pop = *run->pop;
    const fitted_effects f = run->mapping->get_fitted_effects(0);
    const bool endosperm = GetParam().endosperm;
    const std::vector<std::vector<class_prob>> probs = line_probabilities(pop, f.loci);
    const std::vector<int> env = env_of(pop, 0);
    for (int block_env = -1; block_env < env_blocks(); ++block_env) {
        std::set<std::pair<int, int>> observed;
        for (std::size_t j = 0; j < pop.parents[0][0].size(); ++j)
            if (block_env < 0 || env[j] == block_env) observed.insert({pop.parents[0][0][j], pop.parents[0][1][j]});
        // Every ordered pair of distinct lines, from the coefficient formulas.
        struct entry {
            double value;
            std::string row;
        };
        std::vector<entry> all;
        for (int mo = 0; mo < pop.line_num; ++mo)
            for (int fa = 0; fa < pop.line_num; ++fa) {
                if (mo == fa) continue;
                std::vector<std::array<double, 4>> c(f.loci.size());
                for (std::size_t l = 0; l < f.loci.size(); ++l) {
                    const class_prob& pm = probs[l][mo];
                    const class_prob& pf = probs[l][fa];
                    const double am = pm[0] + pm[1] / 2, af = pf[0] + pf[1] / 2;
                    c[l] = {pm[0] - pm[2], endosperm ? 2 * am + af - 1.5 : am + af - 1, pm[1],
                            am * (1 - af) + (1 - am) * af};
                }
                const double v = model_value(f, c, block_env);
                all.push_back({v, pop.line_names[mo] + " " + pop.line_names[fa] + " " + fixed(v, 4) + " " +
                                      (observed.count({mo, fa}) ? "yes" : "no")});
            }
        ASSERT_EQ(all.size(), 40u * 39u);
        const std::vector<std::string> lines = block(run->pred, 0, block_env);
        for (bool highest : {true, false}) {
            std::vector<entry> sorted = all;
            std::stable_sort(sorted.begin(), sorted.end(), [highest](const entry& a, const entry& b) {
                return highest ? a.value > b.value : a.value < b.value;
            });
            const std::vector<std::string> listed = section(lines, highest ? "_best_crosses" : "_worst_crosses");
            ASSERT_EQ(listed.size(), 21u) << run->pred;  // header and 20 crosses
            for (std::size_t i = 0; i < 20; ++i) {
                const std::vector<std::string> got = words(listed[i + 1]);
                ASSERT_EQ(got.size(), 4u);
                // The i-th value of the sorted list; the cross itself has that value.
                EXPECT_EQ(got[2], fixed(sorted[i].value, 4)) << i;
                const std::string row = got[0] + " " + got[1] + " " + got[2] + " " + got[3];
                EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const entry& e) { return e.row == row; })) << row;
            }
        }
    }
}

TEST_P(PredictionRun, SuperiorGenotypeIsTheBestOfEveryCombinationOfParentClasses) {
    const fitted_effects f = run->mapping->get_fitted_effects(0);
    const bool endosperm = GetParam().endosperm;
    for (int block_env = -1; block_env < env_blocks(); ++block_env) {
        const genetic_predictor predictor(f, effect_level, block_env);
        std::vector<int> used;
        for (int l = 0; l < predictor.locus_num(); ++l)
            if (predictor.locus_used(l)) used.push_back(l);
        ASSERT_LE(used.size(), 5u);
        double best = -1e300, worst = 1e300;
        std::size_t combos = 1;
        for (std::size_t i = 0; i < used.size(); ++i) combos *= 9;
        for (std::size_t i = 0; i < combos; ++i) {
            std::vector<std::array<double, 4>> c(f.loci.size(), std::array<double, 4>{1, 1, 0, 0});
            std::size_t code = i;
            for (int l : used) {
                const int mo = static_cast<int>(code % 9 / 3), fa = static_cast<int>(code % 3);
                code /= 9;
                const double am = mo == 0 ? 1 : mo == 1 ? 0.5 : 0, af = fa == 0 ? 1 : fa == 1 ? 0.5 : 0;
                c[l] = {mo == 0   ? 1.0
                        : mo == 2 ? -1.0
                                  : 0.0,
                        endosperm ? 2 * am + af - 1.5 : am + af - 1, mo == 1 ? 1.0 : 0.0,
                        am * (1 - af) + (1 - am) * af};
            }
            const double v = model_value(f, c, block_env);
            best = std::max(best, v);
            worst = std::min(worst, v);
        }
        const std::vector<std::string> lines = block(run->pred, 0, block_env);
        for (bool highest : {true, false}) {
            const std::vector<std::string> rows =
                section(lines, highest ? "_superior_genotype_increase" : "_superior_genotype_decrease");
            ASSERT_EQ(rows.size(), used.size() + 2);  // header, loci, value line
            // The loci in map order: chromosome, then interval ("c-k" labels).
            for (std::size_t i = 2; i + 1 < rows.size(); ++i) {
                const std::string a = words(rows[i - 1])[0], b = words(rows[i])[0];
                const auto key = [](const std::string& s) {
                    return std::make_pair(std::stoi(s), std::stoi(s.substr(s.find('-') + 1)));
                };
                EXPECT_LE(key(a), key(b)) << a << " before " << b;
            }
            const double v = highest ? best : worst;
            EXPECT_EQ(rows.back(), "predicted value: " + fixed(v, 4) + "\tgain over the mean: " + fixed(v - f.mean, 4));
        }
    }
}

TEST_P(PredictionRun, TraitWithoutSignificantEffectsGetsOneLine) {
    // The second trait is noise: the analysis finds no QTL for it.
    ASSERT_TRUE(run->mapping->get_qtl(1).empty());
    const std::string trait2 = "_trait 2 T2\n\n";
    const std::size_t at = run->pred.find(trait2);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(run->pred.substr(at + trait2.size()),
              "no QTL effect with a p-value below 0.05 (_SL_effect): nothing to predict\n\n");
}

INSTANTIATE_TEST_SUITE_P(Analyses, PredictionRun,
                         testing::Values(run_case{"single", kind::single, false},
                                         run_case{"single_missing_markers", kind::single, false, true},
                                         run_case{"single_endosperm", kind::single, true},
                                         run_case{"environments", kind::environments, false},
                                         run_case{"epistasis", kind::epistasis, false},
                                         run_case{"epistasis_endosperm", kind::epistasis, true},
                                         run_case{"epistasis_environments", kind::epistasis_environments, false}),
                         [](const testing::TestParamInfo<run_case>& info) { return std::string(info.param.name); });

TEST(PredictionFile, SettingZeroWritesNoFileAndChangesNothingElse) {
    const run_case c{"single", kind::single, false};
    std::unique_ptr<finished_run> r = run_analysis(c);
    ASSERT_FALSE(r->pred.empty());
    const std::string h2 = read_file(r->dir + "/result.txt.h2.txt");
    mapping_options o = r->mapping->get_options();
    o.superior_genotype_prediction = false;
    r->mapping->set_options(o);
    const std::string other = r->dir + "/other.txt";
    std::ofstream(other + ".pred.txt") << "an earlier run's predictions\n";
    write_results(*r->mapping, other, 4, 15, true, true);
    EXPECT_FALSE(fs::exists(other + ".pred.txt")) << "not left to be taken for this run's";
    EXPECT_EQ(hv_test::temporary_files(r->dir), std::vector<std::string>{});
    EXPECT_EQ(read_file(other), r->result);
    EXPECT_EQ(read_file(other + ".h2.txt"), h2);
    EXPECT_EQ(prediction_file_name(other), other + ".pred.txt");
}

TEST(PredictionFile, PredictsFromTheEstimatesOfTheStoredResult) {
    // The estimates are the trait's stored result: placed there, they are what
    // the prediction reads. With every p-value of trait 1 raised to 1 its
    // block is the one of a trait without significant effects; trait 2's
    // block is unchanged.
    std::unique_ptr<finished_run> r = run_analysis({"epistasis", kind::epistasis, false});
    MCIM& m = *r->mapping;
    ASSERT_FALSE(m.get_fitted_effects(0).qtl.empty());
    std::ostringstream same;
    write_predictions(m, m.get_options(), same);
    ASSERT_EQ(same.str(), r->pred);

    edit_result(m, 0, [](trait_result& t) {
        for (std::vector<effect_estimates>* group : {&t.effects.qtl, &t.effects.pairs})
            for (effect_estimates& e : *group) e.p.fill(1.0);
    });
    EXPECT_EQ(m.get_fitted_effects(0).qtl.front().p[0], 1.0);
    std::ostringstream edited;
    write_predictions(m, m.get_options(), edited);
    const std::string trait2 = "_trait 2 T2\n\n";
    const std::size_t at = r->pred.find(trait2);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(edited.str(),
              "_trait 1 T1\n\n"
              "no QTL effect with a p-value below 0.05 (_SL_effect): nothing to predict\n\n" +
                  r->pred.substr(at));
}

TEST(PredictionFile, TheLevelIsWrittenAsTheSettingsFileHoldsIt) {
    // Whatever the number of decimals of the other numbers.
    std::unique_ptr<finished_run> r = run_analysis({"single", kind::single, false});
    mapping_options o = r->mapping->get_options();
    o.SL_effect = 0.0123;
    o.max_decimal = 0;
    r->mapping->set_options(o);
    const std::string name = r->dir + "/level.txt";
    write_results(*r->mapping, name, 0, 15, true, true);
    const std::string text = read_file(prediction_file_name(name));
    EXPECT_NE(text.find("the effects with a p-value below 0.0123 (_SL_effect) )\n"), std::string::npos) << text;
    EXPECT_NE(
        text.find("\n_trait 2 T2\n\nno QTL effect with a p-value below 0.0123 (_SL_effect): nothing to predict\n"),
        std::string::npos);
    // The values with _max_decimal (0) decimals: whole numbers.
    const std::size_t at = text.find("\npredicted value: ");
    ASSERT_NE(at, std::string::npos);
    const std::string value_line = text.substr(at + 1, text.find('\n', at + 1) - at - 1);
    const std::vector<std::string> w = words(value_line);
    ASSERT_EQ(w.size(), 8u) << value_line;
    EXPECT_EQ(w[2].find('.'), std::string::npos) << value_line;
    EXPECT_EQ(w[7].find('.'), std::string::npos) << value_line;
}

TEST(PredictionFile, AFailureIsReportedUnderItsNameAndLeavesNoTemporaryFile) {
    std::unique_ptr<finished_run> r = run_analysis({"single", kind::single, false});
    const std::string name = r->dir + "/taken.txt";
    fs::create_directories(prediction_file_name(name));
    try {
        write_results(*r->mapping, name, 4, 15, true, true);
        ADD_FAILURE() << "no failure reported";
    } catch (const std::string& message) {
        EXPECT_EQ(message, "The result file \"" + name + ".pred.txt\" is a folder!");
    }
    // The temporary names carry random characters: any of them left is found.
    EXPECT_EQ(hv_test::temporary_files(r->dir), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(name)) << "the result file was put in place beside a failed companion";
    EXPECT_FALSE(fs::exists(name + ".h2.txt"));
    EXPECT_TRUE(fs::is_directory(name + ".pred.txt"));
}

}  // namespace

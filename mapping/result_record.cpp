/*
 * Turns a finished mapping result into the text of eight tab-separated tables: traits, thresholds,
 * QTL and their effects, pairs and their effects, the 1D profile and the variance components. A
 * record_builder goes through the traits in order and appends the rows of each to tables it holds
 * as members, which are turned into text at the end and matched with their file names by position.
 * Within a trait the design columns of the final model are rebuilt first, because the phenotypic
 * variance taken from them is the divisor of the shares written later. Numbers that are not
 * finite, and values that do not apply, become NA.
 */
#include "mapping/result_record.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <sstream>
#include <stdexcept>

#include "input/data.h"
#include "mapping/analysis_variant.h"
#include "mapping/mcim.h"
#include "mapping/peak_rules.h"
#include "mapping/record_stats.h"
#include "numeric/f_dist.h"
#include "selection/threshold_func.h"

std::string record_folder_name(const std::string& result_name) { return result_name + ".record"; }

// Writes the shortest decimal that reads back as the same double, so 0.1 gives "0.1" and no
// precision is lost. Infinities and NaN both become NA, which lets the callers pass NaN for a
// value that is not known. The buffer is ample, since the shortest form of a double takes no more
// than 24 characters.
std::string record_number(double v) {
    if (!std::isfinite(v)) return "NA";
    if (v == 0) return "0";  // also for -0
    char buf[64];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string qtl_label(const std::string& chromosome, double position) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", position);
    // "-0.0" would name the same place as "0.0".
    return chromosome + "@" + (std::string(buf) == "-0.0" ? "0.0" : buf);
}

namespace {

const std::string na = "NA";
// Indexed by the same j as the estimates and the design columns of a QTL; the order must stay that
// of the columns put together in add_trait.
const char* const single_names[4] = {"Am", "Ae", "Dm", "De"};
// Indexed by j as the estimates of a pair, in the order of the products formed in add_trait.
const char* const pair_names[4] = {"AmAm", "AeAe", "AmAe", "AeAm"};

std::string logical(bool v) { return v ? "TRUE" : "FALSE"; }
std::string num(double v) { return record_number(v); }
// With overloads for double and int alone, a std::size_t argument is ambiguous and does not
// compile, hence the casts to int where counts and row numbers are written.
std::string num(int v) { return std::to_string(v); }

// A table built row by row; every row has one cell per column.
class table {
public:
    explicit table(std::vector<std::string> columns) : columns_(std::move(columns)) {}
    // Checks the number of cells and nothing else: two cells in swapped places go unnoticed, while
    // a column added to a header without its cell throws on the first row.
    void add(std::vector<std::string> row) {
        if (row.size() != columns_.size()) throw std::logic_error("record row of the wrong length");
        rows_.push_back(std::move(row));
    }
    // The header line comes first even when there are no rows, so a run without pairs still gives
    // pair tables with their column names.
    std::string text() const {
        std::string out;
        const auto line = [&out](const std::vector<std::string>& cells) {
            for (std::size_t i = 0; i < cells.size(); ++i) {
                if (i > 0) out += '\t';
                out += cells[i];
            }
            out += '\n';
        };
        line(columns_);
        for (const std::vector<std::string>& r : rows_) line(r);
        return out;
    }

private:
    std::vector<std::string> columns_;
    std::vector<std::vector<std::string>> rows_;
};

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<std::string> suffixed(const std::vector<std::string>& names, const std::string& suffix) {
    std::vector<std::string> out;
    for (const std::string& n : names) out.push_back(n + suffix);
    return out;
}

// Where a locus lies on the map.
struct place {
    std::string chromosome, label, code, left, right;
    int chr = 0;
    double position = 0, genome_position = 0;
};

// Collects the rows of all traits and is meant for one call of build(): the tables are only
// appended to, so a second call would repeat every row. It keeps references to the mapping, its
// data and its options, which must outlive it.
class record_builder {
public:
    explicit record_builder(const MCIM& m) : m_(m), pop_(m.get_population()), opts_(m.get_options()) {
        // Each chromosome starts where the one before it ends, its end being the position of its
        // last marker. With last markers at 100 and 80 the offsets are 0 and 100, and a third
        // chromosome would start at 180. A chromosome without markers adds no length.
        double offset = 0;
        for (int c = 0; c < pop_.get_chr_num(); ++c) {
            chr_offset_.push_back(offset);
            const int markers = pop_.get_marker_num(c);
            offset += markers > 0 ? pop_.get_pos(c, markers - 1) : 0.0;
        }
    }

    std::vector<record_file> build() {
        for (int t = 0; t < m_.get_trait_num(); ++t) add_trait(t);
        // The texts must stand in the order of RecordColumns::tables(), since the loop below pairs
        // them by index. A new table needs an entry in both lists at the same place; a name
        // without a text would read past the end of this array.
        const std::string texts[] = {traits_.text(), thresholds_.text(),   qtl_.text(),     qtl_effects_.text(),
                                     pairs_.text(),  pair_effects_.text(), profile_.text(), var_comp_.text()};
        std::vector<record_file> files;
        for (std::size_t k = 0; k < RecordColumns::tables().size(); ++k)
            files.push_back({RecordColumns::tables()[k], texts[k]});
        return files;
    }

private:
    // g numbers the intervals across the whole genome and x is the distance from the interval's
    // first marker. If g is the third interval of the first chromosome, its marker lies at 30 and
    // x is 4.5, then position is 34.5 and code is "1-3".
    place place_of(int g, double x) const {
        place p;
        p.chr = pop_.get_chr_of(g);
        const int k = pop_.get_pos_in_chr(g);
        p.chromosome = pop_.get_chr_name(p.chr);
        p.position = pop_.get_pos(p.chr, k) + x;
        p.genome_position = chr_offset_[p.chr] + p.position;
        p.label = qtl_label(p.chromosome, p.position);
        p.code = std::to_string(p.chr + 1) + "-" + std::to_string(k + 1);
        pop_.get_flank_names(p.chr, k, p.left, p.right);
        return p;
    }

    // The cells follow RecordColumns::locus() one for one; change both together. The pair table
    // uses them twice, once for each locus.
    std::vector<std::string> locus_cells(const locus& l) const {
        const place p = place_of(l.interval, l.pos);
        return {p.label,    p.code,          p.chromosome,           num(l.interval), p.left,      p.right,
                num(l.pos), num(p.position), num(p.genome_position), num(l.lower),    num(l.upper)};
    }

    // Mean over the observations of x, and the variance with divisor n.
    static double mean_of(const Vec& x) {
        double s = 0;
        for (double v : x) s += v;
        return x.empty() ? 0.0 : s / static_cast<double>(x.size());
    }
    // Gives 0 for an empty vector, so a missing design column adds nothing to a variance and
    // causes no division by zero.
    static double variance_of(const Vec& x) {
        const double mu = mean_of(x);
        double s = 0;
        for (double v : x) s += (v - mu) * (v - mu);
        return x.empty() ? 0.0 : s / static_cast<double>(x.size());
    }
    // Not centred, unlike variance_of: a random effect multiplied by column x adds its variance
    // times the mean of x squared. A column of 1 and -1 gives 1 here whatever its mean.
    static double mean_square(const Vec& x) {
        double s = 0;
        for (double v : x) s += v * v;
        return x.empty() ? 0.0 : s / static_cast<double>(x.size());
    }

    // The profile index of locus l: its scan index when that names its place,
    // else the position of the profile at its place; -1 when there is none.
    static int profile_index(const scan_profile& s, const locus& l) {
        // The stored index is used only after its range and place have been checked; otherwise the
        // profile is searched. Positions are compared with a small tolerance because they are
        // doubles. A locus that lies between scan positions gives -1, and its scan statistics are
        // then written as NA.
        const int n = static_cast<int>(s.F.size());
        const auto at = [&](int i) { return s.interval[i] == l.interval && std::fabs(s.pos[i] - l.pos) < 1e-9; };
        if (l.scan_index >= 0 && l.scan_index < n && at(l.scan_index)) return l.scan_index;
        for (int i = 0; i < n; ++i)
            if (at(i)) return i;
        return -1;
    }

    // -log10 of the p-value of a model-based t test (gls_covariance): not a
    // number below one degree of freedom, 0 where the contrast has no
    // standard error (p 1).
    static double model_neg_log10_p(double estimate, double se, double df) {
        // Written as a negated comparison so that a NaN df is caught too; the NaN returned ends up
        // as NA in the table.
        if (!(df >= 1.0)) return std::nan("");
        return se > 0 ? RecordStats::neg_log10_t_p(std::fabs(estimate) / se, df) : 0.0;
    }

    // The rows of one QTL or pair: its effects, then its levels. `g`: its
    // tests (null when there are none); with calibrated tests p is theirs, so
    // its -log10 is too.
    void add_effect_rows(table& out, const std::vector<std::string>& head, const effect_estimates& e,
                         const group_tests* g, const char* const names[4], const std::array<double, 4>& h2,
                         bool with_h2, const std::array<double, 4>& pve, bool kept,
                         const std::vector<std::string>& env_labels) {
        // A null g makes both flags false, so the tests are not read anywhere below without one.
        const bool model = g && g->model_tested;
        const bool calibrated = g && g->calibrated;
        for (int j = 0; j < 4; ++j) {
            const double p = e.p[j];
            const double model_lp = model ? model_neg_log10_p(g->estimate[j], g->se[j], g->df[j]) : std::nan("");
            // The logarithm must belong to the same test as p. With calibrated tests it comes from
            // the model-based contrast, and is NA when there is none; otherwise it comes from t
            // and its df rather than from p, as the logarithm of a p that had underflowed to 0
            // would be infinite.
            const double lp = calibrated ? model_lp : RecordStats::neg_log10_t_p(e.t[j], e.df[j]);
            std::vector<std::string> row = {names[j],
                                            na,
                                            num(e.est[j]),
                                            num(e.se[j]),
                                            num(e.t[j]),
                                            num(e.df[j]),
                                            num(p),
                                            num(lp),
                                            logical(p < opts_.SL_effect),
                                            with_h2 ? num(h2[j]) : na,
                                            num(pve[j]),
                                            logical(kept)};
            // Both branches add five cells, which keeps the row as long as RecordColumns::effect()
            // whether or not the model-based tests were made.
            if (model)
                row = joined(row,
                             {num(g->df[j]), num(g->estimate[j]), num(g->se[j]), num(g->effect_p[j]), num(model_lp)});
            else
                row = joined(row, {na, na, na, na, na});
            // Without calibrated tests the two procedure columns repeat the ordinary standard
            // error and p, so they can be read in the same way for either kind of run.
            row.push_back(num(calibrated ? g->procedure_se[j] : e.se[j]));
            row.push_back(num(calibrated ? g->procedure_p[j] : p));
            out.add(joined(head, row));
        }
        // One row per effect and environment level, following the four rows of the effects
        // themselves. The number of levels is the length of env_est[j]; when that is empty no
        // level rows are written.
        for (int j = 0; j < 4; ++j) {
            for (std::size_t v = 0; v < e.env_est[j].size(); ++v) {
                const auto at = [v](const Vec& x) { return v < x.size() ? x[v] : std::nan(""); };
                // The other level vectors may be shorter than the estimates. A missing p counts as
                // 1, so the level is not marked significant, while a missing standard error or t
                // becomes NA.
                const double p = v < e.env_p[j].size() ? e.env_p[j][v] : 1.0;
                const double t = at(e.env_t[j]);
                const bool level_tested = model && v < g->level_df[j].size();
                const double model_lp =
                    level_tested ? model_neg_log10_p(g->level_estimate[j][v], g->level_se[j][v], g->level_df[j][v])
                                 : std::nan("");
                const double lp = calibrated ? model_lp : RecordStats::neg_log10_t_p(t, e.df[j]);
                // A level without a label is named by its number counted from 1, so v = 2 gives
                // "3".
                const std::string env = v < env_labels.size() ? env_labels[v] : std::to_string(v + 1);
                std::vector<std::string> row = {std::string(names[j]) + "E",
                                                env,
                                                num(e.env_est[j][v]),
                                                num(at(e.env_se[j])),
                                                num(t),
                                                num(e.df[j]),
                                                num(p),
                                                num(lp),
                                                logical(p < opts_.SL_effect),
                                                na,
                                                na,
                                                logical(kept)};
                if (level_tested)
                    row = joined(row, {num(g->level_df[j][v]), num(g->level_estimate[j][v]), num(g->level_se[j][v]),
                                       num(g->level_p[j][v]), num(model_lp)});
                else
                    row = joined(row, {na, na, na, na, na});
                row.push_back(num(at(e.env_se[j])));
                // With calibrated tests a level that has no procedure p gets NA and does not fall
                // back to the ordinary p, which would put a different kind of p in the same
                // column.
                const bool procedure_known = calibrated && v < g->procedure_level_p[j].size();
                row.push_back(num(calibrated ? (procedure_known ? g->procedure_level_p[j][v] : std::nan("")) : p));
                out.add(joined(head, row));
            }
        }
    }

    // The joint test of a QTL or pair and, when its row is not in the
    // result file's table, why (the rule in force).
    std::vector<std::string> joint_cells(const group_tests* g, bool kept) const {
        // Starts as seven NA cells, so a QTL or pair without a joint test still fills its columns.
        // The reason is set separately at the end and can therefore stand beside NA statistics.
        std::vector<std::string> out(7, na);
        if (g && g->joint_tested) {
            // Below one denominator degree of freedom the logarithm is left as NA, while the
            // stored p is written as it is.
            const bool p_known = g->df2 >= 1.0;
            out = {num(g->F),
                   num(g->df1),
                   num(g->df2),
                   num(g->p),
                   p_known ? num(RecordStats::neg_log10_F_p(g->F, g->df1, g->df2)) : na,
                   num(g->F_critical),
                   na};
        }
        // The reason names the rule of the run, not a finding about this one locus, so everything
        // left out in a run carries the same text.
        if (!kept) out[6] = opts_.calibrated_tests ? "joint_test_not_significant" : "no_effect_below_sl_qtl";
        return out;
    }

    void add_trait(int t);

    const MCIM& m_;
    const data& pop_;
    const mapping_options& opts_;
    std::vector<double> chr_offset_;

    // The headers are fixed here and the rows are put together by position in add_trait, so a
    // change of columns has to be made in both places and in the same order.
    table traits_{{"trait",      "trait_name",   "analysis",  "observations",    "environments", "estimation",
                   "effect_df",  "scan_df1",     "scan_df2",  "permutations",    "sl_qtl",       "critical_F",
                   "critical_p", "critical_lod", "mean",      "var_p",           "var_p_h2",     "residual_h2",
                   "qtl_count",  "pair_count",   "sl_effect", "calibrated_tests"}};
    table thresholds_{
        {"trait", "trait_name", "scan", "alpha", "method", "critical_F", "critical_p", "critical_lod", "used_by_run"}};
    table qtl_{joined(
        joined({"trait", "trait_name", "qtl"}, RecordColumns::locus()),
        joined({"drop_from", "drop_to", "F", "df1", "df2", "p", "neg_log10_p", "lod", "pve", "h2", "in_result_file"},
               RecordColumns::joint()))};
    table qtl_effects_{joined({"trait", "trait_name", "qtl", "qtl_label", "interval_code", "chromosome", "position"},
                              RecordColumns::effect())};
    table pairs_{joined(joined(joined({"trait", "trait_name", "pair"}, suffixed(RecordColumns::locus(), "_i")),
                               suffixed(RecordColumns::locus(), "_j")),
                        joined({"pve", "in_result_file"}, RecordColumns::joint()))};
    table pair_effects_{joined({"trait", "trait_name", "pair", "qtl_label_i", "interval_code_i", "chromosome_i",
                                "position_i", "qtl_label_j", "interval_code_j", "chromosome_j", "position_j"},
                               RecordColumns::effect())};
    table profile_{{"trait", "trait_name", "chromosome", "interval", "left_marker", "right_marker", "interval_position",
                    "position", "genome_position", "position_label", "F", "df1", "df2", "p", "neg_log10_p", "lod"}};
    table var_comp_{{"trait", "trait_name", "component", "qtl", "pair", "qtl_label", "effect", "variance", "pve"}};
};

void record_builder::add_trait(int t) {
    const trait_result r = m_.get_result(t);
    const fitted_effects& fx = r.effects;
    // The trait is identified in the tables by the number the data gives it, not by the loop index
    // t.
    const std::string trait = std::to_string(pop_.get_trait_number(t));
    const std::string name = pop_.get_trait_name(t);
    const trait_background& bg = m_.get_background(t);
    const int n = static_cast<int>(bg.y.size());
    const int env_num = pop_.get_env_num();
    const int rep_num = pop_.get_rep_num();
    // The effects' environment interactions follow the column kind; the
    // random environment factor of the model, the number of environments.
    const bool environments = m_.get_column_kind() == mk_slct::columns::by_environment;
    // The two flags can differ: with three environments and another column kind, the tables get an
    // environment variance component but no interaction rows and no environment labels.
    const bool environment_factor = env_num > 1;
    const bool epistasis = r.epistasis.has_value();
    const bool with_h2 = variant_of(m_.get_column_kind(), epistasis).computes_heritabilities;
    // An empty list for pairs to refer to when there is no epistasis part, so that the loops below
    // need no separate case. It must live as long as that reference.
    const std::vector<epistatic_pair> no_pairs;
    const std::vector<epistatic_pair>& pairs = epistasis ? r.epistasis->pairs : no_pairs;

    // Environment labels in the order of the trait's indicator columns.
    std::vector<std::string> env_labels;
    // Keeps the first appearance of each label: B, B, A gives B, A, so level 0 is named B and
    // level 1 A. Sorting the labels would attach the names to the wrong levels.
    if (environments)
        for (const std::string& e : pop_.get_env_labels(t))
            if (std::find(env_labels.begin(), env_labels.end(), e) == env_labels.end()) env_labels.push_back(e);

    // The design columns of every effect of the final model.
    const std::size_t nq = std::min(r.qtl.size(), fx.qtl.size());
    // Like nq, the smaller of the two lengths, so that one index is valid both in the list of loci
    // and in the list of their estimates.
    const std::size_t np = std::min(pairs.size(), fx.pairs.size());
    std::vector<std::array<Vec, 4>> qcols(nq), pcols(np);
    Mat a, d, a2;
    for (std::size_t q = 0; q < nq; ++q) {
        m_.qtl_X_a(t, r.qtl[q].interval, r.qtl[q].pos, a);
        m_.qtl_X_d(t, r.qtl[q].interval, r.qtl[q].pos, d);
        // The column order here ties est[j] to single_names[j]; all shares and variance
        // contributions of a QTL rely on it.
        qcols[q] = {a[0], a[1], d[0], d[1]};
    }
    for (std::size_t k = 0; k < np; ++k) {
        m_.qtl_X_a(t, pairs[k].loci[0].interval, pairs[k].loci[0].pos, a);
        m_.qtl_X_a(t, pairs[k].loci[1].interval, pairs[k].loci[1].pos, a2);
        // AmAm = Am2 Am1, AeAe = Ae2 Ae1, AmAe = Ae2 Am1, AeAm = Am2 Ae1.
        const std::array<std::array<int, 2>, 4> from = {{{0, 0}, {1, 1}, {1, 0}, {0, 1}}};
        // from[j][0] picks the column of the second locus and from[j][1] that of the first. For j
        // = 2 the product is a2[1] times a[0], so an observation with -1 and 1 there gets -1.
        for (int j = 0; j < 4; ++j) {
            Vec& col = pcols[k][j];
            col.resize(a[0].size());
            for (std::size_t i = 0; i < col.size(); ++i) col[i] = a2[from[j][0]][i] * a[from[j][1]][i];
        }
    }
    // V(P) of the shares: the variance of the genetic part of the fitted
    // values plus every variance component times the mean square of its
    // columns (1 for an indicator factor), the residual included.
    Vec genetic(static_cast<std::size_t>(n), 0.0);
    const auto add_part = [&](const std::array<Vec, 4>& cols, const effect_estimates& e) {
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < n && i < static_cast<int>(cols[j].size()); ++i) genetic[i] += e.est[j] * cols[j][i];
    };
    for (std::size_t q = 0; q < nq; ++q) add_part(qcols[q], fx.qtl[q]);
    for (std::size_t k = 0; k < np; ++k) add_part(pcols[k], fx.pairs[k]);
    // The variance of the summed fitted values, so covariances between loci count. Two effects of
    // 1 on identical columns of variance 1 give 4 here, though each alone gives 1; the shares of
    // single QTL and pairs therefore need not add up to the genetic share.
    double var_p = variance_of(genetic);
    // The number of leading entries of var_cmp that belong to replications and environments: 2
    // when there are several of both, 0 when there is one of each. The interaction variances are
    // not read from var_cmp but from env_var of each effect, as they have to be scaled by their
    // columns.
    const int front = (rep_num > 1 ? 1 : 0) + (environment_factor ? 1 : 0);
    for (int c = 0; c < front && c < static_cast<int>(fx.var_cmp.size()); ++c) var_p += fx.var_cmp[c];
    const auto interactions = [&](const std::array<Vec, 4>& cols, const effect_estimates& e, int j) {
        return e.env_var[j] * mean_square(cols[j]);
    };
    for (std::size_t q = 0; q < nq; ++q)
        for (int j = 0; j < 4; ++j) var_p += interactions(qcols[q], fx.qtl[q], j);
    for (std::size_t k = 0; k < np; ++k)
        for (int j = 0; j < 4; ++j) var_p += interactions(pcols[k], fx.pairs[k], j);
    // The residual is the last variance component. Without components it is NaN for the output,
    // but 0 is added to var_p, as a NaN there would turn every share into NA.
    const double residual = fx.var_cmp.empty() ? std::nan("") : fx.var_cmp.back();
    var_p += fx.var_cmp.empty() ? 0.0 : residual;
    // In percent: 2.5 out of a var_p of 10 gives 25. A var_p of 0 gives NaN, written as NA,
    // instead of a division by zero.
    const auto share = [var_p](double v) { return var_p > 0 ? 100.0 * v / var_p : std::nan(""); };
    // The share of a whole QTL or pair: its four effects are summed per observation before the
    // variance is taken, so covariances between their columns are included.
    const auto part_share = [&](const std::array<Vec, 4>& cols, const effect_estimates& e) {
        Vec sum(static_cast<std::size_t>(n), 0.0);
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < n && i < static_cast<int>(cols[j].size()); ++i) sum[i] += e.est[j] * cols[j][i];
        return share(variance_of(sum));
    };
    // The share of each effect taken alone. An estimate of 2 on a column of variance 0.25
    // contributes 1, which is 10 percent of a var_p of 10. The four need not add up to part_share,
    // which also has their covariances.
    const auto effect_shares = [&](const std::array<Vec, 4>& cols, const effect_estimates& e) {
        std::array<double, 4> out{};
        for (int j = 0; j < 4; ++j) out[j] = share(e.est[j] * e.est[j] * variance_of(cols[j]));
        return out;
    };

    // Trait row and thresholds.
    const scan_profile& s = r.profile;
    const bool gibbs = opts_.effects.method == resampling::gibbs;
    // One df stands for the trait: that of the first effect of the first QTL, or of the first pair
    // when there are no QTL. With neither it is NA.
    const double effect_df = !fx.qtl.empty() ? fx.qtl[0].df[0] : (!fx.pairs.empty() ? fx.pairs[0].df[0] : std::nan(""));
    const char* analysis =
        environments ? (epistasis ? "epistasis_environments" : "environments") : (epistasis ? "epistasis" : "single");
    // var_p is the sum built above and the divisor of every pve. var_p_h2 is the variance stored
    // with the heritabilities, so h2 and pve may rest on different totals.
    traits_.add({trait,
                 name,
                 analysis,
                 num(n),
                 num(env_num),
                 gibbs ? "gibbs" : "jackknife",
                 num(effect_df),
                 num(s.df1),
                 num(s.df2),
                 num(opts_.thresholds.permutations()),
                 num(opts_.SL_QTL),
                 num(r.critical.F),
                 num(r.critical.p),
                 num(RecordStats::lod_of_F(r.critical.F, s.df1, s.df2, n)),
                 num(fx.mean),
                 num(var_p),
                 with_h2 ? num(r.h2.var_p) : na,
                 with_h2 ? num(r.h2.residual) : na,
                 num(static_cast<int>(nq)),
                 num(static_cast<int>(np)),
                 num(opts_.SL_effect),
                 logical(opts_.calibrated_tests)});
    const bool permuted = opts_.thresholds.method == threshold_method::permutation;
    const char* method = permuted ? "permutation" : "fdr";
    std::vector<double> levels = {0.10, 0.05, 0.01};
    // The run's own level is added only when it is not one of the three already listed: 0.05 gives
    // three levels, 0.001 a fourth at the end.
    if (std::find(levels.begin(), levels.end(), opts_.SL_QTL) == levels.end()) levels.push_back(opts_.SL_QTL);
    // The run's own level is its stored critical value; the others follow
    // the same rule on the same permutation maxima or p-values.
    const auto add_levels = [&](const char* scan, const scan_statistics& st,
                                const ThresholdFunc::critical_value& used) {
        // Other levels can be derived only from stored permutation maxima, or from at least two
        // p-values under the FDR rule. Without them these levels get no row, but the run's own
        // level is still written from its stored critical value.
        const bool scanned = permuted ? !st.perm_max.empty() : st.p.size() >= 2;
        for (double alpha : levels) {
            ThresholdFunc::critical_value c = used;
            if (alpha != opts_.SL_QTL) {
                if (!scanned) continue;
                // A copy, so the stored maxima stay as they are for the next level whatever the
                // function does with its argument.
                Vec maxima = st.perm_max;
                c = ThresholdFunc::critical_value_of(opts_.thresholds.method, maxima, st.p, st.df1, st.df2, alpha);
            }
            thresholds_.add({trait, name, scan, num(alpha), method, num(c.F), num(c.p),
                             num(RecordStats::lod_of_F(c.F, st.df1, st.df2, n)), logical(alpha == opts_.SL_QTL)});
        }
    };
    add_levels("1D", s, r.critical);
    if (epistasis && !r.epistasis->grid.F.empty()) add_levels("2D", r.epistasis->grid, r.epistasis->critical_2d);

    // Profile, with the LOD of every position for the drop intervals.
    const int ns = static_cast<int>(s.F.size());
    Vec lod(static_cast<std::size_t>(ns));
    // This loop must finish before the QTL are written: their drop intervals look up the LOD of
    // positions on both sides of the peak.
    for (int i = 0; i < ns; ++i) {
        const int g = s.interval[i];
        const place p = place_of(g, s.pos[i]);
        // Uses the p stored with the scan where there is one and otherwise computes it from F and
        // the scan's degrees of freedom.
        const double pv = i < static_cast<int>(s.p.size()) ? s.p[i] : StatFunc::FProb(s.df1, s.df2, s.F[i]);
        lod[i] = RecordStats::lod_of_F(s.F[i], s.df1, s.df2, n);
        profile_.add({trait, name, p.chromosome, num(g), p.left, p.right, num(s.pos[i]), num(p.position),
                      num(p.genome_position), p.label, num(s.F[i]), num(s.df1), num(s.df2), num(pv),
                      num(RecordStats::neg_log10_F_p(s.F[i], s.df1, s.df2)), num(lod[i])});
    }
    const auto chr_position = [&](int i) { return place_of(s.interval[i], s.pos[i]).position; };

    // QTL and their effects.
    for (std::size_t q = 0; q < nq; ++q) {
        const locus& l = r.qtl[q];
        const bool kept = q < r.qtl_tests.size() && r.qtl_tests[q].kept;
        const int j = profile_index(s, l);
        // The nine cells from drop_from to pve. They stay NA when the QTL has no position in the
        // profile, except for pve, which is filled in afterwards in either case because it comes
        // from the fitted model and not from the scan.
        std::vector<std::string> stats(9, na);
        if (j >= 0) {
            // The 1.5-LOD drop interval: on each side to the first position
            // whose LOD is more than 1.5 below the peak (included), or to the
            // chromosome's end.
            const double floor = lod[j] - 1.5;
            // With a peak LOD of 5 the floor is 3.5. If the LODs going left are 4.1, 3.6 and 3.2,
            // the interval reaches the position with 3.2; a LOD of exactly 3.5 would not end it.
            const auto below = [&](int i) { return lod[i] < floor; };
            const int lo = PeakRules::reach(s.interval, j, -1, below);
            const int hi = PeakRules::reach(s.interval, j, +1, below);
            const double F = s.F[j];
            stats = {num(chr_position(lo)),
                     num(chr_position(hi)),
                     num(F),
                     num(s.df1),
                     num(s.df2),
                     num(StatFunc::FProb(s.df1, s.df2, F)),
                     num(RecordStats::neg_log10_F_p(F, s.df1, s.df2)),
                     num(lod[j]),
                     ""};
        }
        // The heritability of a QTL is the sum over its four effects. The sum is written only when
        // heritabilities were computed, so a 0 in the table is a result and not a gap.
        double h2_sum = 0;
        if (with_h2 && q < r.h2.qtl.size())
            for (double v : r.h2.qtl[q]) h2_sum += v;
        stats[8] = num(part_share(qcols[q], fx.qtl[q]));
        std::vector<std::string> row = joined({trait, name, num(static_cast<int>(q + 1))}, locus_cells(l));
        row = joined(row, stats);
        row.push_back(with_h2 && q < r.h2.qtl.size() ? num(h2_sum) : na);
        row.push_back(logical(kept));
        // A null pointer means there is no test for this QTL; the joint cells and the effect rows
        // both accept that.
        const group_tests* g = q < r.qtl_tests.size() ? &r.qtl_tests[q] : nullptr;
        row = joined(row, joint_cells(g, kept));
        qtl_.add(std::move(row));

        const place p = place_of(l.interval, l.pos);
        const std::vector<std::string> head = {
            trait, name, num(static_cast<int>(q + 1)), p.label, p.code, p.chromosome, num(p.position)};
        // The zeros only fill the argument when there are no heritabilities: the flag passed along
        // then makes the h2 cells NA.
        const std::array<double, 4> h2 = q < r.h2.qtl.size() ? r.h2.qtl[q] : std::array<double, 4>{};
        add_effect_rows(qtl_effects_, head, fx.qtl[q], g, single_names, h2, with_h2 && q < r.h2.qtl.size(),
                        effect_shares(qcols[q], fx.qtl[q]), kept, env_labels);
    }

    // Pairs and their effects.
    for (std::size_t k = 0; k < np; ++k) {
        // Pairs have no drop interval and no scan statistics in their table, and the 2D grid
        // itself is not recorded; only its critical values are, in the thresholds table.
        const epistatic_pair& pr = pairs[k];
        const bool kept = k < r.pair_tests.size() && r.pair_tests[k].kept;
        std::vector<std::string> row = {trait, name, num(static_cast<int>(k + 1))};
        row = joined(joined(row, locus_cells(pr.loci[0])), locus_cells(pr.loci[1]));
        row.push_back(num(part_share(pcols[k], fx.pairs[k])));
        row.push_back(logical(kept));
        const group_tests* g = k < r.pair_tests.size() ? &r.pair_tests[k] : nullptr;
        row = joined(row, joint_cells(g, kept));
        pairs_.add(std::move(row));
        const place p0 = place_of(pr.loci[0].interval, pr.loci[0].pos);
        const place p1 = place_of(pr.loci[1].interval, pr.loci[1].pos);
        const std::vector<std::string> head = {trait,
                                               name,
                                               num(static_cast<int>(k + 1)),
                                               p0.label,
                                               p0.code,
                                               p0.chromosome,
                                               num(p0.position),
                                               p1.label,
                                               p1.code,
                                               p1.chromosome,
                                               num(p1.position)};
        const bool h2_known = with_h2 && k < r.h2.pairs.size();
        const std::array<double, 4> h2 = h2_known ? r.h2.pairs[k] : std::array<double, 4>{};
        add_effect_rows(pair_effects_, head, fx.pairs[k], g, pair_names, h2, h2_known,
                        effect_shares(pcols[k], fx.pairs[k]), kept, env_labels);
    }

    // Variance components of the final model.
    int c = 0;
    // v is the variance component as estimated and contribution is what it adds to var_p. They are
    // equal for replication, environment and residual, and differ for interactions by the mean
    // square of the column.
    const auto component = [&](const char* kind, const std::string& qtl, const std::string& pair,
                               const std::string& label, const std::string& effect, double v, double contribution) {
        var_comp_.add({trait, name, kind, qtl, pair, label, effect, num(v), num(share(contribution))});
    };
    // c steps through the leading entries of var_cmp in the order that front counted them,
    // replication before environment. With several of both and var_cmp starting 0.5, 1.2, the rows
    // get 0.5 and 1.2; if either condition changes, front has to change with it.
    if (rep_num > 1 && c < static_cast<int>(fx.var_cmp.size())) {
        component("replication", na, na, na, na, fx.var_cmp[c], fx.var_cmp[c]);
        ++c;
    }
    if (environment_factor && c < static_cast<int>(fx.var_cmp.size())) {
        component("environment", na, na, na, na, fx.var_cmp[c], fx.var_cmp[c]);
        ++c;
    }
    // An interaction variance of 0.8 on a column of mean square 0.5 is written as 0.8, with a pve
    // from 0.4: 4 percent when var_p is 10.
    if (environments) {
        for (std::size_t q = 0; q < nq; ++q)
            for (int j = 0; j < 4; ++j)
                component("interaction", num(static_cast<int>(q + 1)), na,
                          place_of(r.qtl[q].interval, r.qtl[q].pos).label, std::string(single_names[j]) + "E",
                          fx.qtl[q].env_var[j], interactions(qcols[q], fx.qtl[q], j));
        for (std::size_t k = 0; k < np; ++k)
            for (int j = 0; j < 4; ++j)
                component("interaction", na, num(static_cast<int>(k + 1)),
                          place_of(pairs[k].loci[0].interval, pairs[k].loci[0].pos).label + ":" +
                              place_of(pairs[k].loci[1].interval, pairs[k].loci[1].pos).label,
                          std::string(pair_names[j]) + "E", fx.pairs[k].env_var[j],
                          interactions(pcols[k], fx.pairs[k], j));
    }
    // Written last, as in var_cmp. When interactions are recorded, the pve of the trait's rows
    // here add up to 100 less the share of the genetic part, which has no row of its own.
    if (!fx.var_cmp.empty()) component("residual", na, na, na, na, residual, residual);
}

}  // namespace

std::vector<record_file> result_record(const MCIM& mapping) { return record_builder(mapping).build(); }

namespace RecordColumns {

// The order is that of the texts in build(). Being a function-local static, the list exists from
// the first call on, and the returned reference stays valid while the program runs; the column
// lists below work the same way.
const std::vector<std::string>& tables() {
    static const std::vector<std::string> names = {"traits.tsv",      "thresholds.tsv",     "qtl.tsv",
                                                   "qtl_effects.tsv", "pairs.tsv",          "epistasis_effects.tsv",
                                                   "profile.tsv",     "model_variances.tsv"};
    return names;
}

// The order is that of locus_cells(). The pair table repeats these names with _i and _j appended.
const std::vector<std::string>& locus() {
    static const std::vector<std::string> names = {"qtl_label",       "interval_code", "chromosome",        "interval",
                                                   "left_marker",     "right_marker",  "interval_position", "position",
                                                   "genome_position", "support_from",  "support_to"};
    return names;
}

// The order in which add_effect_rows() puts its cells together: twelve for the estimate and its
// test, five for the model-based test, two for the procedure.
const std::vector<std::string>& effect() {
    static const std::vector<std::string> names = {"effect",
                                                   "environment",
                                                   "estimate",
                                                   "se",
                                                   "t",
                                                   "df",
                                                   "p",
                                                   "neg_log10_p",
                                                   "significant",
                                                   "h2",
                                                   "pve",
                                                   "in_result_file",
                                                   "satterthwaite_df",
                                                   "calibrated_estimate",
                                                   "calibrated_se",
                                                   "calibrated_p",
                                                   "calibrated_neg_log10_p",
                                                   "procedure_se",
                                                   "procedure_p"};
    return names;
}

// The order of joint_cells(), with the reason last, where that function sets it by its index 6.
const std::vector<std::string>& joint() {
    static const std::vector<std::string> names = {"joint_F",           "joint_df1",        "joint_df2",      "joint_p",
                                                   "joint_neg_log10_p", "joint_critical_F", "left_out_reason"};
    return names;
}

}  // namespace RecordColumns

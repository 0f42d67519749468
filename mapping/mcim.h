// Mixed-model composite interval mapping of single-locus QTLs, in one
// environment or, with the columns crossed with the environments, in several.
//
// One MCIM object carries a whole analysis: the per-trait background columns,
// the owned interval selector, and per trait its result (a trait_result: scan
// profile, critical value, peaks, QTL, epistasis result, estimates,
// heritabilities) and its texts (trait_texts: effect tables and companion
// texts). Each step reads and writes them there; get_result / get_texts hand
// out copies or views, set_result / set_texts start a trait from given ones.
// The run sequence is run_mapping; the result file is written by output (see
// result_writer.h for the checked file write).
//
// The class is split over several sources: mcim.cpp (construction, run
// sequence), mcim_scan.cpp (QTL columns, genome scan), mcim_peaks.cpp
// (thresholds, peaks, QTL list, support intervals), mcim_effects.cpp (effects,
// heritabilities and their texts), mcim_output.cpp (result file blocks).
//
// Extending it: the column kind is the selector's (get_column_kind; the
// object has none of its own): with the columns crossed with the
// environments every locus column goes through crossing(t) and every effect
// of the effect model gets its environment interaction. The layout of the
// effect table (qtl_table, see effect_table.h) and whether heritabilities
// are computed (computes_heritabilities) follow from the column kind through
// variant_of (analysis_variant.h), which the constructor calls. The
// epistasis analysis (MCIM_I) replaces output, search_qtl, estimate_effects
// and calcu_heritability, adds its own virtual operations and keeps its
// result in the epistasis part of the trait results.
//
// Indexing: t is a trait from 0; g is an interval, the global 1-based number of
// its left marker; x is a position in cM from the left marker of its interval.
// The result of a trait is one trait_result value (trait_result.h) in
// `results`: every step writes its part there and the later steps and the
// writers read it from there. A scan position is
// an index into the profile of a trait (intervals in map order, positions left
// to right). A QTL or peak is a locus value (locus.h). A column is a Vec over
// the present observations of a trait; a Mat a list of columns.
#pragma once

#include <array>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mapping/effect_table.h"
#include "mapping/locus.h"
#include "mapping/mapping_options.h"
#include "mapping/trait_result.h"
#include "models/candidate_scan.h"
#include "models/effect_model.h"
#include "models/gls_covariance.h"
#include "numeric/column_crossing.h"
#include "numeric/types.h"
#include "selection/background_func.h"
#include "selection/mk_slct.h"

class data;
class Hend3_ST;
class permutation_table;
class progress_meter;

class MCIM {
public:
    // Takes ownership of the selector, whose column kind the analysis takes
    // as its own (table layout and heritabilities from variant_of); keeps a
    // reference to the population object, which must outlive the mapping
    // object, and a copy of the options.
    MCIM(std::unique_ptr<mk_slct> selector, const data& pop, const mapping_options& options = mapping_options{});
    virtual ~MCIM();

    MCIM(const MCIM&) = delete;
    MCIM& operator=(const MCIM&) = delete;

    // Writes the result blocks of every trait (mcim_output.cpp). decimals and
    // width are not used here: the effect lines were formatted beforehand.
    virtual void output(std::ostream& os, int decimals, int width, bool show_selection, bool show_plot) const;
    // Replaces `out` with the 4 columns of a putative QTL at x in interval g for
    // trait t: Am, Ae (additive, maternal then offspring), Dm, De, through
    // crossing(t) (crossed: 4 x env_num columns, column i * env_num + e; throws
    // "Empty matrix! MatFunc::interact_coeff" with a single environment).
    void qtl_X(int t, int g, double x, Mat& out) const;
    // Storage qtl_X works in; a caller that builds columns position after
    // position keeps one, so that after the first position nothing is
    // allocated.
    struct qtl_scratch {
        Mat plain;          // the columns before the crossing
        Mat half = Mat(2);  // the additive or the dominance pair
    };
    void qtl_X(int t, int g, double x, Mat& out, qtl_scratch& scratch) const;
    // The crossing of the locus and pair columns of trait t: the identity, or
    // the crossing with its environment indicators (order of first appearance),
    // as the selector's column kind says.
    column_crossing crossing(int t) const;
    // The column kind of the selector (plain without one).
    mk_slct::columns get_column_kind() const;
    // The 2 dominance columns alone (Dm, De).
    virtual void qtl_X_d(int t, int g, double x, Mat& out) const;
    // Interval selection, genome scan, thresholds and the QTL list.
    virtual void search_qtl();
    // One mixed model per trait; builds the effect table lines and the
    // heritability texts.
    virtual void estimate_effects(int decimals);
    // Variance components, QTL variances and heritabilities of trait t. This
    // version estimates its own components and ignores `var_comp`.
    virtual void calcu_heritability(int t, const Vec& var_comp);
    // Puts the header line of the QTL table (qtl_table) in front of the
    // effect lines of trait t.
    void effect_header(int t, int interval_width, int value_width);
    // The QTL table lines of every trait from its result alone: the header
    // when the trait has QTL, then the row of every QTL its tests mark kept
    // (group_tests::kept), estimates with `decimals` digits.
    void write_qtl_tables(int decimals);
    // Writes, trait by trait after a "_trait" line, the heritability and
    // variance-component texts (the companion file of the result file).
    virtual void output_heritability(std::ostream& os) const;
    // The final effect model of trait t (mean, loci, estimates, p-values and
    // interaction levels; empty before estimate_effects), read by the
    // genotype prediction: the effects of its result.
    const fitted_effects& get_fitted_effects(int t) const { return results[t].effects; }
    // A copy of the result of trait t (trait_result.cpp): what is not
    // computed yet is empty.
    virtual trait_result get_result(int t) const;
    // Puts `r` in place of the result of trait t: the state the later steps
    // start from (a profile for set_scan_threshold, QTL for support_interval,
    // a grid for find_peaks_2d, ...). For tests and for a caller that resumes
    // an analysis; after init_trait_data, t below get_trait_num(). What the
    // accessors handed out for trait t refers to the replaced value.
    void set_result(int t, trait_result r);

    // The formatted blocks of a trait, made from its result alone (the
    // tables and companion texts by estimate_effects once every model is
    // read, the all-peaks texts by the searches), written by output and
    // output_heritability. Which QTL and pairs have a row is the result's
    // (group_tests::kept), not the texts'.
    struct trait_texts {
        std::vector<std::string> effect_lines;      // QTL table: header, then the rows
        std::vector<std::string> epi_effect_lines;  // epistasis table, the same (epistasis analyses)
        std::string all_peaks;                      // "_all_peaks_1D" block (only when all peaks are shown)
        std::string all_peaks_2d;                   // "_all_peaks_2D" block (the same)
        std::string h2, epi_h2, var_comp;           // the texts of the companion file
    };
    const trait_texts& get_texts(int t) const { return texts[t]; }
    // Puts `x` in place of the texts of trait t, as set_result does for the
    // result (a test of the writers starts from texts of its own).
    void set_texts(int t, trait_texts x);

    // Console stream of the progress messages (standard output by default).
    void set_console(std::ostream& os) { console = &os; }
    // Stream of the notes for a person (standard error by default): one line
    // for every QTL or pair of a final model left out of its effect table.
    void set_notes(std::ostream& os) { notes = &os; }
    // Meter of the long steps (selection, scans, effect estimation), handed
    // on to the selector; none by default. Not owned: it must outlive the run.
    void set_progress(progress_meter* meter);
    progress_meter* get_progress() const { return progress; }
    // The options of the run (the selector's are taken from them at search_qtl).
    void set_options(const mapping_options& options) { opts = options; }
    const mapping_options& get_options() const { return opts; }

    // Per-trait background data.
    void init_trait_data();
    // Stops the run before any work when the scan step asks for more scan
    // positions than a run can test (see ScanFunc::check_scan_size).
    void check_scan_size() const;

    // The 2 additive columns of a putative QTL (Am, Ae).
    void qtl_X_a(int t, int g, double x, Mat& out) const;
    // The 4 columns of qtl_X before the crossing.
    void plain_qtl_X(int t, int g, double x, Mat& out, Mat& half) const;
    // A tester for trait t on this object's mean, replication and environment
    // columns: plain when P <= 0, with P permutations otherwise (their
    // shuffles looked up in `table` when one is given for the trait's length
    // and P; the same shuffles).
    std::unique_ptr<Hend3_ST> new_hend3(int P, int t, const permutation_table* table = nullptr) const;
    // The shuffle positions shared by the permutation testers of trait t
    // (null when P <= 0 or the trait has fewer than 2 observations).
    std::unique_ptr<permutation_table> new_permutation_table(int P, int t) const;

    // Scan results of one interval of one trait, in position order, with the
    // degrees of freedom of its last position (scan_slot).
    struct interval_scan : scan_slot {
        Vec F;         // F of every position
        Vec p;         // p-values (no permutation)
        Vec pos;       // positions, cM from the left marker
        Vec perm_max;  // per permutation, the largest F over the interval
    };
    // Scratch of the interval scans of one thread.
    struct interval_scan_work : scan_worker {
        Mat X;  // the QTL columns of the position under test
        qtl_scratch columns;
        Vec responses;  // the room of the permuted responses, lent to every interval's tester
    };
    // Scans interval g of trait t with the cofactors the selector allows there.
    // Reads only; independent of every other interval. `table`: as in
    // new_hend3.
    void scan_one_interval(int t, int g, interval_scan& out, const permutation_table* table = nullptr) const;
    // The same with the scratch `work`, whose permutation maxima (P entries)
    // take those of the interval; out.perm_max stays empty. With `residual`
    // not null the residual of the interval's permutation tester goes there.
    void scan_one_interval(int t, int g, interval_scan& out, interval_scan_work& work, const permutation_table* table,
                           Vec* residual = nullptr) const;
    // The permutations of trait t's scan in blocks: the copies per block
    // (all of them when they fit opts.permutation_values) and the number of
    // blocks (1 without permutations).
    int scan_block_size(int t) const;
    int scan_blocks(int t) const;
    // The permutation maxima of interval g of trait t for the copies of
    // `block` (from a permutation_blocks family), on a tester started from
    // the residual e that the interval's first block left; the maxima go
    // into work's (at block->first() ..).
    void scan_interval_copies(int t, int g, const Vec& e, const permutation_table& block, interval_scan& out,
                              interval_scan_work& work) const;
    // Scans every interval of every trait and gathers the profiles in map
    // order. The intervals of a trait are scanned in parallel; the profile,
    // the permutation maxima and the degrees of freedom are gathered in map
    // order afterwards, so they do not depend on the thread count.
    void genome_scan();

    // Thresholds, peaks and QTL (mcim_peaks.cpp, on the rules of peak_rules.h), in the order search_qtl
    // calls them.
    void set_scan_threshold();
    // The peaks of the profile of trait t as loci (interval, position, scan
    // index; no support interval or columns yet): with use_threshold only
    // those at or above its critical F.
    std::vector<locus> find_peaks(int t, bool use_threshold) const;
    void format_all_peaks();
    void select_qtl();
    void support_interval();
    void merge_overlaps();

    // First cells of a table row for a locus at x in interval g: "chr-interval"
    // (10), flanking marker names (interval_width), map position (12) and, with
    // range, "lo-hi" (15), all with 1 decimal.
    void write_row_head(int g, std::ostream& os, int interval_width, bool with_range, double x, double lo,
                        double hi) const;
    // The "_plot_QTL" block of trait t.
    void write_plot(int t, std::ostream& os) const;
    // The heritability and variance-component texts of every trait.
    void write_h2(int decimals);
    void write_var_comp();

    // Read access for writers and tests.
    int get_trait_num() const { return trait_num; }
    const mk_slct& get_selector() const { return *selector; }
    const Vec& get_scan_F(int t) const { return results[t].profile.F; }
    const std::vector<int>& get_scan_interval(int t) const { return results[t].profile.interval; }
    const Vec& get_scan_pos(int t) const { return results[t].profile.pos; }
    double get_F_threshold(int t) const { return results[t].critical.F; }
    double get_p_threshold(int t) const { return results[t].critical.p; }
    // The QTL of trait t in their order in the effect table.
    const std::vector<locus>& get_qtl(int t) const { return results[t].qtl; }
    // Every peak of the profile of trait t (only with _show_all_peaks).
    const std::vector<locus>& get_all_peaks(int t) const { return results[t].all_peaks; }
    const std::vector<std::string>& get_effect_lines(int t) const { return texts[t].effect_lines; }
    const std::string& get_all_peaks_text(int t) const { return texts[t].all_peaks; }
    // The background of trait t: its response and its mean column over its
    // present observations, and its replication and environment indicator
    // columns (filled with several of them).
    const trait_background& get_background(int t) const { return backgrounds[t]; }
    const std::string& get_h2_text(int t) const { return texts[t].h2; }
    const std::string& get_var_comp_text(int t) const { return texts[t].var_comp; }
    double get_pop_mean(int t) const { return results[t].effects.mean; }
    const data& get_population() const { return pop; }

protected:
    // Writes a progress message followed by two line ends.
    void message(const char* text) const;
    // Width of the interval column of the tables: twice the longest marker
    // name plus 5, at least 12.
    int interval_width() const;
    // "chromosome-interval" of interval g, both counted from 1, as in the
    // first cell of a table row.
    std::string locus_label(int g) const;
    // Removes QTL q of trait t.
    void remove_qtl(int t, int q);
    // "chromosome@cM" of the position x in interval g: the map's name of the
    // chromosome and the position on it with one decimal ("Ch3@47.0").
    std::string position_label(int g, double x) const;
    // "trait N (NAME)", as the trait line of the result file numbers it.
    std::string trait_label(int t) const;
    // The effect model of a trait with the handles of its terms, through
    // which its estimates are read.
    struct trait_effect_model {
        trait_effect_model(const Vec& y, const column_crossing& interactions) : model(y, interactions) {}
        effect_model model;
        effect_model::term mean;
        std::vector<int> background;                         // the random factors of the replications and environments
        std::vector<std::array<effect_model::term, 4>> qtl;  // per QTL, table order: Am, Ae, Dm, De
        std::vector<std::array<effect_model::term, 4>> pairs;  // per pair: AmAm, AeAe, AmAe, AeAm
        // The covariance of the fitted model's GLS estimates, computed when a
        // test of its effects first needs it.
        mutable std::optional<gls_covariance> covariance;
    };
    // The effect models of every trait: fit(t) builds and estimates the model
    // of trait t (possibly for several traits at once, on several threads:
    // it may only read the object), then read(t, model) takes its results
    // into the trait's result and texts, trait by trait in order on the
    // calling thread.
    void for_each_trait_model(const std::function<std::unique_ptr<trait_effect_model>(int)>& fit,
                              const std::function<void(int, const trait_effect_model&)>& read);
    // A new effect model of trait t holding the response, the mean (fixed), the
    // replications and, with several environments, the environments (random),
    // then the four effects of every QTL of t in table order, with every
    // method option 1. Each effect is a fixed column and, when the columns
    // are crossed (crossing(t)), its environment interaction a random factor.
    std::unique_ptr<trait_effect_model> new_effect_model(int t) const;
    // Estimates the model of trait t: Gibbs sampling, or the jackknife in
    // groups of env_num observations (with predictions when the columns are
    // crossed) when the Gibbs sample size is 0.
    void fit_effect_model(int t, effect_model& model) const;
    // new_effect_model(t), estimated.
    std::unique_ptr<trait_effect_model> fit_qtl_model(int t) const;
    // Takes the mean and the QTL estimates of trait t from its model into
    // its result (in place of its effects: mean, then its QTL), with the
    // tests of every QTL and whether it keeps its row in the QTL table
    // (keep_row). Formats nothing.
    void read_qtl_effects(int t, const trait_effect_model& m);
    // The tests of the effect group `terms` of the fitted model `m` (see
    // effect_tests.h): the joint, per-effect and per-level tests, computed in
    // every run (the record shows them); marked `calibrated` with calibrated
    // tests, when the table and the effects use them.
    group_tests calibrated_tests(const trait_effect_model& m, const std::array<effect_model::term, 4>& terms) const;
    // Decides whether the row of a group with the estimates `e` stays in its
    // table of `layout` (KeptRows::row_kept; `g` from calibrated_tests, its
    // joint test made) into g.kept and, when it does not, writes the note
    // naming `who` on the notes stream.
    void keep_row(const effect_table_layout& layout, const effect_estimates& e, const std::string& who,
                  group_tests& g) const;
    // The estimates, p-values and interaction levels of an effect group as
    // its result keeps them.
    static effect_estimates estimates_of(const std::array<effect_model::estimate, 4>& est);
    // Empties the effects and heritabilities of every trait's result and the
    // effect tables and companion texts.
    void reset_effects();
    // Parts of calcu_heritability.
    void calcu_var_comp(int t);
    void calcu_qtl_var(int t);
    void calcu_h2(int t);

    const data& pop;
    std::unique_ptr<mk_slct> selector;
    mapping_options opts;
    // The layout of the QTL table, and whether the effect models give
    // heritabilities (their texts stay empty otherwise): set by the
    // constructor from variant_of with the selector's column kind.
    effect_table_layout qtl_table;
    bool computes_heritabilities = true;
    std::ostream* console = &std::cout;
    std::ostream* notes = &std::cerr;
    progress_meter* progress = nullptr;

    int trait_num = 0;
    int env_num = 0;
    int rep_num = 0;

    // The background of every trait (one entry per trait from init_trait_data).
    std::vector<trait_background> backgrounds;

    // The result of every trait (one entry per trait from init_trait_data).
    std::vector<trait_result> results;

    // The texts of every trait (one entry per trait from init_trait_data).
    std::vector<trait_texts> texts;

    std::vector<int> intervals;  // copy of the selector's interval list

    Vec geno_freq;
};

// The run sequence: per-trait data, search_qtl, then estimate_effects, with
// their progress messages on `console`.
void run_mapping(MCIM& m, std::ostream& console = std::cout);

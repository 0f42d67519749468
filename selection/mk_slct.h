// Candidate marker interval selection: the cofactor intervals of every trait.
//
// The selector tests every marker interval of the map on its own (the 8
// additive and dominance columns of its two flanking markers), sets a critical
// F by permutation or by false discovery rate, keeps the significant intervals
// that are local maxima of the F profile and thins them by stepwise regression.
// The genome scan then asks it, interval by interval, which chosen intervals
// may serve as cofactors there. The interval selection of a trait is one
// interval_selection value, the state the steps read and write.
//
// Extending it: how the design columns enter the tests is a value given at
// construction (columns: plain, or crossed with the environments; every
// design column of an interval or a pair goes through crossing(t), and the
// rest of the procedure follows the columns), so a new column kind is a new
// enumerator and its case in crossing_of. An interaction selector derives
// from this class, implements pair_selector (the pair operations),
// overrides output and keeps its own state (mk_slct_I: a pair_selection per
// trait); it takes the column kind the same way. The mapping object reads
// the column kind from its selector (get_column_kind), so the two cannot
// differ.
//
// Indexing: t is a trait from 0; g is an interval, the global 1-based number of
// its left marker (its right marker is g + 1); k is a candidate index, the
// position of an interval in `intervals`. A column is a Vec over the present
// observations of one trait; a Mat is a list of such columns.
#pragma once

#include <iosfwd>
#include <memory>
#include <vector>

#include "numeric/column_crossing.h"
#include "numeric/types.h"
#include "selection/background_func.h"
#include "selection/selection_options.h"
#include "selection/threshold_func.h"

class data;
class Hend3_ST;
class permutation_table;
class progress_meter;

// The interval selection of one trait as one value: the test of every
// interval, its critical value and the chosen intervals.
struct interval_selection {
    Vec F;                    // F of every interval, by candidate index
    Vec p;                    // their p-values (without permutations)
    Vec perm_max;             // per permutation, the largest F over all intervals (with permutations)
    double df1 = 0, df2 = 0;  // of the last test
    ThresholdFunc::critical_value critical;
    std::vector<int> selected;    // chosen intervals g, map order
    std::vector<Mat> selected_X;  // their interval_X columns
};

class mk_slct {
public:
    // How the design columns of an interval or a pair enter every test: as
    // they are, or crossed with the environment indicators of the trait.
    enum class columns { plain, by_environment };

    // Keeps a reference to the population object; it must outlive the
    // selector. `kind` decides how the design columns enter every test, for
    // the selector's lifetime.
    explicit mk_slct(const data& pop, columns kind = columns::plain);
    virtual ~mk_slct();

    mk_slct(const mk_slct&) = delete;
    mk_slct& operator=(const mk_slct&) = delete;

    // Writes the selection block of trait t: selected intervals, critical value,
    // interval list and interval F values, numbers in fixed notation with
    // `precision` decimals. Leaves fixed, left-justified and the precision set.
    virtual void output(int t, std::ostream& os, int precision) const;
    // Replaces `out` with the design columns of interval g for trait t: additive
    // columns of the left then the right marker, then dominance columns of the
    // left then the right marker, each pair (maternal, offspring): 8 columns,
    // through crossing(t) (8 x env_num columns when crossed, column
    // i * env_num + e; throws "Empty matrix! MatFunc::interact_coeff" then
    // when the trait has no environment columns).
    virtual void interval_X(int t, int g, Mat& out) const;
    // The crossing of the design columns of trait t: the identity, or the
    // crossing with its environment indicators (environments in order of
    // first appearance). Valid while the selector's trait data stand.
    column_crossing crossing(int t) const;
    // The crossing that columns of `kind` take for a trait of background
    // `b` (the one place that says what each kind does); valid while `b`
    // stands.
    static column_crossing crossing_of(columns kind, const trait_background& b);
    // The column kind given at construction.
    columns get_column_kind() const { return column_kind; }
    // Stepwise thinning of the chosen intervals at the Sidak level.
    virtual void refine();

    // Meter of the long steps (the interval tests and, in the interaction
    // variants, the pair tests advance it by one unit per test); none by
    // default. Not owned; it must outlive the selector's steps.
    void set_progress(progress_meter* meter) { progress = meter; }

    // Loads the interval list and the per-trait data. The steps below read
    // their levels, windows and thresholds from `options`.
    void init(const selection_options& options = selection_options{});
    // Replaces the options; the steps that follow read the new ones.
    void set_options(const selection_options& options) { opts = options; }
    const selection_options& get_options() const { return opts; }
    // A tester for trait t with the mean, replication and environment columns
    // pushed: a plain one when P <= 0, a permutation tester with P shuffles
    // otherwise (with `table`: as in BackgroundFunc::new_tester). The pushed
    // columns belong to this selector.
    std::unique_ptr<Hend3_ST> new_hend3(int P, int t, const permutation_table* table = nullptr) const;
    // The selection steps, called once each in this order after init.
    void test_intervals();
    void set_threshold();
    void pick_candidates();

    // Replaces `out` with the cofactor columns for a test inside interval g of
    // trait t: every chosen interval on another chromosome, and those on the same
    // chromosome whose four flanking-marker distances to g are all non-zero and
    // at least the test window. Returns false when t has no chosen interval.
    bool get_cofactors(int g, int t, Mat& out) const;

    // Read access for the mapping object, the writers and the tests.
    const std::vector<int>& get_intervals() const { return intervals; }
    int get_interval_num() const { return interval_num; }
    const std::vector<int>& get_selected(int t) const { return selections[t].selected; }
    const Vec& get_interval_F(int t) const { return selections[t].F; }
    double get_F_threshold(int t) const { return selections[t].critical.F; }
    double get_p_threshold(int t) const { return selections[t].critical.p; }
    // The interval selection of trait t, the state every step reads and
    // writes; set_selection puts `s` in its place (a test, or a caller that
    // starts a step from a given state), after init, t below get_trait_num().
    const interval_selection& get_selection(int t) const { return selections[t]; }
    void set_selection(int t, interval_selection s) { selections.at(t) = std::move(s); }
    int get_trait_num() const { return trait_num; }
    // The background of trait t (its response over its present observations,
    // its mean, replication and environment columns).
    const trait_background& get_background(int t) const { return backgrounds[t]; }
    // Replaces `maternal` and `offspring` with the additive (or dominance)
    // coefficient columns of trait t at marker index m (marker g = m + 1):
    // the columns of data::marker_coeff_a (_d), made from the stored line
    // probabilities, keeping the storage of both.
    void marker_columns(int t, int m, bool additive, Vec& maternal, Vec& offspring) const;

protected:
    const data& pop;
    // How the design columns enter the tests (crossing(t)); fixed at
    // construction.
    const columns column_kind;
    progress_meter* progress = nullptr;
    selection_options opts;

    int marker_total = 0;
    std::vector<int> intervals;  // every g that is not the last marker of its chromosome
    int interval_num = 0;
    int rep_num = 0;
    int env_num = 0;
    int trait_num = 0;

    // Per trait.
    std::vector<trait_background> backgrounds;

    // Per marker (g - 1): the probabilities of every line
    // (data::marker_line_probs), from which the coefficient columns are made.
    std::vector<Vec> line_probs;

    // The interval selection of every trait (one entry per trait from init).
    std::vector<interval_selection> selections;
};

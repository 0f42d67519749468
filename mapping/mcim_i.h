// Mixed-model composite interval mapping with additive-by-additive epistasis,
// in one environment or, with the columns crossed with the environments, in
// several.
//
// MCIM_I does everything MCIM does (interval selection, 1D scan, QTL list,
// effects) and then searches for pairs of loci with epistasis, in one of two
// forms chosen by the _2D_scan setting:
//   on:  interaction selection by the selector, a partial two-dimensional scan
//        of the interval pairs it names, the significant 2D peaks with support
//        intervals, the search among pairs of single-locus QTLs, the merge of
//        both kinds, a final stepwise filter and the adjustment of the loci;
//   off: only the search among pairs of single-locus QTLs and the merge.
// The final model of a trait holds the four single-locus effects of every QTL
// and the four epistatic effects (AmAm, AeAe, AmAe, AeAm) of every pair.
//
// Sources: mcim_i.cpp (construction, run sequence, pair columns),
// mcim_i_scan2d.cpp (grid, groups, pair scans, 2D threshold, peaks and
// support intervals), mcim_i_pairs.cpp (QTL pairs, merge, final filter,
// adjustment), mcim_i_effects.cpp (effects, heritabilities and their texts),
// mcim_i_output.cpp (result file and companion file blocks).
//
// Extending it: the column kind is the selector's, as in MCIM: qtl_X and
// epi_X go through crossing(t), and qtl_table, pair_table and
// computes_heritabilities follow from it through variant_of
// (analysis_variant.h) in the constructor; the search, the whole 2D scan and
// the effect model follow them. With the columns crossed with the
// environments (an mk_slct_I built with mk_slct::columns::by_environment)
// every test covers the effects and their environment interactions together,
// and the effect model gives every effect its environment interaction.
//
// Indexing as in MCIM: t a trait from 0, g an interval (global number of its
// left marker), x a position in cM from the left marker of its interval. A
// pair is an epistatic_pair (locus.h): loci[0] its first locus, loci[1] its
// second. The grid of a trait (epistasis_of(t).grid) has rows (dimension 1,
// the first intervals of the scan pairs) and columns (dimension 2, the second
// intervals); grid.F[i][j] is the F of grid row i by grid column j (0 where
// nothing was tested).
#pragma once

#include <array>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "mapping/mcim.h"
#include "models/candidate_scan.h"
#include "numeric/types.h"
#include "selection/pair_selector.h"

// An owned interval selector and its pair operations, one object seen twice:
// made from a unique_ptr to a class that is both an mk_slct and a
// pair_selector (mk_slct_I of either column kind, or a stand-in).
struct interaction_selector {
    template <class Selector>
    interaction_selector(std::unique_ptr<Selector> s) : pairs(s.get()), owner(std::move(s)) {}
    pair_selector* pairs;
    std::unique_ptr<mk_slct> owner;
};

class MCIM_I : public MCIM {
public:
    // The four epistatic kinds in their order in models, columns and tables.
    enum epi_kind { AmAm = 0, AeAe = 1, AmAe = 2, AeAm = 3 };

    // Takes ownership of the selector (normally an mk_slct_I), used as the
    // interval selector and, for the pairs, through its pair_selector part;
    // its column kind is the analysis's (tables and heritabilities from
    // variant_of). Keeps a reference to the population object, which must
    // outlive the mapping object.
    MCIM_I(interaction_selector selector, const data& pop, const mapping_options& options = mapping_options{});
    ~MCIM_I() override;

    // Result blocks of every trait, with the epistasis sections.
    void output(std::ostream& os, int decimals, int width, bool show_selection, bool show_plot) const override;
    // The single-locus search of MCIM, then search_epistasis.
    void search_qtl() override;
    // One mixed model per trait with the QTL and the epistatic effects; the
    // two effect tables and the heritability texts.
    void estimate_effects(int decimals) override;
    // QTL and epistatic variances, V(P) and heritabilities of trait t from the
    // variance components of its effect model (residual last).
    void calcu_heritability(int t, const Vec& var_comp) override;
    // Per trait: QTL heritabilities, epistatic heritabilities, variance
    // components (the companion file of the result file).
    void output_heritability(std::ostream& os) const override;
    // The result of MCIM with the epistasis result.
    trait_result get_result(int t) const override;

    // Replaces `out` with the interaction columns of two loci. a1 is the
    // additive table of locus 1 (2 columns: maternal, offspring, as qtl_X_a
    // gives them), a2 that of locus 2. 4 columns: a2[0]*a1[0] (AmAm),
    // a2[1]*a1[1] (AeAe), a2[1]*a1[0] (AmAe), a2[0]*a1[1] (AeAm), through
    // crossing(t) (crossed: 4 x env_num columns, each product times every
    // environment indicator). Reuses the storage of `out`.
    void epi_X(int t, const Mat& a1, const Mat& a2, Mat& out) const;
    // The epistasis run sequence with its console messages.
    virtual void search_epistasis();
    // Epistatic pairs among the single-locus QTLs of every trait (stepwise at
    // the Sidak level of _SL_QTL).
    virtual void search_qtl_pairs();

    // Results of the scan of one interval pair, with the degrees of freedom
    // of its last cell (scan_slot) and the pair cofactors it was given.
    struct pair_scan : scan_slot {
        int rows = 0, cols = 0;  // grid lines of the first and the second interval
        Vec F;                   // rows x cols, row-major
        Vec p;                   // no permutation: p-values, same order
        // What the selector answered for the pair and its columns, which the
        // pair's tester refers to.
        bool has_cofactors = false;
        Mat cofactors;
    };
    // Scratch of the pair scans of one thread, reused from pair to pair (so a
    // scan allocates nothing per cell).
    struct pair_scan_work : scan_worker {
        Mat row_a, x;
        std::vector<Mat> col_a;
        Vec responses;  // the room of the permuted responses, lent to every pair's tester
    };
    // Tests every grid cell of interval g1 (rows) by interval g2 (columns) of
    // trait t against a base of the background, the trait's QTL and the pair
    // cofactors already in `out` (has_cofactors: what the selector answered);
    // asks the selector nothing. Reads only the object: scans of different
    // pairs are independent. The permutation maxima go to `work` (P
    // entries). `table`: the trait's shuffle positions, as in new_hend3
    // (optional; the same results without it).
    void scan_pair_cells(int t, int g1, int g2, pair_scan& out, pair_scan_work& work,
                         const permutation_table* table) const;
    // True when both intervals have scan positions (a length above 0).
    bool pair_has_cells(int g1, int g2) const;
    // Critical F of the 2D scan of every trait with scan pairs.
    virtual void set_scan_threshold_2d();
    // The final filter of the 2D form: QTL list clean-up by text key, new pair
    // columns, stepwise over all pairs.
    virtual void select_epistasis();
    // Puts the header line of the epistasis table (pair_table) in front of
    // the epistasis effect lines of trait t.
    void epi_effect_header(int t, int interval_width, int value_width);
    // The epistasis table lines of every trait from its result, as
    // write_qtl_tables writes the QTL tables: the header when the trait has
    // pairs, then the row of every pair its tests mark kept.
    void write_pair_tables(int decimals);
    // The "_all_peaks_2D" text of every trait (2 decimals; `decimals` unused).
    virtual void format_all_peaks_2d(int decimals);

    // Steps of search_epistasis, in their order.
    // Gives every per-trait member of the search one empty entry per trait
    // (zero thresholds, no grid, no pairs).
    void reset_search_members();
    // Grid and scan of every trait with scan pairs (pairs taken group by
    // group). The pairs of a trait are scanned in parallel, each into its own
    // slot, and gathered in test order afterwards.
    void scan_2d();
    // The pairs (g1, g2) that the 2D scan tests for one trait's scan pairs, in
    // test order: the pair list cut into groups of consecutive first
    // intervals, each group's first intervals crossed with its second
    // intervals, pairs with g2 - g1 <= 1 left out. `pairs` is sorted by first,
    // then second interval.
    static std::vector<std::array<int, 2>> pairs_to_scan(const std::array<std::vector<int>, 2>& pairs);
    // Peaks of the grids: with `significant`, only cells at or above the
    // critical F (into the pairs of the epistasis result); otherwise every
    // peak (into its all_peaks).
    void find_peaks_2d(bool significant);
    // Support intervals of the loci of the significant peaks.
    void support_interval_2d();
    // Puts the QTL pairs in front of the epistatic pairs (with _2D_scan off the
    // epistatic pairs are emptied first).
    void merge_qtl_pairs();
    // Moves each epistatic locus onto an overlapping QTL or onto a narrower
    // overlapping epistatic locus, then removes repeated pairs (the later stays).
    void adjust_epistasis();

    // The "_plot_epistasis" block of trait t (nothing without a grid).
    void write_plot_2d(int t, std::ostream& os) const;
    // The epistasis heritability and variance-component texts of every trait
    // from its result (heritabilities, mean): rows for the pairs that keep
    // their row in the epistasis table (group_tests::kept), none without one.
    void write_epi_h2();
    void write_epi_var_comp();

    // Read access for writers and tests.
    // The epistatic pairs of trait t in their order in the epistasis table.
    const std::vector<epistatic_pair>& get_epi_pairs(int t) const { return epistasis_of(t).pairs; }
    // The pairs found among the single-locus QTLs of trait t.
    const std::vector<epistatic_pair>& get_qtl_pairs(int t) const { return epistasis_of(t).qtl_pairs; }
    // Every peak of the 2D scan of trait t (only with _show_all_peaks).
    const std::vector<epistatic_pair>& get_all_peaks_2d(int t) const { return epistasis_of(t).all_peaks; }
    const std::vector<std::string>& get_epi_effect_lines(int t) const { return texts[t].epi_effect_lines; }
    const std::string& get_epi_h2_text(int t) const { return texts[t].epi_h2; }
    double get_F_threshold_2d(int t) const { return epistasis_of(t).critical_2d.F; }

protected:
    // Columns of epistatic pair k of trait t through epi_X.
    void pair_X(int t, int k, Mat& out) const;
    // The four plain interaction columns of two loci from their additive
    // tables (the MCIM_I form of epi_X).
    static void plain_epi_X(const Mat& a1, const Mat& a2, Mat& out);
    // Removes epistatic pair k of trait t.
    void remove_pair(int t, int k);
    // The effect model of MCIM (new_effect_model) with, kind by kind (AmAm,
    // AeAe, AmAe, AeAm) and pair by pair, the epistatic effect of every pair
    // of trait t (the product of the plain additive columns of its loci, with
    // its environment interaction when the columns are crossed), estimated.
    std::unique_ptr<trait_effect_model> fit_epistasis_model(int t) const;
    // Takes the estimates of the pairs of trait t from its model into its
    // result (after its QTL in its effects), with their tests and whether
    // each keeps its row in the epistasis table, as read_qtl_effects does for
    // the QTL.
    void read_pair_effects(int t, const trait_effect_model& m);
    // Row head cells of both loci of pair k (with ranges).
    void write_pair_head(int t, int k, std::ostream& os, int interval_width) const;
    // True when trait t has a 2D grid (it had scan pairs).
    bool has_grid(int t) const;

    // The pair operations of the selector (the object MCIM owns as its
    // selector).
    pair_selector& pair_ops;

    // The epistasis result of trait t (reset_search_members gives every
    // trait one): scan pairs, grid, critical value, 2D peaks, QTL pairs and
    // the epistatic pairs. The scan index of a 2D locus is its grid row
    // (first locus) or grid column (second locus); the columns of a pair are
    // its epi_X.
    epistasis_result& epistasis_of(int t);
    const epistasis_result& epistasis_of(int t) const;
    // The layout of the epistasis table (its rows kept only when one of
    // their effects is significant): set by the constructor from variant_of.
    effect_table_layout pair_table;
};

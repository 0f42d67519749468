// Marker interval interaction selection: pairs of marker intervals with a
// significant additive-by-additive interaction, on top of the cofactor
// intervals chosen by mk_slct.
//
// After the single-interval selection, every pair of intervals of a trait is
// tested (its 8 interaction columns against the mean, replications,
// environments and all chosen intervals), a critical F is set by permutation
// or by false discovery rate, the significant pairs that are local maxima of
// the pair-F surface (and not adjacent) become candidates, and a stepwise
// regression thins them. The chosen pairs then decide which regions of the
// interval-by-interval plane the partial two-dimensional scan covers
// (get_scan_pairs) and serve as its interaction cofactors (get_pair_cofactors).
//
// Extending it: the pair columns go through the selector's crossing(t), so
// the column kind given at construction (crossed with the environments, or
// plain) reaches the pair tests as it reaches the interval tests; every step
// uses the columns through interaction_X and marker_pair_columns. The pair
// selection of a trait is one pair_selection value, the state the steps read
// and write.
//
// Indexing as in mk_slct: t a trait from 0, g an interval (global 1-based
// number of its left marker), j and k candidate indices (positions in
// `intervals`).
#pragma once

#include <array>
#include <iosfwd>
#include <vector>

#include "models/hend3_mt.h"
#include "numeric/types.h"
#include "selection/mk_slct.h"
#include "selection/pair_f_table.h"
#include "selection/pair_selector.h"
#include "selection/threshold_func.h"

struct scan_family;

// The pair selection of one trait as one value: the test of every interval
// pair, its critical value, the chosen pairs, and which steps have run (the
// result block is written only when the tests, the critical value and the
// choice are all there).
struct pair_selection {
    // interval_num x interval_num, row j, column k: cells with j < k hold the
    // F of the pair, the others 0 (only the first are stored).
    pair_f_table F;
    Vec p;                    // p-values of the pairs in test order, row by row (without permutations)
    Vec perm_max;             // per permutation, the largest F over all pairs (with permutations)
    double df1 = 0, df2 = 0;  // of the last pair tested
    ThresholdFunc::critical_value critical;
    std::array<std::vector<int>, 2> selected;  // first and second interval of each chosen pair
    std::vector<Mat> selected_X;               // their interaction_X columns
    bool tested = false;                       // test_pairs ran
    bool thresholded = false;                  // set_pair_threshold ran
    bool picked = false;                       // pick_pairs ran
};

class mk_slct_I : public mk_slct, public pair_selector {
public:
    // Keeps a reference to the population object; it must outlive the
    // selector. `kind`: how the interval and pair columns enter every test.
    explicit mk_slct_I(const data& pop, columns kind = columns::plain);
    ~mk_slct_I() override;

    // The whole pair selection for every trait: test_pairs, set_pair_threshold,
    // pick_pairs, refine_pairs. Runs after init and the interval selection
    // steps (the chosen intervals are the background of every pair test).
    void select_interaction() override;
    // out gets one entry per trait: the interval pairs (first, second; first <
    // second) of the rectangles grown around the chosen pairs, ascending by
    // first then second interval, without repeats. Empty lists for a trait
    // without chosen pairs.
    void get_scan_pairs(std::vector<std::array<std::vector<int>, 2>>& out) const override;
    // Replaces `out` with the columns of the chosen pairs of trait t that may
    // serve as cofactors when the interval pair (g1, g2) is tested: a chosen
    // pair (A, C) is left out when A (against g1) and C (against g2) both share
    // a flanking marker, or both lie closer than the test window. Returns false
    // (and leaves `out` empty) when t has no chosen pair.
    bool get_pair_cofactors(int t, int g1, int g2, Mat& out) const override;
    // The selection block of mk_slct, then the interaction block (critical F,
    // chosen pairs, the pair-F matrix row by row) when the pair selection ran
    // and the two-dimensional scan is on.
    void output(int t, std::ostream& os, int precision) const override;

    // Replaces `out` with the interaction columns of intervals g1 and g2 for
    // trait t: with L1 = g1 - 1, R1 = g1, L2 = g2 - 1, R2 = g2 the marker
    // indices and Am, Ae the maternal and offspring additive coefficients,
    // the element-wise products (8 columns over the present observations):
    //   Am(L2)Am(L1), Am(R2)Am(R1), Ae(L2)Ae(L1), Ae(R2)Ae(R1),
    //   Ae(L2)Am(L1), Ae(R2)Am(R1), Am(L2)Ae(L1), Am(R2)Ae(R1),
    // through crossing(t) (each product times every level when crossed).
    // `out` keeps its storage between calls of the same shape.
    virtual void interaction_X(int t, int g1, int g2, Mat& out) const;

    // The interaction columns of a pair are products of one marker of each
    // interval: the left markers (g1 - 1, g2 - 1) give the even columns of
    // interaction_X's four kinds, the right markers (g1, g2) the odd ones, so
    // the products of markers (a, b) serve the pair (a + 1, b + 1) on the
    // left and the pair (a, b) on the right. Both go through crossing(t).
    //
    // Columns per kind (1 plain; the number of environments when the columns
    // are crossed with them).
    int pair_levels(int t) const;
    // The 4 x pair_levels(t) columns of the marker pair (a, b), 0-based marker
    // indices (a of the first interval, b of the second), kind-major: column
    // kind * levels + level, kinds AmAm, AeAe, AmAe, AeAm. out[j] points to
    // room for the trait's observations. Column (2 kind + side) * levels +
    // level of interaction_X(t, g1, g2) is column kind * levels + level of the
    // marker pair (g1 - 1 + side, g2 - 1 + side), value for value.
    // factor_columns is the caller's scratch for the four marker columns
    // (kept between calls).
    void marker_pair_columns(int t, int a, int b, double* const* out, Mat& factor_columns) const;
    // The same from the marker columns made beforehand (marker_columns,
    // additive): a[0], a[1] the maternal and offspring columns of marker a,
    // b[0], b[1] those of b; `cross` is crossing(t).
    static void marker_pair_columns(const column_crossing& cross, const Vec* a, const Vec* b, double* const* out);

    // The steps of select_interaction, each over every trait, in this order.
    // Pair scan: a new pair selection of every trait with F, and p (P <= 0)
    // or perm_max (P > 0), df1 and df2 of the last pair tested.
    void test_pairs();
    // The critical value at the level SL_marker.
    void set_pair_threshold();
    // selected: the pairs at or above the critical F that are local maxima
    // within two intervals in each dimension (not across chromosome ends) and
    // not adjacent; selected_X their interaction columns.
    void pick_pairs();
    // Rebuilds the chosen intervals' columns (selected_X of the interval
    // selection) and thins the candidate pairs by stepwise regression at the
    // Sidak level over their number; a single candidate stays untested.
    void refine_pairs();

    // The pair selection of trait t, the state every step reads and writes
    // (before the first step, or for a trait the steps never reached, an
    // empty one on which no step has run). set_pair_selection puts `s` in its
    // place (a test, or a caller that starts a step from a given state), after
    // init, t below get_trait_num().
    const pair_selection& get_pair_selection(int t) const;
    void set_pair_selection(int t, pair_selection s);
    // Parts of it, for the writers and the tests.
    const pair_f_table& get_pair_F(int t) const { return get_pair_selection(t).F; }
    double get_pair_F_threshold(int t) const { return get_pair_selection(t).critical.F; }
    double get_pair_p_threshold(int t) const { return get_pair_selection(t).critical.p; }
    const std::array<std::vector<int>, 2>& get_selected_pairs(int t) const { return get_pair_selection(t).selected; }

protected:
    // The 8 factor pairs of interaction_X, in its column order: column i is
    // factors[i][0] x factors[i][1] (the column of g2's marker first); the
    // factors point into `columns`, which gets the 8 marker columns.
    using pair_factors = std::array<std::array<const Vec*, 2>, 8>;
    void interaction_factors(int t, int g1, int g2, Mat& columns, pair_factors& factors) const;
    // The 4 factor pairs of the marker pair (a, b) (0-based marker indices),
    // in kind order: kind k is factors[k][0] x factors[k][1] (b's first); the
    // factors point into `columns`, which gets the 4 marker columns.
    using marker_factors = std::array<std::array<const Vec*, 2>, 4>;
    void marker_pair_factors(int t, int a, int b, Mat& columns, marker_factors& factors) const;
    // The same from the columns of a and b (maternal, offspring of each).
    static void marker_pair_factors(const Vec* a, const Vec* b, marker_factors& factors);

    // The pair scan of trait t with permutations on the fitted permutation
    // tester h: the products of every marker pair with the responses are
    // formed once per block of rows and columns and serve both interval pairs
    // that use them. Fills the cells j < k of F (interval_num x interval_num,
    // sized by the caller); returns the permutation maxima and the degrees of
    // freedom of the pair (N - 2, N - 1).
    scan_family scan_pairs_shared(int t, const Hend3_MT& h, pair_f_table& F);

    // Position of the pair (j, k), j < k, in test order (row by row).
    long pair_index(int j, int k) const;
    // Candidate index of interval g.
    int candidate_index(int g) const;
    // Rows (or columns) j - 2 .. j + 2 around candidate j that stay on its
    // chromosome: lo .. hi.
    void neighbourhood(int j, int& lo, int& hi) const;

    // The pair selection of every trait (one entry per trait from the first
    // step or set_pair_selection on).
    std::vector<pair_selection> pair_selections;
};

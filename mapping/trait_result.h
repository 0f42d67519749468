// The result of one trait as one value: the scan profile with its critical
// value, the QTL, the epistasis result of the epistasis analyses and the
// estimates of the final effect model. The mapping object keeps one per trait
// as its state; get_result hands out a copy, independent of the object.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "mapping/locus.h"
#include "mapping/prediction.h"
#include "numeric/types.h"
#include "selection/threshold_func.h"

// What the critical value of a scan is computed from.
struct scan_statistics {
    Vec p;         // p-value of every tested F (empty with permutations)
    Vec perm_max;  // per permutation, the largest F of the scan (empty without)
    double df1 = 0, df2 = 0;
};

// The 1D scan of a trait: one entry per scan position, intervals in map
// order, positions left to right.
struct scan_profile : scan_statistics {
    std::vector<int> interval;  // global number of the left marker
    Vec pos;                    // cM from the left marker
    Vec F;
};

// The partial 2D scan of a trait: grid rows are the scan lines of the first
// intervals of the scan pairs, columns those of the second intervals (empty
// without scan pairs).
// The p-values are those of the tested cells, pair by pair.
struct scan_grid : scan_statistics {
    std::array<std::vector<int>, 2> interval;  // of every row, of every column
    std::array<Vec, 2> pos;                    // cM from the left marker
    Mat F;                                     // per row, the F of every column (0 where nothing was tested)
};

struct epistasis_result {
    // The interval pairs the selector names for the 2D scan (empty without
    // one): [0] the first, [1] the second interval of every pair.
    std::array<std::vector<int>, 2> scan_pairs;
    scan_grid grid;
    ThresholdFunc::critical_value critical_2d;  // of the 2D scan (0 without one)
    std::vector<epistatic_pair> qtl_pairs;      // found among the single-locus QTL
    std::vector<epistatic_pair> pairs;          // the final pairs, in table order
    std::vector<epistatic_pair> all_peaks;      // every 2D peak (only with _show_all_peaks)
};

// Shares of the phenotypic variance V(P) in the final model: the
// heritabilities of every effect that is significant, 0 for the others.
struct heritabilities {
    double var_p = 0;                          // V(P)
    double residual = 0;                       // V(e) / V(P)
    std::vector<std::array<double, 4>> qtl;    // per QTL, table order (effect_order.h)
    std::array<double, 4> qtl_total{};         // their sums over the QTL
    std::vector<std::array<double, 4>> pairs;  // per pair: AmAm, AeAe, AmAe, AeAm
    std::array<double, 4> pair_total{};        // their sums over the pairs
};

// The tests of one effect group of the final model (a QTL or a pair: its
// four effects, with several environments each with its environment
// levels).
struct group_tests {
    // Whether its row is in the effect table (and a pair's in the
    // heritability block): decided by KeptRows::row_kept when the effects
    // are read; the tables follow it.
    bool kept = true;
    // The joint Wald F test of its effects and environment levels together:
    // the effects tested as fixed cells, one per effect and environment, in
    // the final model with the other terms and the variance components as
    // estimated (set with calibrated tests, and without them for a group
    // left out of its table; F = df1 = df2 = 0 and p = 1 when not tested).
    bool joint_tested = false;
    double F = 0, df1 = 0, df2 = 0, p = 1;
    double F_critical = 0;  // the F with upper tail _SL_QTL on df1 and df2
    // The model-based tests, computed whenever the effects are estimated
    // (`model_tested`); `calibrated`: with calibrated tests, when the table
    // and the effects show them in place of the procedure's. Per effect (in
    // table order) the GLS estimate, model-based standard error,
    // Satterthwaite degrees of freedom and p-value (not a number below one
    // degree of freedom), and per environment level of the effect the test
    // of its deviation from the effect (the cell in that environment minus
    // the mean of the cells): that contrast's estimate, standard error,
    // degrees of freedom and p-value. Empty lists, zeros and p-values 1
    // without them.
    bool model_tested = false;
    bool calibrated = false;
    std::array<double, 4> se{}, df{}, effect_p{1, 1, 1, 1};
    std::array<Vec, 4> level_df, level_p;
    std::array<double, 4> estimate{};
    std::array<Vec, 4> level_estimate, level_se;
    // With calibrated tests, what the procedure (Gibbs sampler or jackknife)
    // gave in their place: per effect its standard error and p-value, per
    // level its p-value (the tables and the effects show the tests above).
    std::array<double, 4> procedure_se{}, procedure_p{1, 1, 1, 1};
    std::array<Vec, 4> procedure_level_p;
};

struct trait_result {
    scan_profile profile;
    ThresholdFunc::critical_value critical;  // of the 1D scan
    std::vector<locus> all_peaks;            // every peak of the profile (only with _show_all_peaks)
    std::vector<locus> qtl;                  // in table order; their columns are their qtl_X
    std::optional<epistasis_result> epistasis;
    // Estimates and p-values of the final effect model (empty before the
    // effects are estimated).
    fitted_effects effects;
    heritabilities h2;
    // Per QTL and per pair of the final model (in table order), its tests
    // (empty before the effects are estimated).
    std::vector<group_tests> qtl_tests, pair_tests;
};

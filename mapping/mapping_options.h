// What the mapping objects and the result writers take from the run's
// settings. The defaults are those of the settings file.
#pragma once

#include <cstddef>

#include "selection/selection_options.h"

// How the effect models give the standard errors and p-values of their
// estimates: Gibbs sampling of the location parameters, or the delete-a-group
// jackknife.
enum class resampling { gibbs, jackknife };

// The resampling of a run: the procedure and, for the Gibbs sampler, its
// sample size (kept sweeps).
struct resampling_choice {
    resampling method = resampling::gibbs;
    int Gibbs_sample_size = 20000;

    static resampling_choice gibbs(int sample_size) { return {resampling::gibbs, sample_size}; }
    static resampling_choice jackknife() { return {resampling::jackknife, 0}; }
};

struct mapping_options {
    // Interval selection (handed on to the selector as selection_options):
    // significance level of the interval and interval-pair tests, and the
    // window in cM on each side of a tested interval free of cofactors.
    double SL_marker = 0.05;
    double test_window = 10;
    // Whether the epistasis variants run the two-dimensional scan and report
    // its pairs.
    bool scan_2d = true;
    // Distance in cM between two scan positions.
    double walk_speed = 1;
    // Window in cM on each side of a peak within which no other peak is kept.
    double filter_window = 10;
    // Significance level of the QTL and the epistatic pairs (the scan
    // thresholds, the Sidak levels of the pair choice) and of the rows kept
    // in the effect tables.
    double SL_QTL = 0.05;
    // Critical values of the interval selection and the scans.
    threshold_choice thresholds;
    // Standard errors and p-values of the effect models.
    resampling_choice effects;
    // Significance level of an effect in the heritabilities and the
    // prediction.
    double SL_effect = 0.05;
    // Whether every peak of the profiles is reported, not only the QTL.
    bool show_all_peaks = false;
    // Decimals of the numbers in the tables and texts.
    int max_decimal = 4;
    // Whether the prediction companion file is written.
    bool superior_genotype_prediction = true;
    // Permuted response values a scan holds at a time per tester: the 1D scan
    // and the interval selection take the permutations in blocks of that
    // many values (every F and threshold the same as with all of them at
    // once). Not a setting; tests make it small to cut a small data set.
    std::size_t permutation_values = std::size_t(1) << 22;
    // Effect tests calibrated for few environments: a QTL or pair keeps its
    // row of the effect table when its effects and environment levels are
    // significant together (one Wald F test in the final model at SL_QTL),
    // and every p-value is a model-based test on Satterthwaite degrees of
    // freedom (jackknife groups drawn from every environment and
    // replication). Off: the tests of the default.
    bool calibrated_tests = false;
};

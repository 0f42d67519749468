// What the interval selection takes from the run's settings.
#pragma once

#include <cstddef>

// How the critical values of a family of tests are found: from the maxima of
// the tests over permuted responses, or by the false discovery rate of their
// p-values.
enum class threshold_method { permutation, false_discovery_rate };

// The thresholds of a run: the method and, for permutation thresholds, the
// number of permutations.
struct threshold_choice {
    threshold_method method = threshold_method::permutation;
    int permutation_times = 1000;

    static threshold_choice permutation(int times) { return {threshold_method::permutation, times}; }
    static threshold_choice false_discovery_rate() { return {threshold_method::false_discovery_rate, 0}; }
    // The permuted responses every family of tests draws: permutation_times,
    // none for the false discovery rate.
    int permutations() const { return method == threshold_method::permutation ? permutation_times : 0; }
};

struct selection_options {
    // Significance level of the interval and interval-pair tests: the
    // critical value of both, and the Sidak level of both stepwise thinnings.
    double SL_marker = 0.05;
    // Window in cM on each side of a tested interval (or pair) in which no
    // chosen interval (or pair) is handed out as a cofactor.
    double test_window = 10;
    // Whether the interaction variants report their pair selection (the
    // two-dimensional scan runs); without it only the interval block is written.
    bool scan_2d = true;
    // Critical values of the interval and interval-pair tests.
    threshold_choice thresholds;
    // Permuted response values the interval tests hold at a time (see
    // mapping_options).
    std::size_t permutation_values = std::size_t(1) << 22;
};

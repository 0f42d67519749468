// What the interval selection takes from the run's settings.
#pragma once

#include <cstddef>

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
    // Permuted response values the interval tests hold at a time (see
    // mapping_options).
    std::size_t permutation_values = std::size_t(1) << 22;
};

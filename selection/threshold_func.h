// Critical values shared by the interval selection and the genome scans.
#pragma once

#include <vector>

#include "numeric/types.h"
#include "selection/selection_options.h"

namespace ThresholdFunc {

// Sorts the permutation maxima ascending in place and returns the critical F at
// level alpha: with P maxima and i = trunc((1 - alpha) * P), the mean of the
// i-th and (i + 1)-th smallest (x[i - 1] and x[i]). P = 1000 and alpha = 0.05
// give the mean of the 950th and 951st. i is kept within 1 .. P - 1 so that a
// very small P still gives a value from the list; a single maximum is its own
// critical value. `maxima` must not be empty.
double permutation_critical_F(Vec& maxima, double alpha);

// The critical F of an F test with df1 and df2 degrees of freedom at the
// p-value threshold p (StatFunc::FCritical). A test without degrees of
// freedom has no critical value; it gets 0, the F such a test always has, and
// no test with F 0 counts as significant.
double fdr_critical_F(double df1, double df2, double p);

// The critical value of a family of tests, with its p-value.
struct critical_value {
    double F = 0;
    double p = 0;
};

// The one rule every scan and selection uses, on the tests of one family
// (the intervals, the pairs or the scan positions of a trait): by
// permutation, the critical F from the maxima of the permuted responses
// (sorted in place), and its p-value with df1 and df2; by the false discovery
// rate, the p-value threshold of the p-values at level alpha and its F (0 for
// a test without degrees of freedom). Only the list of the method taken is
// read, so the other may be empty.
critical_value critical_value_of(threshold_method method, Vec& maxima, const Vec& p_values, double df1, double df2,
                                 double alpha);

// Per-test level that keeps the family-wise level alpha over m tests:
// 1 - (1 - alpha)^(1/m). m must be at least 1; m = 1 gives alpha.
double sidak_level(double alpha, int m);

}  // namespace ThresholdFunc

// Shared numeric types and the tolerance used for every zero and equality test.
#pragma once

#include <cmath>
#include <vector>

// A column (or a row of a square matrix): contiguous doubles.
using Vec = std::vector<double>;
// A list of Vecs. Design matrices are lists of columns (outer index = column,
// inner index = observation); square matrices use outer index = row.
using Mat = std::vector<Vec>;

// Machine epsilon of double. A value x "is zero" when |x| < zero_tolerance.
constexpr double zero_tolerance = 2.220446049250313e-16;

// Absolute comparison: |a - b| < zero_tolerance.
inline bool is_equal(double a, double b) { return std::fabs(a - b) < zero_tolerance; }

// Scratch memory of one F test (or one FValues call) of the least-squares
// testers. The const test operations of Hend3_ST and Hend3_MT write only into
// a workspace, so one fitted tester can serve several callers at once as long
// as each brings its own workspace. The buffers grow to the largest design
// seen and are then reused: a test allocates nothing once they have grown.
#pragma once

#include <vector>

#include "numeric/inverse.h"
#include "numeric/types.h"

struct Hend3_workspace {
    std::vector<const double*> cols;  // design columns of the test: base, then factor
    std::vector<const double*> rows;  // columns, then responses, as kernel rows
    Vec xt;                           // transposed new columns (observation-major)
    Vec S;                            // p x p cross product, row-major, then its inverse
    Vec dots;                         // kernel output: one row per kernel row
    Vec r;                            // X'y of the response being reduced (p)
    Vec scratch;                      // quadratic-form scratch (p)
    Vec reductions;                   // R of base plus factor, one per response
    mat_function::inverse_workspace inverse;
};

// Everything one F test reports. After a test with usable degrees of freedom
// SS1 and SSE are the mean squares of the factor and of the residual;
// otherwise they are the sums of squares (the test stopped before dividing).
struct Hend3_result {
    double F = 0.0;
    double p = 1.0;
    double SS1 = 0.0;
    double df1 = 0.0;
    double SSE = 0.0;
    double df2 = 0.0;
};

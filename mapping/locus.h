// The values a trait's result is made of: a locus (a QTL, a peak of a scan or
// one end of an epistatic pair) and an epistatic pair. Lists of them are
// edited as whole values: removing or merging an entry never leaves one part
// of it behind.
#pragma once

#include <array>

#include "numeric/types.h"

struct locus {
    int interval = 0;     // global number of the left marker of the interval
    double pos = 0;       // cM from the left marker
    double lower = 0;     // support interval, cM from the chromosome start
    double upper = 0;     // (0, 0 until it is set)
    int scan_index = -1;  // index of the locus in the scan it was found in (1D
                          // profile, or grid row / column of the 2D scan)
    Mat cols;             // columns of the locus in the trait's models; empty
                          // until they are built
};

struct epistatic_pair {
    std::array<locus, 2> loci;  // first and second locus
    Mat cols;                   // interaction columns; empty until they are built
};

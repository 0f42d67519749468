// Upper-tail probability of the F distribution and its inverse.
#pragma once

namespace StatFunc {

// P(F(df1, df2) > F) = betai(df2/2, df1/2, df2/(df2 + df1*F)); 1 at F = 0.
// Throws "Bad x in routine betai!" for a negative F.
double FProb(double df1, double df2, double F);

// The F value whose upper-tail probability is p (0 < p < 1), found by step
// halving from a step of 100 down to below 1e-8. Not-a-number when df1 or
// df2 is 0 (FProb is then not a number).
double FCritical(double df1, double df2, double p);

}  // namespace StatFunc

// The statistics of the run's record computed in log space, so that they stay
// finite where a p-value underflows to 0, and the LOD equivalent of an F test.
#pragma once

namespace RecordStats {

// ln I_x(a, b), the logarithm of the regularized incomplete beta function, for
// a, b > 0 and 0 <= x <= 1 (-infinity at x = 0), by the continued fraction of
// betai: the same number as std::log(betai(a, b, x)) where that is finite.
double log_betai(double a, double b, double x);

// -log10 of the two-sided p-value of a t statistic with df degrees of freedom,
// -log10 betai(df/2, 1/2, df/(df + t^2)); 0 for t = 0; NaN for df <= 0.
double neg_log10_t_p(double t, double df);

// -log10 of the p-value of an F statistic with df1 and df2 degrees of freedom
// (StatFunc::FProb), 0 for F <= 0; NaN for df1 <= 0 or df2 <= 0.
double neg_log10_F_p(double F, double df1, double df2);

// The LOD score equivalent to the F of a nested least-squares test with df1
// and df2 degrees of freedom on n observations:
//   LOD = (n / 2) log10(1 + F df1 / df2),
// since 1 + F df1 / df2 is the ratio of the residual sums of squares of the
// two models. 0 for F <= 0; NaN for df2 <= 0.
double lod_of_F(double F, double df1, double df2, int n);
// The F whose LOD is `lod` (the inverse of lod_of_F).
double F_of_lod(double lod, double df1, double df2, int n);

}  // namespace RecordStats

// Regularized incomplete beta function and its helpers. F and t probabilities
// of the whole system are computed through betai.
#pragma once

// I_x(a, b) for a, b > 0 and 0 <= x <= 1; betai(a, b, 0) = 0, betai(a, b, 1) = 1.
// Throws "Bad x in routine betai!" when x < 0 or x > 1.
// The two-sided t probability with df degrees of freedom is
// betai(df/2, 0.5, df/(df + t*t)).
double betai(double a, double b, double x);

// ln Gamma(x) for x > 0 (Lanczos approximation, six terms).
double log_gamma(double x);

// Continued fraction of I_x(a, b) by the modified Lentz method: at most 300
// iterations, relative accuracy 1e-8; returns the current value when the
// iterations run out.
double beta_cont_frac(double a, double b, double x);

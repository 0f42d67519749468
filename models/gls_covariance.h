// Model-based tests of the fixed effects of a mixed model at given variance
// components theta: the GLS estimates b = C X'V^-1 y with their covariance
// C = (X'V^-1 X)^-, t tests of single contrasts and Wald F tests of groups
// of contrasts, on degrees of freedom from the uncertainty of theta
// (Satterthwaite).
//
// For a contrast l, phi(theta) = l'C l is the variance of l'b. Its gradient
// is g_i = -l'C (X'V^-1 V_i V^-1 X) C l (V_i = U_i U_i', V_e = I), the
// components have the asymptotic covariance 2 S^-1 with S[i][j] =
// tr(Q V_i Q V_j) (the restricted-likelihood information, halved), and the
// degrees of freedom are 2 phi^2 / (g' 2 S^-1 g). In a balanced design whose
// components equal the analysis-of-variance estimates these are the
// textbook degrees of freedom of the matching mean square.
//
// A group of contrasts (the rows of L) is tested by F = (Lb)'(LCL')^-(Lb) / r
// (r the rank of LCL'), with the denominator degrees of freedom of its
// eigen-contrasts put together as E = sum nu_m / (nu_m - 2) over those with
// nu_m > 2, df2 = 2E / (E - r) when E > r, else the smallest nu_m.
//
// The degrees of freedom never exceed the residual degrees of freedom of the
// fixed part, n - rank(X) (a component known without error adds none).
#pragma once

#include <vector>

#include "numeric/types.h"

struct gls_covariance {
    // The result of a t test of one contrast.
    struct t_test {
        double estimate = 0, se = 0, df = 0;
        double p = 1;  // not a number below one degree of freedom
    };
    // The result of a Wald F test of a group of contrasts.
    struct f_test {
        double F = 0, df1 = 0, df2 = 0;
        double p = 1;  // not a number below one denominator degree of freedom
    };

    int p = 0;           // fixed columns
    double df_max = 0;   // n - rank(X)
    Vec b;               // GLS estimates at theta (p values)
    Vec C;               // (X'V^-1 X)^-, p x p row-major
    std::vector<Vec> D;  // per component (residual last): X'V^-1 V_i V^-1 X, p x p
    // 2 S^-1 over the components estimated inside the parameter space,
    // (k + 1) x (k + 1) row-major; a component that came out negative or zero
    // (held at the small replacement value) is taken as known, with zero
    // rows and columns here, as is usual at the boundary.
    Vec theta_cov;

    // l'C l.
    double variance(const Vec& l) const;
    // Satterthwaite degrees of freedom of l'b (at most df_max; df_max when
    // the components carry no uncertainty into phi).
    double df(const Vec& l) const;
    // l'b over its standard error on df(l) degrees of freedom, two-sided.
    t_test test(const Vec& l) const;
    // The same for fixed effect j alone.
    t_test test(int j) const;
    // Wald F test of the rows of L together.
    f_test test(const std::vector<Vec>& L) const;
};

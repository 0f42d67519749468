/*
 * Selects the embryo formulas: the coefficient overrides hand their arguments on to the protected
 * table builders of data, with embryo_a where the base class passes endosperm_a. Dominance has one
 * formula for both tissues, so those overrides give the same numbers as the base versions.
 */
#include "input/data_embryo.h"

bool data_embryo::endosperm_offspring() const { return false; }

void data_embryo::marker_coeff_a(int t, std::vector<Mat>& out) const { marker_coeff(t, coeff_kind::embryo_a, out); }

void data_embryo::marker_coeff_d(int t, std::vector<Mat>& out) const { marker_coeff(t, coeff_kind::dominance, out); }

void data_embryo::qtl_coeff_a(Mat& out, int t, int chr, int pos, double r_left, double r_right) const {
    qtl_coeff(out, t, chr, pos, r_left, r_right, coeff_kind::embryo_a);
}

void data_embryo::qtl_coeff_d(Mat& out, int t, int chr, int pos, double r_left, double r_right) const {
    qtl_coeff(out, t, chr, pos, r_left, r_right, coeff_kind::dominance);
}

void data_embryo::marker_columns_a(int t, const double* line_probs, double* maternal, double* offspring) const {
    marker_columns(t, coeff_kind::embryo_a, line_probs, maternal, offspring);
}

void data_embryo::marker_columns_d(int t, const double* line_probs, double* maternal, double* offspring) const {
    marker_columns(t, coeff_kind::dominance, line_probs, maternal, offspring);
}

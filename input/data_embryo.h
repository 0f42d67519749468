// The population object with maternal and diploid-embryo coefficients.
#pragma once

#include "input/data.h"

class data_embryo : public data {
public:
    data_embryo() = default;
    // Takes over a filled population object.
    explicit data_embryo(data&& filled) : data(std::move(filled)) {}
    ~data_embryo() override = default;

    // The offspring is the diploid embryo.
    bool endosperm_offspring() const override;
    // As in data, with the offspring additive coefficient of the embryo,
    // a_m * a_f - (1 - a_m) * (1 - a_f) (1, 0, -1 for P1, F1, P2 embryos).
    void marker_coeff_a(int t, std::vector<Mat>& out) const override;
    void marker_coeff_d(int t, std::vector<Mat>& out) const override;
    void qtl_coeff_a(Mat& out, int t, int chr, int pos, double r_left, double r_right) const override;
    void qtl_coeff_d(Mat& out, int t, int chr, int pos, double r_left, double r_right) const override;
    void marker_columns_a(int t, const double* line_probs, double* maternal, double* offspring) const override;
    void marker_columns_d(int t, const double* line_probs, double* maternal, double* offspring) const override;
};

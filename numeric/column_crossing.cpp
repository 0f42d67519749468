// The identity and the crossing of design columns with level columns.
#include "numeric/column_crossing.h"

#include <vector>

#include "numeric/mat_func.h"

void column_crossing::check(std::size_t count, std::size_t n) const
{
    if (levels_->empty() || count == 0) throw "Empty matrix! MatFunc::interact_coeff";
    if ((*levels_)[0].size() != n) throw "The two matrices mismatch! MatFunc::coeff_interaction";
}

void column_crossing::apply(const Vec* const* columns, std::size_t count, Mat& out) const
{
    if (is_identity()) {
        out.resize(count);
        for (std::size_t i = 0; i < count; ++i) out[i] = *columns[i];
        return;
    }
    check(count, count > 0 ? columns[0]->size() : 0);
    const Mat& levels = *levels_;
    const std::size_t L = levels.size();
    out.resize(count * L);
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t e = 0; e < L; ++e) MatFunc::comp_product(*columns[i], levels[e], out[i * L + e]);
}

void column_crossing::apply(const Mat& columns, Mat& out) const
{
    std::vector<const Vec*> list(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) list[i] = &columns[i];
    apply(list.data(), list.size(), out);
}

void column_crossing::apply_products(const product* factors, std::size_t count, Mat& out) const
{
    if (is_identity()) {
        out.resize(count);
        for (std::size_t i = 0; i < count; ++i) MatFunc::comp_product(*factors[i][0], *factors[i][1], out[i]);
        return;
    }
    check(count, count > 0 ? factors[0][0]->size() : 0);
    const Mat& levels = *levels_;
    const std::size_t L = levels.size();
    out.resize(count * L);
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t e = 0; e < L; ++e) {
            Vec& column = out[i * L + e];
            MatFunc::comp_product(*factors[i][0], *factors[i][1], column);
            const Vec& level = levels[e];
            for (std::size_t n = 0; n < column.size(); ++n) column[n] *= level[n];
        }
}

void column_crossing::apply_products(const product* factors, std::size_t count, double* const* out) const
{
    const std::size_t L = width();
    for (std::size_t i = 0; i < count; ++i) {
        const Vec& f0 = *factors[i][0];
        const Vec& f1 = *factors[i][1];
        if (is_identity()) {
            double* o = out[i];
            for (std::size_t n = 0; n < f0.size(); ++n) o[n] = f0[n] * f1[n];
            continue;
        }
        for (std::size_t e = 0; e < L; ++e) {
            const Vec& level = (*levels_)[e];
            double* o = out[i * L + e];
            for (std::size_t n = 0; n < f0.size(); ++n) o[n] = f0[n] * f1[n] * level[n];
        }
    }
}

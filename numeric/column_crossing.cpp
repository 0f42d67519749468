// The identity and the crossing of design columns with level columns.
#include "numeric/column_crossing.h"

#include "numeric/mat_func.h"

// The emptiness test must come first, because the second line reads element 0 of the levels. Only
// that first level column is measured; callers keep all level columns, and all source columns,
// equally long.
void column_crossing::check(std::size_t count, std::size_t n) const {
    if (levels_->empty() || count == 0) throw "Empty matrix! MatFunc::interact_coeff";
    if ((*levels_)[0].size() != n) throw "The two matrices mismatch! MatFunc::coeff_interaction";
}

namespace {

// Column i of a list of `count` columns, `column(i)`, crossed with the
// levels (or copied without them) into out.
template <class Column>
void cross(const Mat* levels, std::size_t count, const Column& column, Mat& out) {
    // A null pointer means the identity; an empty level list is a different case, which check
    // rejects beforehand.
    if (!levels) {
        out.resize(count);
        for (std::size_t i = 0; i < count; ++i) out[i] = column(i);
        return;
    }
    const std::size_t L = levels->size();
    // `out` must not be the source list: with two levels, out[0] is overwritten before column(0)
    // is read again for out[1].
    out.resize(count * L);
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t e = 0; e < L; ++e) MatFunc::comp_product(column(i), (*levels)[e], out[i * L + e]);
}

}  // namespace

void column_crossing::apply(const Vec* const* columns, std::size_t count, Mat& out) const {
    // For zero columns the length passed is a dummy, which avoids reading columns[0]; check throws
    // on the count before comparing lengths.
    if (!is_identity()) check(count, count > 0 ? columns[0]->size() : 0);
    cross(
        levels_, count, [columns](std::size_t i) -> const Vec& { return *columns[i]; }, out);
}

void column_crossing::apply(const Mat& columns, Mat& out) const {
    if (!is_identity()) check(columns.size(), columns.empty() ? 0 : columns[0].size());
    cross(
        levels_, columns.size(), [&columns](std::size_t i) -> const Vec& { return columns[i]; }, out);
}

void column_crossing::apply_in_place(Mat& out, std::size_t count) const {
    if (is_identity()) {
        out.resize(count);
        return;
    }
    check(count, count > 0 && count <= out.size() ? out[0].size() : 0);
    const Mat& levels = *levels_;
    const std::size_t L = levels.size();
    out.resize(count * L);
    // From the last group down, so that no source column is overwritten
    // before it is crossed: source i moves to the last column of its group
    // (i * L + L - 1 >= i), the group's other columns are made from it, and
    // then it takes its own level.
    for (std::size_t i = count; i-- > 0;) {
        Vec& source = out[i * L + L - 1];
        if (i * L + L - 1 != i) source.swap(out[i]);
        for (std::size_t e = 0; e + 1 < L; ++e) MatFunc::comp_product(source, levels[e], out[i * L + e]);
        MatFunc::comp_product(source, levels[L - 1], source);
    }
}

void column_crossing::apply_products(const product* factors, std::size_t count, Mat& out) const {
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
            // The product is built in the output column and then scaled in place, so no temporary
            // is needed and the rounding order matches the pointer overload.
            Vec& column = out[i * L + e];
            MatFunc::comp_product(*factors[i][0], *factors[i][1], column);
            const Vec& level = levels[e];
            for (std::size_t n = 0; n < column.size(); ++n) column[n] *= level[n];
        }
}

// Lengths come from each f0, so f1, the level columns and the targets need at least that many
// entries. With 3 levels, product 1 at level 2 goes to out[5].
void column_crossing::apply_products(const product* factors, std::size_t count, double* const* out) const {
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

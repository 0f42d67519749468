// How the design columns of an interval, a locus or a locus pair enter a test
// or a model: as they are (the identity), or each crossed with a list of
// level columns (the environment indicators of a trait), so that one column
// stands for its effect within every level.
//
// Crossing a column group G with levels L: for each column of G in order, its
// element-wise products with each column of L in order, |G| x |L| columns
// (column i * |L| + e is G[i] times L[e]). The identity gives G itself.
//
// A crossing refers to its level columns (it does not copy them): they must
// outlive it. It is a small value, made where it is used.
#pragma once

#include <array>
#include <cstddef>

#include "numeric/types.h"

class column_crossing {
public:
    // The identity.
    column_crossing() = default;
    // Crossed with the columns of `levels`.
    explicit column_crossing(const Mat& levels) : levels_(&levels) {}

    bool is_identity() const { return levels_ == nullptr; }
    // Columns per source column: 1 for the identity, else the number of
    // level columns.
    std::size_t width() const { return levels_ ? levels_->size() : 1; }

    // Replaces `out` with the crossing of the `count` columns columns[0..count),
    // keeping the storage of `out`'s columns. Crossed: throws "Empty matrix!
    // MatFunc::interact_coeff" without level columns or without columns, and "The two matrices
    // mismatch! MatFunc::coeff_interaction" when the level columns and the
    // columns differ in length.
    void apply(const Vec* const* columns, std::size_t count, Mat& out) const;
    // The same for the columns of a list.
    void apply(const Mat& columns, Mat& out) const;

    // The crossing of the columns out[0..count) made in place: `out` becomes
    // the |count| x width() crossed columns (the identity leaves the first
    // `count` columns and drops the rest). Keeps the storage of `out`'s
    // columns, so a caller that crosses columns of one length again and again
    // allocates nothing after the first time. Failures as apply.
    void apply_in_place(Mat& out, std::size_t count) const;

    // A column given as the element-wise product of two factors:
    // factors[0] x factors[1], in this order.
    using product = std::array<const Vec*, 2>;
    // Replaces `out` with the crossing of the `count` product columns (each
    // entry (f0 x f1) x level, in this order). Failures as apply.
    void apply_products(const product* factors, std::size_t count, Mat& out) const;
    // The same into caller storage: out[i * width() + e] points to room for
    // the columns' length. Checks nothing; without level columns it writes
    // nothing.
    void apply_products(const product* factors, std::size_t count, double* const* out) const;

private:
    // Crossed: the checks of apply for `count` columns of length n.
    void check(std::size_t count, std::size_t n) const;

    const Mat* levels_ = nullptr;
};

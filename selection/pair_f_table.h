// The F values of every interval pair of a trait: an N x N matrix of which
// only the cells above the diagonal (row j, column k, j < k) hold values, the
// others being 0. Only those cells are stored, row after row (the cells of
// row j, columns j + 1 .. N - 1, one after another), so the table takes half
// the room of the matrix.
#pragma once

#include <cstddef>
#include <stdexcept>

#include "numeric/types.h"

class pair_f_table {
public:
    pair_f_table() = default;
    // N x N, every cell 0.
    explicit pair_f_table(int N) { assign(N); }
    void assign(int N) {
        N_ = N > 0 ? N : 0;
        cells_.assign(N_ > 1 ? static_cast<std::size_t>(N_) * (N_ - 1) / 2 : 0, 0.0);
    }

    // N, the rows (and columns) of the matrix.
    int size() const { return N_; }
    bool empty() const { return N_ == 0; }
    // Cell (j, k) of the matrix, 0 <= j, k < N: its value above the
    // diagonal, 0 on and below it.
    double operator()(int j, int k) const { return j < k ? cells_[index(j, k)] : 0.0; }
    // The stored cell (j, k), j < k < N; throws std::out_of_range below or on
    // the diagonal or outside the matrix.
    double& at(int j, int k) {
        if (j < 0 || j >= k || k >= N_) throw std::out_of_range("pair_f_table::at");
        return cells_[index(j, k)];
    }
    // The cells (j, j + 1) .. (j, N - 1) of row j < N - 1, contiguous.
    double* row(int j) { return cells_.data() + index(j, j + 1); }
    const double* row(int j) const { return cells_.data() + index(j, j + 1); }

    bool operator==(const pair_f_table& o) const { return N_ == o.N_ && cells_ == o.cells_; }
    bool operator!=(const pair_f_table& o) const { return !(*this == o); }

    // Where cell (j, k), j < k < N, of an N x N matrix stands when the cells
    // above the diagonal are laid out row after row: rows 0 .. j - 1 hold
    // (N - 1) + (N - 2) + ... + (N - j) cells. Every list of the interval
    // pairs in test order uses it.
    static std::size_t index_of(int N, int j, int k) {
        const std::size_t J = static_cast<std::size_t>(j), n = static_cast<std::size_t>(N);
        return J * (2 * n - J - 1) / 2 + static_cast<std::size_t>(k - j - 1);
    }

private:
    std::size_t index(int j, int k) const { return index_of(N_, j, k); }

    int N_ = 0;
    Vec cells_;
};

/*
 * Draws random orders of n positions and stores them as source indices, so that one set of
 * shuffles can be applied to many vectors by lookup. The set is drawn whole or block by block. In
 * blocks, a single table is refilled on each call, so a block must be used up before the next is
 * requested.
 */
#include "models/permutation_table.h"

#include <cstddef>

#include "numeric/shuffle.h"

permutation_table::permutation_table(int n, int times) : _n(n), _times(times > 0 ? times : 0), _count(_times) {
    // Shuffling the positions 0 .. n-1 themselves records where every entry goes.
    Vec positions(static_cast<std::size_t>(n > 0 ? n : 0));
    for (std::size_t j = 0; j < positions.size(); ++j) positions[j] = static_cast<double>(j);
    Vec copies;
    MatFunc::ShuffleVec(positions, times, copies);
    _source.resize(copies.size());
    for (std::size_t i = 0; i < copies.size(); ++i) _source[i] = static_cast<int>(copies[i]);
}

// dest needs room for _count times _n values and must not overlap v. A stored order 2, 0, 1 turns
// (5, 6, 7) into (7, 5, 6).
void permutation_table::apply(const double* v, double* dest) const {
    const std::size_t total = static_cast<std::size_t>(_count) * static_cast<std::size_t>(_n);
    for (std::size_t i = 0; i < total; ++i) dest[i] = v[_source[i]];
}

permutation_blocks::permutation_blocks(int n, int times, int block)
    : _block(block < 1 ? 1 : block), _times(times > 0 ? times : 0), _stream(StatFunc::fixed_seed) {
    // The whole family's message for a vector that cannot be shuffled.
    Vec probe(static_cast<std::size_t>(n > 0 ? n : 0));
    if (probe.size() < 2) MatFunc::ShuffleVec(probe, 1, probe);
    _positions.resize(probe.size());
    _table._n = n;
    _table._times = _times;
    _table._first = 0;
    _table._count = 0;
}

// Ten copies in blocks of 4 come as 4, 4 and 2, then nullptr on every further call.
const permutation_table* permutation_blocks::next() {
    const int first = _table._first + _table._count;
    if (first >= _times) return nullptr;
    const int count = _times - first < _block ? _times - first : _block;
    const std::size_t n = _positions.size();
    _table._first = first;
    _table._count = count;
    _table._source.resize(static_cast<std::size_t>(count) * n);
    // Every copy starts from the positions in order, as every copy of
    // MatFunc::ShuffleVec starts from the vector itself.
    for (int c = 0; c < count; ++c) {
        for (std::size_t j = 0; j < n; ++j) _positions[j] = static_cast<double>(j);
        // The stream runs on across copies and blocks, so the block size does not change the
        // orders drawn.
        MatFunc::shuffle_in_place(_positions.data(), n, _stream);
        int* dest = _table._source.data() + static_cast<std::size_t>(c) * n;
        for (std::size_t j = 0; j < n; ++j) dest[j] = static_cast<int>(_positions[j]);
    }
    return &_table;
}

// With n = 100, a budget of 5000 values gives 50 copies; 1000 would give 10, so the minimum of 16
// applies and exceeds the budget. times caps both.
int permutation_block_size(int n, int times, std::size_t values) {
    if (times <= 0) return 0;
    const std::size_t rows = n > 0 ? values / static_cast<std::size_t>(n) : values;
    if (rows >= static_cast<std::size_t>(times)) return times;
    const int smallest = 16;
    if (rows < static_cast<std::size_t>(smallest)) return smallest < times ? smallest : times;
    return static_cast<int>(rows);
}

/*
 * Runs the shuffler once on the numbers 0 to n-1 and keeps the result as a lookup table, from
 * which apply lays out each shuffled copy of a vector by indexing alone.
 */
#include "models/permutation_table.h"

#include <cstddef>

#include "numeric/shuffle.h"
#include "numeric/types.h"

permutation_table::permutation_table(int n, int times) : _n(n), _times(times > 0 ? times : 0) {
    // Shuffling the positions 0 .. n-1 themselves records where every entry goes.
    Vec positions(static_cast<std::size_t>(n > 0 ? n : 0));
    for (std::size_t j = 0; j < positions.size(); ++j) positions[j] = static_cast<double>(j);
    Vec copies;
    MatFunc::ShuffleVec(positions, times, copies);
    _source.resize(copies.size());
    // An int position is exact in a double, so converting back loses nothing.
    for (std::size_t i = 0; i < copies.size(); ++i) _source[i] = static_cast<int>(copies[i]);
}

void permutation_table::apply(const double* v, double* dest) const {
    const std::size_t total = _source.size();
    for (std::size_t i = 0; i < total; ++i) dest[i] = v[_source[i]];
}

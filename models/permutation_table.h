// The positions of the shuffled copies that permutation testers draw. Every
// Hend3_Permu shuffles with a stream restarted from the fixed seed, so the
// permutation applied to copy t depends only on the vector length n and on t,
// not on the values. A table built once for n and T copies lets every tester
// of that length (every interval of a trait) place its residual by lookup
// instead of drawing n*T deviates again; the copies are identical to the
// drawn ones.
//
// A table may also hold a block of the copies only: copies first() ..
// first() + count() - 1 of times() in all. permutation_blocks makes the
// blocks one after the other from one stream, so that a scan holds a few
// copies per observation at a time instead of all of them.
#pragma once

#include <cstddef>
#include <vector>

#include "numeric/random_stream.h"
#include "numeric/types.h"

class permutation_table {
public:
    // Positions of all `times` shuffled copies of a vector of n entries
    // (n >= 2; MatFunc::ShuffleVec's message otherwise).
    permutation_table(int n, int times);

    int n() const { return _n; }
    // Copies of the whole family (the permutation count of the test).
    int times() const { return _times; }
    // The copies this table holds: first() .. first() + count() - 1.
    int first() const { return _first; }
    int count() const { return _count; }
    // Copy first() + t (t < count()) holds at position j the entry
    // source(t)[j] of the input.
    const int* source(int t) const { return _source.data() + static_cast<std::size_t>(t) * _n; }

    // dest[t*n + j] = v[source(t)[j]] for t < count(): the same values as
    // copies first() .. of MatFunc::ShuffleVec(v, times, dest).
    void apply(const double* v, double* dest) const;

private:
    friend class permutation_blocks;
    permutation_table() = default;

    int _n = 0;
    int _times = 0;
    int _first = 0;
    int _count = 0;
    std::vector<int> _source;  // count x n, copy-major
};

// The copies of a family of `times` permutations of n entries in blocks of
// `block` copies (the last one may be shorter), made in copy order from one
// stream: block b holds the same positions as copies b*block .. of the
// whole table.
class permutation_blocks {
public:
    // n >= 2 (MatFunc::ShuffleVec's message otherwise), block >= 1.
    permutation_blocks(int n, int times, int block);

    int block_size() const { return _block; }
    int block_count() const { return _times <= 0 ? 0 : (_times + _block - 1) / _block; }
    // Makes the next block and returns it (the same object every time, with
    // new contents); null after the last block.
    const permutation_table* next();

private:
    int _block;
    int _times;
    StatFunc::random_stream _stream;
    Vec _positions;
    permutation_table _table;
};

// The copies per block that keep a block of permuted responses of n
// observations within `values` numbers (at least 16 copies, at most
// `times`): all copies in one block when they fit.
int permutation_block_size(int n, int times, std::size_t values);

// The positions of the shuffled copies that permutation testers draw. Every
// Hend3_Permu shuffles with a stream restarted from the fixed seed, so the
// permutation applied to copy t depends only on the vector length n and on t,
// not on the values. A table built once for n and T copies lets every tester
// of that length (every interval of a trait) place its residual by lookup
// instead of drawing n*T deviates again; the copies are identical to the
// drawn ones.
#pragma once

#include <cstddef>
#include <vector>

class permutation_table {
public:
    // Positions of `times` shuffled copies of a vector of n entries (n >= 2;
    // MatFunc::ShuffleVec's message otherwise).
    permutation_table(int n, int times);

    int n() const { return _n; }
    int times() const { return _times; }
    // Copy t (0-based) holds at position j the entry source(t)[j] of the input.
    const int* source(int t) const { return _source.data() + static_cast<std::size_t>(t) * _n; }

    // dest[t*n + j] = v[source(t)[j]] for every copy t: the same values as
    // MatFunc::ShuffleVec(v, times, dest).
    void apply(const double* v, double* dest) const;

private:
    int _n;
    int _times;
    std::vector<int> _source;  // times x n, copy-major
};

#include "numeric/random_stream.h"

#include <cmath>

namespace StatFunc {

random_stream::random_stream(int seed) : _seed(seed), _table{}, _last(0), _has_cached(false), _cached(0.0) {}

// The seed becomes 1 when -seed < 1, else -seed, and is advanced 40 times;
// the last 32 values fill the table from entry 31 down to entry 0. The two
// negative seeds whose magnitude is not below the modulus would overflow or
// lock the generator at 0; they start from 1.
void random_stream::fill_table(int& seed) {
    const long long magnitude = -static_cast<long long>(seed);
    seed = (magnitude < 1 || magnitude >= modulus) ? 1 : static_cast<int>(magnitude);
    for (int step = table_size + 7; step >= 0; --step) {
        advance(seed);
        if (step < table_size) _table[step] = seed;
    }
    _last = _table[0];
}

double random_stream::normal() { return normal(_seed); }

double random_stream::normal(int& seed) {
    if (seed < 0) _has_cached = false;
    if (_has_cached) {
        _has_cached = false;
        return _cached;
    }
    // Polar method: a point uniform in the unit disc gives two deviates.
    double x = 0.0, y = 0.0, r = 0.0;
    do {
        x = 2.0 * uniform(seed) - 1.0;
        y = 2.0 * uniform(seed) - 1.0;
        r = x * x + y * y;
    } while (r >= 1.0 || r == 0.0);
    const double f = std::sqrt(-2.0 * std::log(r) / r);
    _cached = x * f;
    _has_cached = true;
    return y * f;
}

}  // namespace StatFunc

#include "numeric/random_stream.h"

#include <cmath>

namespace StatFunc {

namespace {

constexpr int multiplier = 16807;
constexpr int modulus = 2147483647;
constexpr int schrage_q = 127773;  // modulus / multiplier
constexpr int schrage_r = 2836;    // modulus % multiplier
constexpr int table_divisor = 1 + (modulus - 1) / 32;
constexpr double scale = 4.656612875245797e-10;        // 1 / modulus
constexpr double largest = 0.9999999999999997;         // 1 - 3 * 2^-53

// s = multiplier * s mod modulus, without overflow (Schrage's method).
inline void advance(int& s) {
    const int k = s / schrage_q;
    s = multiplier * (s - k * schrage_q) - schrage_r * k;
    if (s < 0) s += modulus;
}

// The positive starting value of a seed <= 0 (or of any seed on the first
// call): 1 when -seed < 1, else -seed. The two seeds whose magnitude is not
// below the modulus would lock the generator at 0 (or overflow); they map to 1.
inline int start_value(int seed) {
    if (seed >= 0) return 1;
    const long long magnitude = -static_cast<long long>(seed);
    if (magnitude >= modulus) return 1;
    return static_cast<int>(magnitude);
}

}  // namespace

random_stream::random_stream(int seed)
    : _seed(seed), _table{}, _last(0), _has_cached(false), _cached(0.0) {}

double random_stream::uniform() { return uniform(_seed); }

double random_stream::normal() { return normal(_seed); }

double random_stream::uniform(int& seed) {
    if (seed <= 0 || _last == 0) {
        seed = start_value(seed);
        for (int step = table_size + 7; step >= 0; --step) {
            advance(seed);
            if (step < table_size) _table[step] = seed;
        }
        _last = _table[0];
    }
    advance(seed);
    const int j = _last / table_divisor;
    _last = _table[j];
    _table[j] = seed;
    const double u = scale * _last;
    return u > largest ? largest : u;
}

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

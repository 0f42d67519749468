// Uniform and normal random deviates: the Park-Miller minimal standard
// generator (multiplier 16807, modulus 2^31 - 1, Schrage decomposition) with a
// Bays-Durham shuffle table of 32 entries, and the polar Box-Muller method for
// normal deviates. All state lives in the object; every consumer of the
// analysis starts its own stream from fixed_seed.
#pragma once

namespace StatFunc {

// The seed every consumer of the analysis starts from.
inline constexpr int fixed_seed = -5251949;

class random_stream {
public:
    // A fresh stream: empty shuffle table, no cached normal deviate, own seed
    // `seed` (the analysis passes fixed_seed). The first deviate fills the
    // table from the seed: from -seed when the seed is negative, else from 1.
    explicit random_stream(int seed = fixed_seed);

    // Next uniform deviate in (0, 1), advancing the stream's own seed.
    double uniform();
    // Next standard normal deviate from the stream's own seed.
    double normal();

    // The same deviates driven by a caller-owned seed, on this object's table
    // and cache: a seed <= 0 (or a first call) re-initializes the table from
    // it; a negative seed discards the cached normal deviate.
    double uniform(int& seed);
    double normal(int& seed);

    // The stream's own seed as it stands.
    int seed() const { return _seed; }

private:
    static constexpr int table_size = 32;
    static constexpr int multiplier = 16807;
    static constexpr int modulus = 2147483647;
    static constexpr int schrage_q = 127773;  // modulus / multiplier
    static constexpr int schrage_r = 2836;    // modulus % multiplier
    static constexpr int table_divisor = 1 + (modulus - 1) / table_size;

    // s = multiplier * s mod modulus, without overflow (Schrage's method).
    static void advance(int& s) {
        const int k = s / schrage_q;
        s = multiplier * (s - k * schrage_q) - schrage_r * k;
        if (s < 0) s += modulus;
    }
    // Fills the shuffle table from a seed <= 0 (or any seed on a first call).
    void fill_table(int& seed);

    int _seed;
    int _table[table_size];
    int _last;         // last table output; 0 until the table is filled
    bool _has_cached;  // the second deviate of the last polar pair is held
    double _cached;
};

inline double random_stream::uniform(int& seed) {
    if (seed <= 0 || _last == 0) fill_table(seed);
    advance(seed);
    const int j = _last / table_divisor;
    _last = _table[j];
    _table[j] = seed;
    const double u = 4.656612875245797e-10 * _last;          // 1 / modulus
    return u > 0.9999999999999997 ? 0.9999999999999997 : u;  // at most 1 - 3 * 2^-53
}

inline double random_stream::uniform() {
    int s = _seed;  // a local copy keeps the seed out of the table's memory
    const double u = uniform(s);
    _seed = s;
    return u;
}

}  // namespace StatFunc

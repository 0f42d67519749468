// Random streams of the simulator: one splitmix64 generator per purpose.
// Stream k starts from the state seed XOR (k * 0xD1B54A32D192ED03); each draw
// adds 0x9E3779B97F4A7C15 to the state and returns the splitmix64 finaliser
// of it. Uniforms are the top 53 bits divided by 2^53; normals come from the
// Marsaglia polar method.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace hv_sim {

class Rng {
public:
    Rng(std::uint64_t seed, std::uint64_t stream) : state_(seed ^ (stream * 0xD1B54A32D192ED03ULL)) {}

    std::uint64_t next() {
        state_ += 0x9E3779B97F4A7C15ULL;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform on [0, 1).
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    // Uniform integer in 0 .. n - 1 (n >= 1).
    std::size_t below(std::size_t n) {
        std::size_t k = static_cast<std::size_t>(uniform() * static_cast<double>(n));
        return k < n ? k : n - 1;
    }
    bool chance(double p) { return uniform() < p; }
    // Standard normal (Marsaglia polar method, second value kept).
    double normal() {
        if (has_spare_) {
            has_spare_ = false;
            return spare_;
        }
        double u, v, s;
        do {
            u = 2.0 * uniform() - 1.0;
            v = 2.0 * uniform() - 1.0;
            s = u * u + v * v;
        } while (s >= 1.0 || s == 0.0);
        double f = std::sqrt(-2.0 * std::log(s) / s);
        spare_ = v * f;
        has_spare_ = true;
        return u * f;
    }

private:
    std::uint64_t state_;
    double spare_ = 0;
    bool has_spare_ = false;
};

enum Stream : std::uint64_t { s_lines = 1, s_crosses, s_seeds, s_noise, s_miss_geno, s_miss_trait };

// ---------------------------------------------------------------- options

}  // namespace hv_sim

#include "numeric/shuffle.h"

#include <cstddef>
#include <utility>

#include "numeric/random_stream.h"

namespace MatFunc {

namespace {

void check_size(const Vec& v) {
    if (v.size() < 2) throw "The size of vector to be shuffled should not be less than 2! MatFunc::ShuffleVec";
}

}  // namespace

// Each position j in order is swapped with a position drawn from the whole
// range (not the Fisher-Yates rule).
void shuffle_in_place(double* x, std::size_t n, StatFunc::random_stream& stream) {
    const double dn = static_cast<double>(n);
    for (std::size_t j = 0; j < n; ++j) {
        std::size_t p = static_cast<std::size_t>(stream.uniform() * dn);
        if (p >= n) p = n - 1;  // u < 1 keeps p below n; guard against rounding
        std::swap(x[j], x[p]);
    }
}

void ShuffleVec(const Vec& v, int times, Mat& out) {
    check_size(v);
    if (times <= 0) {
        out.clear();
        return;
    }
    StatFunc::random_stream stream(StatFunc::fixed_seed);
    // Every former entry is overwritten; the storage of existing copies is reused.
    out.resize(static_cast<std::size_t>(times));
    for (auto& copy : out) {
        copy.assign(v.begin(), v.end());
        shuffle_in_place(copy.data(), copy.size(), stream);
    }
}

void ShuffleVec(const Vec& v, int times, Vec& out) {
    check_size(v);
    out.clear();
    if (times <= 0) return;
    out.resize(static_cast<std::size_t>(times) * v.size());
    ShuffleVec(v, times, out.data());
}

void ShuffleVec(const Vec& v, int times, double* dest) {
    check_size(v);
    if (times <= 0) return;
    StatFunc::random_stream stream(StatFunc::fixed_seed);
    const std::size_t n = v.size();
    for (int i = 0; i < times; ++i) {
        double* copy = dest + static_cast<std::size_t>(i) * n;
        for (std::size_t j = 0; j < n; ++j) copy[j] = v[j];
        shuffle_in_place(copy, n, stream);
    }
}

}  // namespace MatFunc

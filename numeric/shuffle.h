// Shuffled copies of a vector for permutation tests. Every call starts its
// own random stream from StatFunc::fixed_seed, so equal arguments always give
// equal copies.
#pragma once

#include <cstddef>

#include "numeric/types.h"

namespace StatFunc {
class random_stream;
}

namespace MatFunc {

// Shuffles x[0..n-1] in place with the next n deviates of `stream`, the way
// every copy below is shuffled: each position j in order is swapped with
// position floor(u*n). A caller that keeps the stream between calls draws
// the copies of ShuffleVec one after the other.
void shuffle_in_place(double* x, std::size_t n, StatFunc::random_stream& stream);

// out is cleared and receives `times` shuffled copies of v (out[i] is copy i,
// n = v.size() entries). Each copy starts from v itself; position j = 0..n-1
// is swapped with position floor(u*n), u the next uniform deviate of the
// stream. times <= 0 leaves out empty. Throws "The size of vector to be
// shuffled should not be less than 2! MatFunc::ShuffleVec" when n < 2.
void ShuffleVec(const Vec& v, int times, Mat& out);

// Same copies as above, written contiguously, copy-major: out is resized to
// times*n and out[i*n + j] equals entry j of copy i of the Mat form.
void ShuffleVec(const Vec& v, int times, Vec& out);

// Same copies again, written to caller memory: dest must hold times*n
// doubles; copy i occupies dest[i*n .. i*n + n - 1]. Lets a caller place the
// copies after other columns of one contiguous block.
void ShuffleVec(const Vec& v, int times, double* dest);

}  // namespace MatFunc

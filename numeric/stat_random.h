// Free-function forms of the generator with one process-wide state, for
// callers that own a seed variable. The analysis itself uses
// StatFunc::random_stream objects, one per consumer.
#pragma once

namespace StatFunc {

// Uniform deviate in (0, 1); a seed <= 0 (or the first call of the process)
// re-initializes the shared shuffle table. Advances `seed`.
double uniform(int& seed);

// Standard normal deviate; a negative seed discards the shared cached deviate.
// Two calls with a non-negative seed return y*f, then x*f of one polar draw.
double normal(int& seed);

}  // namespace StatFunc

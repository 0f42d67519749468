#include "numeric/stat_random.h"

#include "numeric/random_stream.h"

namespace StatFunc {

namespace {

// The one process-wide generator state behind the free functions.
random_stream& shared_state() {
    static random_stream state;
    return state;
}

}  // namespace

double uniform(int& seed) { return shared_state().uniform(seed); }

double normal(int& seed) { return shared_state().normal(seed); }

}  // namespace StatFunc

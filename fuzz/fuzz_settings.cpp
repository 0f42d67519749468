// libFuzzer target: see hv_fuzz::fuzz_settings in fuzz_entry.h.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    return hv_fuzz::fuzz_settings(bytes, size);
}

// The libFuzzer entry of one target, named at build time by TOLVA_FUZZ_TARGET.
#include "fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz_targets::TOLVA_FUZZ_TARGET(data, size);
}

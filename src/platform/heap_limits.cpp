// glibc's thresholds for mapped blocks and for trimming the top of the heap.
#include "platform/heap_limits.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
// Blocks up to this size come from the heap (glibc's largest threshold on 64 bits).
constexpr int kMappedBlockBytes = 32 << 20;
// Free memory at the heap's top kept before it is given back.
constexpr int kKeptTopBytes = 128 << 20;
}  // namespace

void KeepFreedMemoryForReuse() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, kMappedBlockBytes);
  mallopt(M_TRIM_THRESHOLD, kKeptTopBytes);
#endif
}

// glibc's thresholds for mapped blocks and for trimming the top of the heap.
#include "platform/heap_limits.h"

#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
// Blocks up to this size come from the heap (glibc's largest threshold on 64 bits).
constexpr int kMappedBlockBytes = 32 << 20;
// Free memory at the heap's top kept before it is given back.
constexpr int kKeptTopBytes = 128 << 20;
// glibc's own starting thresholds, restored when no export runs.
constexpr int kDefaultThresholdBytes = 128 << 10;

std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}
int& Holders() {
  static int holders = 0;
  return holders;
}
}  // namespace

TFreedMemoryKept::TFreedMemoryKept() {
  std::lock_guard guard(Lock());
  if (Holders()++ > 0) return;
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, kMappedBlockBytes);
  mallopt(M_TRIM_THRESHOLD, kKeptTopBytes);
#endif
}

TFreedMemoryKept::~TFreedMemoryKept() {
  std::lock_guard guard(Lock());
  if (--Holders() > 0) return;
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, kDefaultThresholdBytes);
  mallopt(M_TRIM_THRESHOLD, kDefaultThresholdBytes);
  malloc_trim(0);
#endif
}

// Large arrays mapped on their own, on huge pages where the system has them.
#include "platform/large_array.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {
// The size of a huge page: mappings are placed and sized by it, so every
// part of the array can take one.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t MappedSize(std::size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }
}  // namespace

#if defined(__linux__)

void* MapLargeArray(std::size_t bytes) {
  if (bytes > static_cast<std::size_t>(-1) - 2 * kHugePage) throw std::bad_alloc();
  const std::size_t size = MappedSize(bytes);
  // Mapped a huge page longer, then trimmed to a huge page boundary.
  void* area = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (area == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(area);
  const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
  if (aligned > start) munmap(area, aligned - start);
  const std::uintptr_t tail = aligned + size;
  const std::uintptr_t areaEnd = start + size + kHugePage;
  if (areaEnd > tail) munmap(reinterpret_cast<void*>(tail), areaEnd - tail);
  void* block = reinterpret_cast<void*>(aligned);
#if defined(MADV_HUGEPAGE)
  // Advice only: where the system refuses it, the pages come one by one.
  madvise(block, size, MADV_HUGEPAGE);
#endif
  return block;
}

void UnmapLargeArray(void* block, std::size_t bytes) noexcept {
  if (block) munmap(block, MappedSize(bytes));
}

#else

void* MapLargeArray(std::size_t bytes) { return ::operator new(bytes); }

void UnmapLargeArray(void* block, std::size_t) noexcept { ::operator delete(block); }

#endif

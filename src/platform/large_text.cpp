// Large texts on pages mapped in one go.
#include "platform/large_text.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {
// Advice only: where the system refuses it, the pages come one by one as before.
void MapPagesAhead([[maybe_unused]] char* data, [[maybe_unused]] std::size_t size) {
#if defined(__linux__)
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  if (page == 0 || page == static_cast<std::uintptr_t>(-1)) return;
  const auto from = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
  const auto to = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(page - 1);
  if (to <= from) return;
  void* begin = reinterpret_cast<void*>(from);
#if defined(MADV_HUGEPAGE)
  madvise(begin, to - from, MADV_HUGEPAGE);
#endif
#if defined(MADV_POPULATE_WRITE)
  // Keeps the contents: pages already there stay as they are.
  madvise(begin, to - from, MADV_POPULATE_WRITE);
#endif
#endif
}
}  // namespace

void ReserveLargeText(std::string& text, std::size_t size) {
  if (size <= text.capacity()) return;
  if (size < kLargeTextBytes) {
    text.reserve(size);
    return;
  }
  // A fresh block: its pages are untouched until they are mapped here.
  std::string room;
  room.reserve(size);
  room.assign(text);
  MapPagesAhead(room.data(), room.capacity() + 1);
  text.swap(room);
}

void ResizeLargeText(std::string& text, std::size_t size) {
  ReserveLargeText(text, size);
  text.resize(size);
}

// Arrays of many megabytes that are filled right after they are made (the
// cells and texts of a large query result). Faulting in fresh pages one by
// one is their dominant cost on a virtual machine, and memory the allocator
// gave back to the system is faulted in again by the next large result. From
// kLargeArrayBytes on an array is mapped on its own with huge pages advised,
// so its pages come 2 MB at a time where the system has them.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <string>

// From this size on an array is mapped on its own.
inline constexpr std::size_t kLargeArrayBytes = std::size_t{2} << 20;

// A block of `bytes` (at least kLargeArrayBytes) aligned to its pages;
// throws std::bad_alloc. Any thread.
void* MapLargeArray(std::size_t bytes);
// Gives back a block of MapLargeArray with the same size.
void UnmapLargeArray(void* block, std::size_t bytes) noexcept;

// The allocator of such arrays: smaller ones come from the heap as usual.
template <class T>
struct TLargeArrayAllocator {
  using value_type = T;

  TLargeArrayAllocator() = default;
  template <class U>
  TLargeArrayAllocator(const TLargeArrayAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kLargeArrayBytes) return std::allocator<T>().allocate(n);
    return static_cast<T*>(MapLargeArray(bytes));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (n * sizeof(T) < kLargeArrayBytes) return std::allocator<T>().deallocate(p, n);
    UnmapLargeArray(p, n * sizeof(T));
  }
  template <class U>
  bool operator==(const TLargeArrayAllocator<U>&) const noexcept { return true; }
};

// A text kept in such an array.
using TLargeString = std::basic_string<char, std::char_traits<char>, TLargeArrayAllocator<char>>;

// How the C library's heap gives memory back while a document is written.
#pragma once

// While one lives, large freed blocks stay in the heap for the next use instead of
// going back to the system at once: a document export allocates and frees buffers of
// megabytes per page, and each fresh block from the system costs page faults and
// zeroing. When the last one ends, the heap gives its free memory back, so an export
// does not leave the program holding it. Any thread; they may overlap.
class TFreedMemoryKept {
 public:
  TFreedMemoryKept();
  ~TFreedMemoryKept();
  TFreedMemoryKept(const TFreedMemoryKept&) = delete;
  TFreedMemoryKept& operator=(const TFreedMemoryKept&) = delete;
};

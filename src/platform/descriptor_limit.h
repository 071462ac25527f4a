// The process's descriptor table: its limit, how much of it is used, and a
// descriptor kept spare so that a full table can still refuse a connection.
// Any thread.
#pragma once

#include <cstddef>

// Raises the soft limit of open descriptors to the hard limit; the limit in
// force afterwards (the old one when raising fails).
std::size_t RaiseDescriptorLimit();
// The soft limit of open descriptors; a large number when there is none.
std::size_t DescriptorLimit();
// Descriptors open now; 0 when they cannot be counted.
std::size_t OpenDescriptorCount();
// Whether at least `needed` more descriptors can be opened (true when the
// count is unknown: nothing is refused on a guess).
bool DescriptorsFree(std::size_t needed);

// One descriptor held open on /dev/null, let go for a moment when the table
// is full so that one more can be opened and closed again.
class TSpareDescriptor {
 public:
  TSpareDescriptor();
  ~TSpareDescriptor();
  TSpareDescriptor(const TSpareDescriptor&) = delete;
  TSpareDescriptor& operator=(const TSpareDescriptor&) = delete;
  bool Held() const { return fd_ >= 0; }
  // Closes the spare; Take opens it again (false when it cannot now).
  void Release();
  bool Take();

 private:
  int fd_ = -1;
};

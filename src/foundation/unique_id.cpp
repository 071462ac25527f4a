// Identifier generators. The counter makes two calls within one second
// differ; the random start makes two processes with the same number differ.
#include "foundation/unique_id.h"

#include <openssl/rand.h>

#include <atomic>
#include <chrono>
#include <cstdio>

#include "foundation/tolva_exception.h"

namespace {
// RAND_bytes returns 1 only on success; throwing otherwise keeps unfilled bytes from ever becoming
// an identifier.
void RandomBytes(unsigned char* out, int count) {
  if (RAND_bytes(out, count) != 1) throw ETolvaException(TError::Err_init, {"RAND_bytes failed"});
}

// The static is initialised once, even when threads race for the first call, and starts between 0
// and 65535. If the random bytes fail, the exception leaves it uninitialised and the next call
// tries again.
std::atomic<std::uint32_t>& Counter() {
  static std::atomic<std::uint32_t> counter = [] {
    unsigned char b[2];
    RandomBytes(b, 2);
    return static_cast<std::uint32_t>(b[0] << 8 | b[1]);
  }();
  return counter;
}
}  // namespace

std::string NewUniqueIDText(std::uint32_t processId) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
  // Seconds fill the upper 32 bits, the low byte of the process number the next 8, the counter the
  // last 24. Second 0x65000000, process 1 and counter 0xABCD give "650000000100ABCD".
  const std::uint64_t value = (static_cast<std::uint64_t>(seconds) << 32) |
                              ((processId & 0xFFu) << 24) | (Counter()++ & 0xFFFFFFu);
  char text[17];
  std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(value));
  return text;
}

std::string NewUniqueID() { return NewUniqueIDText(1); }

std::string NewGUIDText() {
  unsigned char b[16];
  RandomBytes(b, 16);
  char text[37];
  std::snprintf(text, sizeof text,
                "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0],
                b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                b[14], b[15]);
  return text;
}

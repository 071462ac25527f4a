// CRC-32C: the processor's crc32 instruction where there is one (answers of
// the data service are checked whole, often many megabytes), else a table
// built once on first use.
#include "foundation/crc32c.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>

#if defined(__x86_64__)
#include <nmmintrin.h>
#endif

#include "foundation/tolva_exception.h"

namespace {
// Computes CRC-32C over bytes in memory or over a whole file, read in 64 KiB pieces. Crc32c picks
// the processor instruction when the CPU reports SSE4.2, else the table built here on first use.
// Both loops take and return the inverted running value, so Crc32c inverts it on the way in and
// out.
const std::array<std::uint32_t, 256>& Table() {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      // One step per bit, lowest bit first. Entry 128 shifts down to 1 in seven steps, and the
      // eighth makes it 0x82F63B78.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0x82F63B78u : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  return table;
}

std::uint32_t TableCrc(std::string_view bytes, std::uint32_t crc) {
  const auto& table = Table();
  for (unsigned char b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc;
}

#if defined(__x86_64__)
// Must run only after HasCrcInstruction returned true, since other processors lack the
// instruction.
__attribute__((target("sse4.2"))) std::uint32_t InstructionCrc(std::string_view bytes, std::uint32_t crc) {
  const char* p = bytes.data();
  std::size_t n = bytes.size();
  std::uint64_t wide = crc;
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t word;
    // memcpy because p need not be aligned for a 64-bit read.
    std::memcpy(&word, p, 8);
    wide = _mm_crc32_u64(wide, word);
  }
  crc = static_cast<std::uint32_t>(wide);
  for (; n > 0; ++p, --n) crc = _mm_crc32_u8(crc, static_cast<unsigned char>(*p));
  return crc;
}

bool HasCrcInstruction() {
  static const bool has = __builtin_cpu_supports("sse4.2");
  return has;
}
#endif
}  // namespace

// Because the inversions cancel between calls, the CRC of "ab" equals Crc32c("b", Crc32c("a")),
// and empty bytes return previous unchanged.
std::uint32_t Crc32c(std::string_view bytes, std::uint32_t previous) {
#if defined(__x86_64__)
  if (HasCrcInstruction()) return ~InstructionCrc(bytes, ~previous);
#endif
  return ~TableCrc(bytes, ~previous);
}

std::string Crc32cText(std::uint32_t crc) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", crc);
  return text;
}

std::string FileCRCText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ETolvaException(TError::Err_Unable_Read_File, {"FileCRCText", path});
  std::uint32_t crc = 0;
  std::string buffer(1 << 16, '\0');
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    // gcount keeps the short last block from including stale buffer bytes.
    crc = Crc32c(std::string_view(buffer.data(), static_cast<std::size_t>(in.gcount())), crc);
  }
  if (in.bad()) throw ETolvaException(TError::Err_Unable_Read_File, {"FileCRCText", path});
  return Crc32cText(crc);
}

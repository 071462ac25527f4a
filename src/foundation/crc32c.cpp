// Table-driven CRC-32C; the table is built once on first use.
#include "foundation/crc32c.h"

#include <array>
#include <cstdio>
#include <fstream>

#include "foundation/tolva_exception.h"

namespace {
const std::array<std::uint32_t, 256>& Table() {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0x82F63B78u : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  return table;
}
}  // namespace

std::uint32_t Crc32c(std::string_view bytes, std::uint32_t previous) {
  const auto& table = Table();
  std::uint32_t crc = ~previous;
  for (unsigned char b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return ~crc;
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
    crc = Crc32c(std::string_view(buffer.data(), static_cast<std::size_t>(in.gcount())), crc);
  }
  if (in.bad()) throw ETolvaException(TError::Err_Unable_Read_File, {"FileCRCText", path});
  return Crc32cText(crc);
}

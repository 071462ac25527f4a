// Header parsing of PNG (IHDR) and JPEG (SOFn) for the picture size.
#include "workbook/image_size.h"

#include <algorithm>

namespace workbook {
namespace {
// Finds the picture size from a few header bytes, without decoding the image. PNG has it at fixed
// offsets, while JPEG segments are walked until a frame header turns up; both read their numbers
// through BigEndian, whose callers check the bounds first.
std::uint32_t BigEndian(const std::vector<std::uint8_t>& b, size_t pos, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | b[pos + i];
  return v;
}
}  // namespace

std::optional<std::pair<int, int>> imagePixelSize(const std::vector<std::uint8_t>& b) {
  static const std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (b.size() >= 24 && std::equal(kPng, kPng + 8, b.begin())) {
    std::uint32_t w = BigEndian(b, 16, 4), h = BigEndian(b, 20, 4);
    if (w == 0 || h == 0 || w > 100000 || h > 100000) return std::nullopt;
    return std::make_pair(static_cast<int>(w), static_cast<int>(h));
  }
  if (b.size() >= 4 && b[0] == 0xFF && b[1] == 0xD8) {
    size_t pos = 2;
    // The furthest byte read below is pos + 8, the end of the width.
    while (pos + 9 < b.size()) {
      if (b[pos] != 0xFF) return std::nullopt;
      std::uint8_t marker = b[pos + 1];
      if (marker == 0xFF) {
        ++pos;
        continue;
      }
      std::uint32_t length = BigEndian(b, pos + 2, 2);
      bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
      if (sof) {
        int h = static_cast<int>(BigEndian(b, pos + 5, 2)), w = static_cast<int>(BigEndian(b, pos + 7, 2));
        if (w == 0 || h == 0) return std::nullopt;
        return std::make_pair(w, h);
      }
      if (length < 2) return std::nullopt;
      // The length counts its own two bytes but not the marker's: from 2, a length of 16 leads to
      // 20.
      pos += 2 + length;
    }
  }
  return std::nullopt;
}

}  // namespace workbook

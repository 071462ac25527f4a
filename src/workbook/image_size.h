// The pixel size of PNG and JPEG pictures, read from their headers.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace workbook {

// Width and height in pixels; none for other or broken data.
std::optional<std::pair<int, int>> imagePixelSize(const std::vector<std::uint8_t>& bytes);

}  // namespace workbook

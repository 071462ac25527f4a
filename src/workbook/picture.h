// Pictures of a sheet: image bytes shared between copies, anchored at a cell with
// an offset and a size in pixels; and the pictures of the page header and footer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace workbook {

enum class ImageKind : std::uint8_t { Unknown, Png, Jpeg, Gif, Bmp, Tiff, Emf, Wmf };

using ImageBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// The kind of an image from its first bytes.
ImageKind detectImageKind(const std::vector<std::uint8_t>& bytes);
// File extension of an image kind ("png"); "bin" for Unknown.
const char* imageExtension(ImageKind kind);
// Content type of an image kind ("image/png").
const char* imageContentType(ImageKind kind);
// Shares a copy of the bytes.
ImageBytes makeImageBytes(std::vector<std::uint8_t> bytes);

struct Picture {
  ImageBytes bytes;
  ImageKind kind = ImageKind::Png;
  int row = 1;       // top-left anchor cell
  int column = 1;
  int offsetX = 0;   // pixels from the anchor cell's left edge
  int offsetY = 0;   // pixels from the anchor cell's top edge
  int width = 0;     // shown size in pixels
  int height = 0;
  std::string name{};         // shown name, such as "Picture 1"
  std::string description{};  // alternative text
};

// A picture shown in one section of the page header or footer by the code "&G".
struct HeaderImage {
  ImageBytes bytes;  // none: the section has no picture
  ImageKind kind = ImageKind::Png;
  std::string title;  // file name the picture came from
  int width = 0;      // shown size in pixels
  int height = 0;
  bool empty() const { return !bytes || bytes->empty(); }
};

}  // namespace workbook

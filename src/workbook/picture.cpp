// Image kinds of picture bytes.
#include "workbook/picture.h"

#include <cstring>

namespace workbook {

// Recognises a picture by the signature its bytes begin with, whatever its file was called, and
// maps the kind found to a file extension and a content type. Bytes too short for a signature
// simply fail that test, and unmatched bytes give Unknown, which ends as "bin" and
// "application/octet-stream".
ImageKind detectImageKind(const std::vector<std::uint8_t>& b) {
  auto starts = [&](const char* magic, std::size_t n) {
    return b.size() >= n && std::memcmp(b.data(), magic, n) == 0;
  };
  if (starts("\x89PNG\r\n\x1a\n", 8)) return ImageKind::Png;
  if (starts("\xFF\xD8\xFF", 3)) return ImageKind::Jpeg;
  if (starts("GIF8", 4)) return ImageKind::Gif;
  if (starts("BM", 2)) return ImageKind::Bmp;
  if (starts("II*\0", 4) || starts("MM\0*", 4)) return ImageKind::Tiff;
  // The first four bytes alone are too common, so the " EMF" mark at bytes 40 to 43 must match
  // too; the size test keeps that read inside the data.
  if (starts("\x01\0\0\0", 4) && b.size() > 44 && std::memcmp(b.data() + 40, " EMF", 4) == 0)
    return ImageKind::Emf;
  if (starts("\xD7\xCD\xC6\x9A", 4)) return ImageKind::Wmf;
  return ImageKind::Unknown;
}

const char* imageExtension(ImageKind kind) {
  switch (kind) {
    case ImageKind::Png: return "png";
    case ImageKind::Jpeg: return "jpeg";
    case ImageKind::Gif: return "gif";
    case ImageKind::Bmp: return "bmp";
    case ImageKind::Tiff: return "tiff";
    case ImageKind::Emf: return "emf";
    case ImageKind::Wmf: return "wmf";
    default: return "bin";
  }
}

const char* imageContentType(ImageKind kind) {
  switch (kind) {
    case ImageKind::Png: return "image/png";
    case ImageKind::Jpeg: return "image/jpeg";
    case ImageKind::Gif: return "image/gif";
    case ImageKind::Bmp: return "image/bmp";
    case ImageKind::Tiff: return "image/tiff";
    case ImageKind::Emf: return "image/x-emf";
    case ImageKind::Wmf: return "image/x-wmf";
    default: return "application/octet-stream";
  }
}

ImageBytes makeImageBytes(std::vector<std::uint8_t> bytes) {
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

}  // namespace workbook

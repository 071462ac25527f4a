// Decoded pictures of sheets and headers for the renderer: each image's bytes are
// decoded once while they stay in a small cache shared by all threads.
#pragma once

#include <QImage>
#include <unordered_map>
#include <utility>

#include "workbook/picture.h"

namespace workbook::detail {

// The decoded image of the bytes; a null image when Qt cannot decode them (EMF, WMF).
QImage decodedPicture(const ImageBytes& bytes);

// The pictures of one drawing job: the same bytes give the same image, so a PDF
// writes a picture once however many cells and pages show it. One thread.
class PictureImages {
 public:
  const QImage& of(const ImageBytes& bytes);

 private:
  std::unordered_map<const void*, std::pair<ImageBytes, QImage>> images_;  // the bytes keep their address
  qsizetype keptBytes_ = 0;
  QImage passing_;  // a picture beyond the kept budget, drawn without being kept
};

}  // namespace workbook::detail

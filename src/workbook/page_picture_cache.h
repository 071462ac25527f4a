// Decoded pictures of sheets and headers for the renderer: each image's bytes are
// decoded once while they stay in a small cache shared by all threads.
#pragma once

#include <QImage>

#include "workbook/picture.h"

namespace workbook::detail {

// The decoded image of the bytes; a null image when Qt cannot decode them (EMF, WMF).
QImage decodedPicture(const ImageBytes& bytes);

}  // namespace workbook::detail

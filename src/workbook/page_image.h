// Page images for the preview and its thumbnails: one page of a document drawn on
// white paper at a resolution (96 dots per inch shows it at 100 %). Any thread.
#pragma once

#include <QImage>

#include "workbook/document_pages.h"

namespace workbook {

// The page (0-based) as an RGB image; throws ETolvaException(Err_Invalid_range) for a
// page outside the document.
QImage renderPageImage(const DocumentPages& document, int page, double dpi, const PageFields& fields = {},
                       const RenderOptions& options = {});

}  // namespace workbook

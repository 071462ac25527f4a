// Page images: the image carries its resolution so that its painter measures in points.
#include "workbook/page_image.h"

#include <QPainter>
#include <cmath>

#include "foundation/tolva_exception.h"

namespace workbook {

// Checks the page and resolution, sizes an image from the paper at dpi / 72 pixels per point, and
// lets the document draw itself in points through a scaled painter.
QImage renderPageImage(const DocumentPages& document, int page, double dpi, const PageFields& fields,
                       const RenderOptions& options) {
  if (page < 0 || page >= document.pageCount())
    throw ETolvaException(TError::Err_Invalid_range, {"Page " + std::to_string(page + 1) + " does not exist"});
  // The negated test also rejects NaN.
  if (!(dpi >= 1 && dpi <= 1200)) throw ETolvaException(TError::Err_Invalid_range, {"Resolution out of range"});
  const PaperSize paper = document.paperOf(page);
  const double unit = dpi / 72.0;
  QImage image(static_cast<int>(std::lround(paper.width * unit)), static_cast<int>(std::lround(paper.height * unit)),
               QImage::Format_RGB32);
  const int dotsPerMeter = static_cast<int>(std::lround(dpi / 0.0254));
  image.setDotsPerMeterX(dotsPerMeter);
  image.setDotsPerMeterY(dotsPerMeter);
  // A new QImage holds uninitialised pixels, so it needs filling before anything is drawn.
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.scale(unit, unit);
  document.draw(painter, page, fields, options);
  // Painting must finish before the image is handed to the caller.
  painter.end();
  return image;
}

}  // namespace workbook

/*
 * Draws, tiles, resizes and encodes pictures, and tests a file for PNG transparency. The icon and
 * grid routines fetch pictures by name from the picture store; the others work on the images,
 * bytes or path they are given. TilePngImages passes images with an alpha channel to
 * DrawPngWithAlpha, because plain painting would not add up the alpha values.
 */
#include "ui/theme/image_helpers.h"

#include <QImageReader>
#include <QPainter>
#include <QWidget>
#include <cmath>

#include "foundation/text_conversion.h"
#include "foundation/tolva_exception.h"
#include "foundation/translation_source.h"
#include "ui/theme/picture_store.h"

QIcon IconFromPictures(const QString& name) { return PictureIcon(name); }
QIcon LoadMainIcon() { return PictureIcon(QStringLiteral("MAINICON")); }

int DrawImageGrid(QPainter& painter, int left, int top, int imageSize, int width, const QStringList& names) {
  const int cell = imageSize + 45;
  // At least one column, so a width below one cell does not lead to a division by zero. With
  // imageSize 55 a cell is 100 pixels, and a width of 350 holds 3.
  const int perRow = std::max(1, width / cell);
  int placed = 0;
  for (const QString& name : names) {
    const QPixmap picture = PictureByName(name, imageSize);
    if (picture.isNull()) continue;
    painter.drawPixmap(left + (placed % perRow) * cell, top + (placed / perRow) * cell, picture);
    ++placed;
  }
  // Names without a picture took no cell: they add no row.
  const int rows = (placed + perRow - 1) / perRow;
  // The limit applies to the answer, not to the drawing: pictures of a fourth row are still
  // painted.
  return std::min(3, rows);
}

void DrawPngWithAlpha(const QImage& source, QImage& target, const QRect& rect) {
  // Taken before painting, which changes the target's alpha itself: 100 painted over 100 blends to
  // about 161, while the sum wanted here is 200.
  const QImage alphaBefore = target.convertToFormat(QImage::Format_ARGB32);
  {
    // The painter must be gone before target is assigned anew below, hence the inner block.
    QPainter painter(&target);
    painter.drawImage(rect, source);
  }
  // Brought to the size of rect so that pixel (x, y) here matches rect.topLeft() + (x, y) in the
  // target.
  const QImage scaled = source.scaled(rect.size()).convertToFormat(QImage::Format_ARGB32);
  // The target leaves as ARGB32 whatever format it came in, as the sums need an alpha channel to
  // go to.
  target = target.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < rect.height(); ++y)
    for (int x = 0; x < rect.width(); ++x) {
      const QPoint at = rect.topLeft() + QPoint(x, y);
      // rect may reach past the target; pixel and setPixel need a position inside the image.
      if (!target.rect().contains(at)) continue;
      const QRgb c = target.pixel(at);
      const int alpha = std::min(255, qAlpha(alphaBefore.pixel(at)) + qAlpha(scaled.pixel(x, y)));
      target.setPixel(at, qRgba(qRed(c), qGreen(c), qBlue(c), alpha));
    }
}

QImage TilePngImages(const QList<QImage>& images, int perRow) {
  if (images.isEmpty() || perRow <= 0) return {};
  const QSize cell = images.first().size();
  const bool alpha = images.first().hasAlphaChannel();
  const int columns = std::min<int>(perRow, images.size());
  // Rounded up so that a part-filled last row counts: 7 images at 3 to a row give 9 / 3 = 3 rows.
  const int rows = (static_cast<int>(images.size()) + perRow - 1) / perRow;
  QImage tiled(cell.width() * columns, cell.height() * rows, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  tiled.fill(alpha ? Qt::transparent : Qt::white);
  int x = 0, y = 0;
  for (int i = 0; i < images.size(); ++i) {
    const QImage& image = images[i];
    if (image.hasAlphaChannel())
      DrawPngWithAlpha(image, tiled, QRect(QPoint(x, y), image.size()));
    else {
      // Lives for this one image, since DrawPngWithAlpha may replace tiled on the next turn and no
      // painter may be open on it then.
      QPainter painter(&tiled);
      painter.drawImage(x, y, image);
    }
    // Steps by the image's own size while the canvas was measured from the first, so the images
    // need to share one size.
    x += image.width();
    if ((i + 1) % perRow == 0) {
      x = 0;
      y += image.height();
    }
  }
  return tiled;
}

namespace {
// By the image's kind, not its pixels: a colour image that happens to hold only greys is fine.
bool IsColourKind(QImage::Format format) {
  switch (format) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
    case QImage::Format_Alpha8:
      return false;
    default:
      return true;
  }
}
}  // namespace

QImage ResizePng(const QImage& image, int width, int height) {
  if (!IsColourKind(image.format()))
    throw ETolvaException(TError::Err_invalid_value, {"Only COLOR_RGBALPHA and COLOR_RGB formats are supported"});
  const bool alpha = image.hasAlphaChannel();
  const QImage source = image.convertToFormat(QImage::Format_ARGB32);
  QImage target(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  const int sw = source.width(), sh = source.height();
  // Target row y reads from source row y / sy. With 5 source rows and height 8, sy is 2, so row 7
  // reads from 3.5, half of row 3 and half of row 4. A single source row keeps sy at 1 instead of
  // dividing by zero; r and r2 are then both 0 and the weights still add up to that row.
  const double sy = height > 0 && sh > 1 ? static_cast<double>(height) / (sh - 1) : 1;
  const double sx = width > 0 && sw > 1 ? static_cast<double>(width) / (sw - 1) : 1;
  for (int y = 0; y < height; ++y) {
    const double fy = y / sy;
    const int r = std::min(static_cast<int>(fy), sh - 1), r2 = std::min(r + 1, sh - 1);
    const double wy = fy - r;
    for (int x = 0; x < width; ++x) {
      const double fx = x / sx;
      const int c = std::min(static_cast<int>(fx), sw - 1), c2 = std::min(c + 1, sw - 1);
      const double wx = fx - c;
      const QRgb p00 = source.pixel(c, r), p01 = source.pixel(c2, r), p10 = source.pixel(c, r2), p11 = source.pixel(c2, r2);
      // The four weights add up to 1: the nearer a neighbour, the larger its share.
      auto mix = [&](int (*channel)(QRgb)) {
        return static_cast<int>(std::round(channel(p00) * (1 - wx) * (1 - wy) + channel(p01) * wx * (1 - wy) +
                                           channel(p10) * (1 - wx) * wy + channel(p11) * wx * wy));
      };
      target.setPixel(x, y, qRgba(mix(qRed), mix(qGreen), mix(qBlue), alpha ? mix(qAlpha) : 255));
    }
  }
  return target;
}

std::string ImageDataURI(const QByteArray& bytes, const std::string& width, const std::string& height,
                         bool addressOnly, const std::string& imageType) {
  const std::string address = "data:image/" + imageType + ";base64," + bytes.toBase64().toStdString();
  if (addressOnly) return address;
  // An empty width or height leaves its attribute out of the element altogether.
  const std::string w = width.empty() ? std::string() : "width=\"" + width + "\"";
  const std::string h = height.empty() ? std::string() : "height=\"" + height + "\"";
  return "<img src=\"" + address + "\" " + w + " " + h + ">";
}

bool IsTransparentPng(QWidget* owner, const QString& path, TPngCheck check) {
  QImageReader reader(path, "png");
  const QImage image = reader.read();
  // The presence of an alpha channel decides, not its values: a fully opaque picture with one is
  // accepted.
  if (!image.isNull() && image.hasAlphaChannel()) return true;
  if (check == TPngCheck::ShowRefusal) {
    // Says what is wrong: the user fixes a picture without transparency differently from another file.
    const bool readAsPng = !image.isNull();
    ITranslationSource* texts = DefaultTranslationSource();
    std::string reason = texts ? texts->TranslationText(readAsPng ? "png_noalpha" : "png_notpng") : std::string();
    // The built-in text steps in both when there is no translation source and when it has no text
    // for the key.
    if (reason.empty()) reason = readAsPng ? "Obrázek nemá průhledné pozadí (alfa kanál)." : "Soubor není obrázek PNG.";
    ETolvaException error =
        ETolvaException::Create({StrToUTF8(path), reason}, owner, texts, TError::Err_invalidPNG);
    error.ShowError();
  }
  return false;
}

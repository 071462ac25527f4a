/*
 * Turns a list of image resource names into one PNG grid and caches both the scaled images and the
 * finished grids. Tile tries its text key first and asks Scaled for the images only on a miss.
 * Both caches are std::map, whose entries don't move on insertion, so references returned earlier
 * remain valid.
 */
#include "reporting/pictogram_tiles.h"

#include <QBuffer>
#include <QPainter>

#include "reporting/layout_helpers.h"

namespace reporting {

const QImage& TPictogramTiles::Scaled(const std::string& name, int size) {
  auto found = scaled_.find({name, size});
  if (found != scaled_.end()) return found->second;
  const std::vector<std::uint8_t> bytes = LoadResourceBytes(name);
  QImage image;
  if (!bytes.empty() && image.loadFromData(bytes.data(), static_cast<int>(bytes.size())))
    image = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  else
    image = QImage();
  // An unreadable resource is stored too, as a null image, so it is not read again.
  return scaled_.emplace(std::pair{name, size}, std::move(image)).first->second;
}

const TPictogramTile& TPictogramTiles::Tile(const std::vector<std::string>& names, int size, int perRow) {
  std::string key = std::to_string(size) + ' ' + std::to_string(perRow);
  for (const std::string& name : names) key += '\n' + name;
  auto found = tiles_.find(key);
  if (found != tiles_.end()) return found->second;
  // Entered before loading, so a list without readable images is cached as an empty tile.
  TPictogramTile& made = tiles_[key];
  std::vector<const QImage*> images;
  for (const std::string& name : names)
    if (const QImage& image = Scaled(name, size); !image.isNull()) images.push_back(&image);
  if (images.empty()) return made;
  const int count = static_cast<int>(images.size());
  const int columns = std::min(perRow, count);
  // Rounds up: 7 images at 3 per row give (7 + 2) / 3 = 3 rows.
  made.rows = (count + perRow - 1) / perRow;
  QImage tile(columns * size, made.rows * size, QImage::Format_ARGB32);
  tile.fill(Qt::transparent);
  {
    // The inner block ends the painter before the image is saved.
    QPainter painter(&tile);
    for (int i = 0; i < count; ++i) painter.drawImage(i % perRow * size, i / perRow * size, *images[static_cast<std::size_t>(i)]);
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  tile.save(&buffer, "PNG");
  made.bytes = workbook::makeImageBytes(std::vector<std::uint8_t>(png.begin(), png.end()));
  made.width = tile.width();
  made.height = tile.height();
  return made;
}

}  // namespace reporting

// The program's pictures, and the file of pictures rendered in earlier runs.
#include "ui/theme/picture_store.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>
#include <cstring>
#include <string_view>

#include "foundation/crc32c.h"

namespace {

QString PathOf(const QString& name) { return QStringLiteral(":/pictures/%1.svg").arg(name); }

// The file's layout: magic, version, count, then per picture its key, the
// hash of its drawing, its size and its premultiplied ARGB pixels.
constexpr quint32 kCacheMagic = 0x54504943;  // "TPIC"
// Raise this whenever the layout changes: ReadCacheFile drops a file of another version instead of
// misreading it.
constexpr quint32 kCacheVersion = 2;
constexpr int kMaxCachedSize = 512;
// Checked before the reading loop, so a damaged count cannot drive it.
constexpr quint32 kMaxCachedPictures = 20000;

struct TStoredPicture {
  quint64 source = 0;
  QImage image;
};

// The pictures of the open cache file; active while a TPictureCache lives.
struct TStoredPictures {
  bool active = false;
  bool dirty = false;
  QHash<QString, TStoredPicture> pictures;
};

// The one state shared by PictureByName, which fills it, and TPictureCache, which loads, saves and
// clears it.
TStoredPictures& Stored() {
  static TStoredPictures stored;
  return stored;
}

// Finished pixmaps under "name@size". They stay when a TPictureCache goes, as its destructor
// clears the stored pictures and not these.
QHash<QString, QPixmap>& Rendered() {
  static QHash<QString, QPixmap> rendered;
  return rendered;
}

QPixmap Render(const QByteArray& drawing, int size) {
  QSvgRenderer renderer(drawing);
  if (!renderer.isValid()) return {};
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QSizeF view = renderer.defaultSize();
  // Fits the drawing into the square without distortion and centres it: 200 by 100 at size 48
  // becomes 48 by 24, placed 12 pixels down.
  view.scale(size, size, Qt::KeepAspectRatio);
  const QRectF target((size - view.width()) / 2, (size - view.height()) / 2, view.width(), view.height());
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter, target);
  // Ends the painting before the pixmap it works on is handed out.
  painter.end();
  return pixmap;
}

// The drawing's stamp in the file: the same in every run (qHash is seeded
// per process, so a later run would find every picture changed).
quint64 DrawingStamp(const QByteArray& drawing) {
  return Crc32c(std::string_view(drawing.constData(), static_cast<std::size_t>(drawing.size())));
}

// Everything in the file, or nothing when any part of it is wrong.
QHash<QString, TStoredPicture> ReadCacheFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QDataStream in(&file);
  // Fixed, and the same in Save, so that a program built with a newer Qt still reads the file
  // alike.
  in.setVersion(QDataStream::Qt_6_0);
  quint32 magic = 0, version = 0, count = 0;
  in >> magic >> version >> count;
  if (in.status() != QDataStream::Ok || magic != kCacheMagic || version != kCacheVersion ||
      count > kMaxCachedPictures)
    return {};
  QHash<QString, TStoredPicture> pictures;
  for (quint32 i = 0; i < count; ++i) {
    QString key;
    TStoredPicture picture;
    qint32 size = 0;
    QByteArray pixels;
    in >> key >> picture.source >> size >> pixels;
    // The pixel block must fit the size exactly: 16 needs 16 * 16 * 4 = 1024 bytes. The copy below
    // relies on this and would otherwise read past the end of the block.
    if (in.status() != QDataStream::Ok || size <= 0 || size > kMaxCachedSize ||
        pixels.size() != qsizetype(size) * size * 4)
      return {};
    picture.image = QImage(size, size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size; ++y)
      std::memcpy(picture.image.scanLine(y), pixels.constData() + qsizetype(y) * size * 4, std::size_t(size) * 4);
    pictures.insert(key, std::move(picture));
  }
  return pictures;
}

}  // namespace

bool HasPicture(const QString& name) { return !name.isEmpty() && QFile::exists(PathOf(name)); }

// Looks in three places, cheapest first: the pixmaps of this run, then the stored pictures while a
// cache is active, and last the drawing itself, which is rendered. Whatever is found in the later
// two goes into Rendered().
QPixmap PictureByName(const QString& name, int size) {
  if (size <= 0 || !HasPicture(name)) return {};
  const QString key = name + QLatin1Char('@') + QString::number(size);
  // Comes before the drawing is opened, so a repeated request reads no file.
  if (auto it = Rendered().constFind(key); it != Rendered().constEnd()) return *it;
  QFile file(PathOf(name));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray drawing = file.readAll();
  TStoredPictures& stored = Stored();
  const quint64 source = stored.active ? DrawingStamp(drawing) : 0;
  QPixmap pixmap;
  // The stamp has to match as well as the key: a drawing changed since the file was written is
  // rendered again, and the insert below replaces its old entry.
  if (auto it = stored.pictures.constFind(key); stored.active && it != stored.pictures.constEnd() &&
                                                it->source == source && it->image.width() == size) {
    pixmap = QPixmap::fromImage(it->image);
  } else {
    pixmap = Render(drawing, size);
    // A failure is not recorded, so the next request tries again.
    if (pixmap.isNull()) return {};
    if (stored.active) {
      // Converted to the format ReadCacheFile rebuilds, four premultiplied bytes per pixel; Save
      // writes these rows as they are.
      stored.pictures.insert(key, {source, pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied)});
      stored.dirty = true;
    }
  }
  Rendered().insert(key, pixmap);
  return pixmap;
}

QIcon PictureIcon(const QString& name) {
  QIcon icon;
  if (!HasPicture(name)) return icon;
  // Rendered separately for each size, so an icon at one of these sizes is drawn sharp instead of
  // scaled.
  for (int size : {16, 24, 32, 48, 64}) icon.addPixmap(PictureByName(name, size));
  return icon;
}

QStringList PictureNames() {
  QStringList names;
  for (const QString& file : QDir(QStringLiteral(":/pictures")).entryList({QStringLiteral("*.svg")}, QDir::Files))
    names.append(file.chopped(4));
  names.sort();
  return names;
}

// The stored pictures are shared, so keep one cache alive at a time: a second would replace the
// first one's pictures. Create it before pictures are asked for, because PictureByName answers
// from Rendered() first and what is already there does not reach the file.
TPictureCache::TPictureCache(const QString& file) : file_(file) {
  TStoredPictures& stored = Stored();
  stored.pictures = ReadCacheFile(file_);
  stored.dirty = false;
  stored.active = true;
}

TPictureCache::~TPictureCache() {
  // Must come first: the lines after it clear the pictures that Save writes.
  Save();
  TStoredPictures& stored = Stored();
  stored.active = false;
  stored.dirty = false;
  stored.pictures.clear();
}

int TPictureCache::Count() const { return static_cast<int>(Stored().pictures.size()); }

bool TPictureCache::Save() {
  TStoredPictures& stored = Stored();
  // With nothing newly rendered the file on disk is left as it is.
  if (!stored.dirty) return true;
  QDir().mkpath(QFileInfo(file_).absolutePath());
  // Writes beside the real file and replaces it on commit, so a failed save leaves the earlier
  // file whole.
  QSaveFile file(file_);
  if (!file.open(QIODevice::WriteOnly)) return false;
  QDataStream out(&file);
  out.setVersion(QDataStream::Qt_6_0);
  // The order here and in the loop must match the reads in ReadCacheFile, which needs the count
  // before the entries.
  out << kCacheMagic << kCacheVersion << static_cast<quint32>(stored.pictures.size());
  for (auto it = stored.pictures.cbegin(); it != stored.pictures.cend(); ++it) {
    const QImage& image = it->image;
    QByteArray pixels;
    pixels.reserve(qsizetype(image.width()) * image.height() * 4);
    for (int y = 0; y < image.height(); ++y)
      pixels.append(reinterpret_cast<const char*>(image.constScanLine(y)), qsizetype(image.width()) * 4);
    out << it.key() << it->source << static_cast<qint32>(image.width()) << pixels;
  }
  // After a stream error commit is not reached and the new data is dropped. dirty stays set on
  // failure, so a later Save tries again.
  if (out.status() != QDataStream::Ok || !file.commit()) return false;
  stored.dirty = false;
  return true;
}

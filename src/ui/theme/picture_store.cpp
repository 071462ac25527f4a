#include "ui/theme/picture_store.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace {
QString PathOf(const QString& name) { return QStringLiteral(":/pictures/%1.svg").arg(name); }
}  // namespace

bool HasPicture(const QString& name) { return !name.isEmpty() && QFile::exists(PathOf(name)); }

QPixmap PictureByName(const QString& name, int size) {
  if (size <= 0 || !HasPicture(name)) return {};
  static QHash<QString, QPixmap> cache;
  const QString key = name + QLatin1Char('@') + QString::number(size);
  if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
  QSvgRenderer renderer(PathOf(name));
  if (!renderer.isValid()) return {};
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QSizeF view = renderer.defaultSize();
  view.scale(size, size, Qt::KeepAspectRatio);
  const QRectF target((size - view.width()) / 2, (size - view.height()) / 2, view.width(), view.height());
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter, target);
  painter.end();
  cache.insert(key, pixmap);
  return pixmap;
}

QIcon PictureIcon(const QString& name) {
  QIcon icon;
  if (!HasPicture(name)) return icon;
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

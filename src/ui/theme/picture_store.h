// The program's pictures: SVG drawings in the Qt resources under
// ":/pictures/<NAME>.svg", rendered sharply at any size. Main thread.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// Whether the resources hold a picture of that name.
bool HasPicture(const QString& name);
// The picture rendered into a square of size pixels (aspect kept, centred,
// transparent around); a null pixmap when there is no such picture.
QPixmap PictureByName(const QString& name, int size);
// The picture as an icon for buttons and menu items; an empty icon when none.
QIcon PictureIcon(const QString& name);
// Every picture name the resources hold, sorted.
QStringList PictureNames();

// Pictures rendered in earlier runs, kept in one file, so that a start draws
// only what it never drew before. While one exists PictureByName reads from
// it and adds to it; a picture whose drawing changed is drawn anew. A file
// that cannot be read is ignored and replaced. Main thread; one at a time.
class TPictureCache {
 public:
  explicit TPictureCache(const QString& file);
  // Saves what was added (as Save).
  ~TPictureCache();
  TPictureCache(const TPictureCache&) = delete;
  TPictureCache& operator=(const TPictureCache&) = delete;

  // Writes the file when pictures were added since it was read or written;
  // false when it could not be written.
  bool Save();
  // How many pictures it holds.
  int Count() const;

 private:
  QString file_;
};

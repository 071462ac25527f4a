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

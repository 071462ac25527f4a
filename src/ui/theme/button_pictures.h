// Pictures of buttons, menu items and edit buttons, by name: the given one,
// or the control's field name (the part of its name after the first "_"),
// else that name without its trailing digits. Main thread.
#pragma once

#include <QList>
#include <QString>

class QObject;
class QWidget;

// Gives the control the picture; false when there is no such picture or the
// control's class takes none.
bool LoadButtonPicture(QObject* control, const QString& pictureName);
// By the control's own name as above.
bool AssignButtonPicture(QObject* control);
// AssignButtonPicture for every child of owner whose exact class is listed.
void AssignPicturesByClass(const QList<const char*>& classNames, QObject* owner);

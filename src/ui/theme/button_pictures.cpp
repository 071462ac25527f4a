/*
 * Puts named pictures on controls as icons. AssignPicturesByClass hands matching children to
 * AssignButtonPicture, which derives names from the object name and takes a false from
 * LoadButtonPicture as the sign to try the shorter one.
 */
#include "ui/theme/button_pictures.h"

#include <QAbstractButton>
#include <QAction>
#include <QToolButton>

#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "ui/control_registry.h"
#include "ui/controls/edit_btn.h"
#include "ui/theme/picture_store.h"

bool LoadButtonPicture(QObject* control, const QString& pictureName) {
  if (!control || !HasPicture(pictureName)) return false;
  const QIcon icon = PictureIcon(pictureName);
  if (auto* edit = qobject_cast<TEditBtn*>(control)) {
    edit->Button()->setIcon(icon);
    return true;
  }
  if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->setIcon(icon);
    return true;
  }
  if (auto* action = qobject_cast<QAction*>(control)) {
    action->setIcon(icon);
    return true;
  }
  return false;
}

bool AssignButtonPicture(QObject* control) {
  if (!control) return false;
  const std::string field = FieldNameOfControl(StrToUTF8(control->objectName()));
  if (LoadButtonPicture(control, UTF8ToStr(field))) return true;
  // With no picture "Save2", a field of that name gets "Save".
  return LoadButtonPicture(control, UTF8ToStr(StripTrailingDigits(field)));
}

void AssignPicturesByClass(const QList<const char*>& classNames, QObject* owner) {
  if (!owner) return;
  // findChildren walks the whole tree below owner; the class name must match exactly, so a
  // subclass of a listed class is passed over.
  for (QObject* child : owner->findChildren<QObject*>())
    for (const char* name : classNames)
      if (qstrcmp(child->metaObject()->className(), name) == 0) AssignButtonPicture(child);
}

// Form translation: captions, hints and empty-field prompts of a window's
// controls and menu items from the translation rows, found by the object
// name (trailing digits stripped first, then the whole name). Only the
// classes of the program's table are touched, by exact class; the texts
// built into the window stay where no row (or an empty value) exists.
// Main thread.
#pragma once

#include <QList>

class QObject;
class QWidget;
class TBasicData;

// Translates the controls and menu items under form, or only the given
// objects when the list is not empty (form may then be null). False, and
// nothing changed, when the table holds no control texts or when there is
// neither a form nor a list.
bool TranslateForm(QWidget* form, TBasicData* translator, const QList<QObject*>& controls = {});


// Form translation: captions, hints and empty-field prompts of a window's
// controls and menu items from the translation rows, found by the object
// name (trailing digits stripped first, then the whole name). Controls are
// matched by base class, so subclasses, check boxes and combo boxes are
// translated as their base; a control without a caption of its own (an
// edit, a combo, a list) takes the row's text as its accessible name. The
// texts built into the window stay where no row (or an empty value) exists.
// Main thread.
#pragma once

#include <QList>

class QObject;
class QPushButton;
class QWidget;
class TBasicData;

// Translates the controls and menu items under form, or only the given
// objects when the list is not empty (form may then be null). False, and
// no text changed, when the table holds no control texts or when there is
// neither a form nor a list. Picture-only buttons under form are named
// after their hint in every case.
bool TranslateForm(QWidget* form, TBasicData* translator, const QList<QObject*>& controls = {});

// Gives picture-only buttons and tabs the accessible name of their hint
// where they have no caption and no name.
void NameControlsForAccessibility(QWidget* form);

// Gives each push button of the window without a mnemonic one: the first
// letter of its caption that no other button of the window uses, so that
// Alt with that letter presses it in every language. Of the program's own
// button kinds only those marked with MarkForMnemonic take part.
void GiveButtonsMnemonics(QWidget* form);
// A glow button whose caption the style draws (a dialog's Ok, Apply, Cancel).
void MarkForMnemonic(QPushButton* button);

// The foot of the data dialogs (the data-file editor, import and export):
// Ok and Zrušit on the right, then the window's status bar of three panels.
#pragma once

class QWidget;
class TAdvToolBarFormPatched;
class TTolvaGlowButton;

struct TDialogFooter {
  QWidget* bottom = nullptr;
  TTolvaGlowButton* ok = nullptr;  // the default button
  TTolvaGlowButton* cancel = nullptr;
};

// Adds the button row and the status bar to the form's layout and gives the
// buttons their pictures.
TDialogFooter AddOkCancelFooter(TAdvToolBarFormPatched& form);

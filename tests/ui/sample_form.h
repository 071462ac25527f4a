// A window holding one of every own control, named as the translation rows
// know them; used by the translation, theme and screenshot tests.
#pragma once

#include "ui/base_form.h"

class QPushButton;
class TEditBtn;
class TTolvaGlowButton;
class TFormStatusBar;

class TSampleForm : public TAdvToolBarFormPatched {
  Q_OBJECT
 public:
  explicit TSampleForm(QWidget* parent = nullptr);

  QPushButton* cancelButton;
  TTolvaGlowButton* prevButton1;
  TTolvaGlowButton* prevButton2;
  TEditBtn* searchEdit;
  QPushButton* unknownButton;
  TFormStatusBar* statusBar;
};

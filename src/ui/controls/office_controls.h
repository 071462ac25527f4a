// The program's kinds of check box, group box and tab set: plain Qt controls
// under names of their own, so that the theme and the form translation can
// tell them from the standard ones.
#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QTabBar>

class TOfficeCheckBox : public QCheckBox {
  Q_OBJECT
 public:
  using QCheckBox::QCheckBox;
};

// Its caption is shown with two blanks on each side.
class TOfficeGroupBox : public QGroupBox {
  Q_OBJECT
 public:
  using QGroupBox::QGroupBox;
};

class TOfficeTabSet : public QTabBar {
  Q_OBJECT
 public:
  using QTabBar::QTabBar;
};

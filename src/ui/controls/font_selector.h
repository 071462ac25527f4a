// TOfficeFontSelector: a drop-down list of the installed font families under
// a name of its own, so that the theme can tell it from other combo boxes.
#pragma once

#include <QFontComboBox>

class TOfficeFontSelector : public QFontComboBox {
  Q_OBJECT
 public:
  explicit TOfficeFontSelector(QWidget* parent = nullptr);
};

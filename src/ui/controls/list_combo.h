// TListCombo: a drop-down list with an attached label.
#pragma once

#include "ui/controls/labeled_field.h"

class QComboBox;

class TListCombo : public TLabeledField {
  Q_OBJECT
 public:
  explicit TListCombo(QWidget* parent = nullptr);
  QComboBox* Combo() const { return combo_; }

 private:
  QComboBox* combo_;
};

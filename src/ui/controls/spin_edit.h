// TSpinEdit: a whole-number field with up and down arrows and an attached label.
#pragma once

#include "ui/controls/labeled_field.h"

class QSpinBox;

class TSpinEdit : public TLabeledField {
  Q_OBJECT
 public:
  explicit TSpinEdit(QWidget* parent = nullptr);
  QSpinBox* Spin() const { return spin_; }
  int value() const;
  void setValue(int value);
  void setRange(int minimum, int maximum);

 private:
  QSpinBox* spin_;
};

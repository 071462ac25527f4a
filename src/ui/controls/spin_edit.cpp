/*
 * Hands a child QSpinBox to the labeled field and forwards value and range to it.
 */
#include "ui/controls/spin_edit.h"

#include <QSpinBox>

TSpinEdit::TSpinEdit(QWidget* parent) : TLabeledField(parent), spin_(new QSpinBox(this)) {
  spin_->setObjectName(QStringLiteral("spin"));
  spin_->setAlignment(Qt::AlignRight);
  SetField(spin_);
  // Focus given to the whole control lands in the spin box.
  setFocusProxy(spin_);
}

int TSpinEdit::value() const { return spin_->value(); }
// QSpinBox clamps to its range, 0 to 99 by default, so set a wider range first.
void TSpinEdit::setValue(int value) { spin_->setValue(value); }
void TSpinEdit::setRange(int minimum, int maximum) { spin_->setRange(minimum, maximum); }

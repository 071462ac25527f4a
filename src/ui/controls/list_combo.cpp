/*
 * Hands a child QComboBox to the labeled field as its field.
 */
#include "ui/controls/list_combo.h"

#include <QComboBox>

TListCombo::TListCombo(QWidget* parent) : TLabeledField(parent) {
  combo_ = new QComboBox(this);
  combo_->setObjectName(QStringLiteral("combo"));
  SetField(combo_);
}

/*
 * Keeps a label and an input control in one box layout. SetField has to come before the first call
 * that makes the label, since Label takes the buddy from the field then; SetLabelText makes one
 * too.
 */
#include "ui/controls/labeled_field.h"

#include <QBoxLayout>
#include <QLabel>

TLabeledField::TLabeledField(QWidget* parent) : QWidget(parent) {
  layout_ = new QBoxLayout(QBoxLayout::TopToBottom, this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(2);
}

void TLabeledField::SetField(QWidget* field) {
  field_ = field;
  layout_->addWidget(field, 1);
  setFocusProxy(field);
}

QLabel* TLabeledField::Label() {
  if (!label_) {
    label_ = new QLabel(QStringLiteral(" "), this);
    // The name is copied once, so the field's own object name must already be set.
    label_->setObjectName(objectName() + QStringLiteral("_label"));
    label_->setBuddy(field_);
    layout_->insertWidget(0, label_, 0);
  }
  return label_;
}

void TLabeledField::SetLabelPosition(LabelPosition position) {
  position_ = position;
  // The label is always item 0, so turning the direction is enough to move it.
  layout_->setDirection(position == LabelPosition::Top ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

QString TLabeledField::LabelText() const { return label_ ? label_->text() : QString(); }
void TLabeledField::SetLabelText(const QString& text) { Label()->setText(text); }
void TLabeledField::SetLabelMargin(int pixels) { layout_->setSpacing(pixels); }

/*
 * Holds what all editor fields share: tying the control to its registry entry, label and hint
 * text, display state and sizing. The constructor writes the column's name, language index and
 * type code into the entry. The stored value lives in that entry too, so the field holds no copy
 * and StoredValue sees whatever was last put there. The label calls act on labeled controls only;
 * for others the label reads empty and setting it does nothing.
 */
#include "ui/editor/editor_field.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QWidget>

#include "ui/control_registry.h"
#include "ui/controls/labeled_field.h"

namespace {
// Room between a label and its input.
constexpr int kLabelGap = 6;
}  // namespace

// Numbers other than 1 and 2 give an editable field, so a display value of 3 does too.
TFieldDisplay FieldDisplayOf(std::uint8_t display) {
  switch (display) {
    case 1: return TFieldDisplay::ReadOnly;
    case 2: return TFieldDisplay::Hidden;
    default: return TFieldDisplay::Editable;
  }
}

TEditorField::TEditorField(const TFieldSetup& setup, QWidget* control)
    : column_(setup.column), language_(setup.language), control_(control) {
  TControlData* entry = AllControls().GetObject(control_);
  entry->FieldName = column_.FieldName;
  entry->Index = language_;
  entry->TypeCode = column_.TypeCode;
}

TEditorField::~TEditorField() = default;

QString TEditorField::Label() const {
  if (auto* labeled = qobject_cast<TLabeledField*>(control_)) return labeled->LabelText().replace('\n', ' ');
  return {};
}

void TEditorField::SetLabel(const QString& text) {
  if (auto* labeled = qobject_cast<TLabeledField*>(control_)) labeled->SetLabelText(text);
}

QString TEditorField::Hint() const { return control_->toolTip(); }

void TEditorField::SetHint(const QString& text) {
  control_->setToolTip(text);
  control_->setAccessibleDescription(text);
}

void TEditorField::SetDisplay(TFieldDisplay display) {
  // The languages of a text are edited together: one of them alone is never greyed or hidden.
  if (PerLanguage()) return;
  // The former state decides about show(): it runs only when leaving Hidden, so a change between
  // Editable and ReadOnly leaves the visibility alone.
  const TFieldDisplay before = display_;
  display_ = display;
  control_->setEnabled(display != TFieldDisplay::ReadOnly);
  if (display == TFieldDisplay::Hidden) control_->hide();
  else if (before == TFieldDisplay::Hidden) control_->show();
  if (auto* labeled = qobject_cast<TLabeledField*>(control_); labeled && display == TFieldDisplay::ReadOnly)
    labeled->Label()->setEnabled(true);
}

void TEditorField::PlaceInRow(QGridLayout& grid, int row, int column, int span) const {
  grid.addWidget(control_, row, column, 1, span, Qt::AlignLeft | Qt::AlignVCenter);
}

void TEditorField::SizeTo(int labelRoom, int inputWidth) {
  auto* labeled = qobject_cast<TLabeledField*>(control_);
  if (!labeled) return;
  // The gap is taken out of the label room, which keeps the inputs aligned: with a room of 120 and
  // an input of 200 the label gets 114, the margin 6 and the whole control 320.
  labeled->Label()->setFixedWidth(labelRoom - kLabelGap);
  labeled->SetLabelMargin(kLabelGap);
  control_->setFixedWidth(labelRoom + inputWidth);
}

const std::string& TEditorField::StoredValue() const { return AllControls().GetObject(control_)->Value; }

void TEditorField::SetStoredValue(const std::string& value) { AllControls().GetObject(control_)->Value = value; }

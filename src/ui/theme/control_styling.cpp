/*
 * Adjusts single properties of controls that already exist: label colour, font and margin, button
 * icons and flags. The routines accept a null control and then do nothing, or answer false or an
 * empty text.
 */
#include "ui/theme/control_styling.h"

#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "ui/controls/edit_btn.h"
#include "ui/controls/labeled_field.h"
#include "ui/measure_helpers.h"
#include "ui/ui_context.h"

void StyleEditLabel(TLabeledField* field, TColor color) {
  if (!field) return;
  field->Label()->setStyleSheet(QStringLiteral("color: %1;").arg(ColorToHtml(color)));
}

void StyleComboLabel(TLabeledField* combo, TColor color) {
  if (!combo) return;
  StyleEditLabel(combo, color);
  if (StandardDPI()) return;
  QFont font = combo->Label()->font();
  // Works from the label's present size, so a second call would take off another point.
  font.setPointSizeF(font.pointSizeF() - 1);
  combo->Label()->setFont(font);
}

void AlignEditLabelMargin(TLabeledField* field, int a, int b) {
  if (!field) return;
  QLabel* label = field->Label();
  // The label stays where it is and its left margin makes up the difference: a + b = 15 with the
  // label at x = 3 gives 12. A label already past that point gets 0.
  label->setContentsMargins(std::max(0, a + b - label->x()), 0, 0, 0);
}

void SetGlowButtonEnabled(QPushButton* button, bool enabled) {
  if (!button) return;
  if (!enabled && !button->icon().isNull() && !button->property("greyedIcon").toBool()) {
    // The disabled state gets a grey copy of the picture (once; a given one stays).
    QIcon icon = button->icon();
    // Each size gets its own grey copy, added for the disabled state alone, so the normal pictures
    // stay in the icon.
    for (const QSize& size : icon.availableSizes()) {
      const QImage grey = PngToGray(icon.pixmap(size).toImage(), 255);
      icon.addPixmap(QPixmap::fromImage(grey), QIcon::Disabled);
    }
    button->setIcon(icon);
    button->setProperty("greyedIcon", true);
  }
  button->setEnabled(enabled);
}

bool IsButtonEnabled(const QPushButton* button) { return button && button->isEnabled(); }

void StyleEditButtonFlat(TEditBtn* edit) {
  if (!edit) return;
  edit->Button()->setAutoRaise(true);
  edit->Button()->setFocusPolicy(Qt::NoFocus);
  edit->Button()->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
  edit->Button()->update();
}

QString GetComboItemText(const QComboBox* combo) {
  // An editable combo box can show typed text while no item is selected; the index check keeps
  // that out.
  return combo && combo->currentIndex() >= 0 ? combo->currentText() : QString();
}

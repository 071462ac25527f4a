#include "ui/controls/edit_btn.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

TEditBtn::TEditBtn(QWidget* parent) : TLabeledField(parent) {
  edit_ = new QLineEdit(this);
  edit_->setObjectName(QStringLiteral("edit"));
  // The button sits inside the edit, at its right end.
  button_ = new QToolButton(edit_);
  button_->setObjectName(QStringLiteral("button"));
  button_->setCursor(Qt::ArrowCursor);
  button_->setFocusPolicy(Qt::NoFocus);
  button_->setAutoRaise(true);
  auto* inner = new QHBoxLayout(edit_);
  inner->setContentsMargins(0, 0, 1, 0);
  inner->addStretch(1);
  inner->addWidget(button_);
  SetButtonVisible(false);
  SetField(edit_);
  connect(button_, &QToolButton::clicked, this, &TEditBtn::ButtonClicked);
}

QString TEditBtn::text() const { return edit_->text(); }
void TEditBtn::setText(const QString& text) {
  edit_->setText(text);
  // A long list picked into a read-only field reads from its start.
  if (edit_->isReadOnly()) edit_->setCursorPosition(0);
}
QString TEditBtn::emptyText() const { return edit_->placeholderText(); }
void TEditBtn::setEmptyText(const QString& text) { edit_->setPlaceholderText(text); }

void TEditBtn::SetButtonVisible(bool visible) {
  button_->setVisible(visible);
  // Typed text never runs under the button.
  edit_->setTextMargins(0, 0, visible ? button_->sizeHint().width() : 0, 0);
}

bool TEditBtn::ButtonVisible() const { return !button_->isHidden(); }

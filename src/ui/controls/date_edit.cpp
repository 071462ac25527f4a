/*
 * Couples a masked line edit with a pop-up calendar; the text is the only place where the date is
 * held. date() parses that text with format_, and setDate() writes it back padded for the mask.
 * Both depend on setDateFormat(), so the constructor calls it as soon as the edit is in place.
 */
#include "ui/controls/date_edit.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QToolButton>

#include "ui/theme/picture_store.h"
#include "ui/window_helpers.h"

TDateEdit::TDateEdit(QWidget* parent) : TLabeledField(parent) {
  edit_ = new QLineEdit(this);
  edit_->setObjectName(QStringLiteral("edit"));
  button_ = new QToolButton(edit_);
  button_->setObjectName(QStringLiteral("button"));
  button_->setFocusPolicy(Qt::NoFocus);
  button_->setCursor(Qt::ArrowCursor);
  button_->setIcon(PictureIcon(QStringLiteral("CALENDAR")));
  auto* inner = new QHBoxLayout(edit_);
  inner->setContentsMargins(0, 0, 1, 0);
  inner->addStretch(1);
  inner->addWidget(button_);
  edit_->setTextMargins(0, 0, button_->sizeHint().width(), 0);
  SetField(edit_);
  setDateFormat(QStringLiteral("d.M.yyyy"));
  connect(button_, &QToolButton::clicked, this, [this] { ShowCalendar(); });
}

void TDateEdit::setDateFormat(const QString& format) {
  // Read under the old format, before format_ changes, or the text might no longer parse.
  const QDate current = date();
  // The mask holds four year digits: a two-digit year pattern would read
  // "27" back as 1927 and show "27__".
  format_ = format;
  format_.replace(QRegularExpression(QStringLiteral("(?<!y)yy(?!y)")), QStringLiteral("yyyy"));
  edit_->setInputMask(DateEditMask(format));
  if (current.isValid()) setDate(current);
}

QDate TDateEdit::date() const {
  QString text = edit_->text();
  text.remove(QLatin1Char(' '));
  return QDate::fromString(text, format_);
}

void TDateEdit::setDate(const QDate& date) {
  // The mask wants two-digit places for day and month.
  QString format = format_;
  // Only single letters are doubled: "d.M.yyyy" becomes "dd.MM.yyyy", so 5 March 2024 is written
  // as 05.03.2024.
  format.replace(QRegularExpression(QStringLiteral("(?<![dM])([dM])(?![dM])")), QStringLiteral("\\1\\1"));
  edit_->setText(date.isValid() ? date.toString(format) : QString());
}

void TDateEdit::ShowCalendar() {
  // The calendar has no parent: closing deletes it, and the connection ends with this edit if that
  // goes first.
  auto* calendar = new QCalendarWidget();
  calendar->setAttribute(Qt::WA_DeleteOnClose);
  calendar->setWindowFlags(Qt::Popup);
  if (date().isValid()) calendar->setSelectedDate(date());
  connect(calendar, &QCalendarWidget::clicked, this, [this, calendar](QDate picked) {
    setDate(picked);
    calendar->close();
  });
  calendar->move(edit_->mapToGlobal(edit_->rect().bottomLeft()));
  calendar->show();
}

// TDateEdit: a masked date edit with a calendar button and an attached label.
#pragma once

#include <QDate>

#include "ui/controls/labeled_field.h"

class QLineEdit;
class QToolButton;

class TDateEdit : public TLabeledField {
  Q_OBJECT
 public:
  explicit TDateEdit(QWidget* parent = nullptr);

  QLineEdit* Edit() const { return edit_; }
  QToolButton* Button() const { return button_; }
  // The date the text reads as in the short date format; invalid when none.
  QDate date() const;
  void setDate(const QDate& date);
  QString dateFormat() const { return format_; }
  void setDateFormat(const QString& format);

 private:
  void ShowCalendar();

  QLineEdit* edit_;
  QToolButton* button_;
  QString format_;
};

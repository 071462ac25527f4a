// TEditBtn: a one-line edit with an embedded button and an attached label;
// the window helpers prepare it for picking, numbers, ranges, passwords and
// file paths.
#pragma once

#include "ui/controls/labeled_field.h"

class QLineEdit;
class QToolButton;

class TEditBtn : public TLabeledField {
  Q_OBJECT
 public:
  explicit TEditBtn(QWidget* parent = nullptr);

  QLineEdit* Edit() const { return edit_; }
  QToolButton* Button() const { return button_; }
  QString text() const;
  void setText(const QString& text);
  // The grey prompt shown while the field is empty.
  QString emptyText() const;
  void setEmptyText(const QString& text);
  void SetButtonVisible(bool visible);
  bool ButtonVisible() const;

 signals:
  void ButtonClicked();

 private:
  QLineEdit* edit_;
  QToolButton* button_;
};

// TSearchEdit: the one-line edit a list is searched with; its search button
// sits before the text and is where windows open their search options.
#pragma once

#include <QLineEdit>

class QAction;

class TSearchEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TSearchEdit(QWidget* parent = nullptr);
  QAction* SearchButton() const { return searchButton_; }

 private:
  QAction* searchButton_;
};

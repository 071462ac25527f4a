// TMedit: asks the user for one to three texts: a panel of captioned edits
// shown in the query dialog. Main thread.
#pragma once

#include <QStringList>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

class QGroupBox;
class TEditBtn;

class TMedit : public QWidget {
  Q_OBJECT
 public:
  // editKind: the kind every edit is prepared with; fieldCount 1 to 3.
  TMedit(QWidget* owner, int editKind, int fieldCount, const QString& title, const QStringList& captions,
         const QStringList& defaults);
  // Shows the dialog: the texts, one per field, after Ok; nothing when cancelled.
  std::optional<std::vector<std::string>> Execute();

  int FieldCount() const { return fieldCount_; }
  QString DialogTitle() const { return title_; }
  QWidget* Panel() const { return cPanel_; }
  TEditBtn* Edit(int index) const { return edits_[index]; }

 private:
  int fieldCount_;
  QString title_;
  QWidget* cPanel_;
  QGroupBox* gb_;
  TEditBtn* edits_[3];
};

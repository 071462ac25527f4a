// TCopyItemForm: copies one record of a list under a new name that no row of
// the table has yet (proposed as "name (N)"), as a new record in the
// customer's schema; for products, document templates and add-ons the files
// can go with it (the service copies them, told by the upload list).
// Main thread.
#pragma once

#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "store/load_data.h"

class QCheckBox;
class QLabel;
class QWidget;
class TBasicData;
class TEditBtn;

// The first "name (N)" from N = 1 up for which taken answers false.
std::string ProposeUniqueName(const std::string& name, const std::function<bool(const std::string&)>& taken);
// The field that names a record of the table ("t" or the first column for unlisted tables).
std::string CopyNameField(TBasicData& table);

class TCopyItemForm {
 public:
  TCopyItemForm(QWidget* owner, TBasicData& table, std::int64_t sourceId);
  ~TCopyItemForm();
  TCopyItemForm(const TCopyItemForm&) = delete;
  TCopyItemForm& operator=(const TCopyItemForm&) = delete;

  bool RowExists() const { return rowExists_; }
  // Shows the dialog and copies on Ok; true when the copy was saved.
  bool Execute();
  // The typed name is refused when a row has it (error shown, focus set); true when free.
  bool CheckName();
  // Saves the copy under the typed name; withFiles only where files are offered.
  bool CopyRecord(bool withFiles);
  // Whether the table offers copying the files, and whether the box starts ticked.
  bool OffersFiles() const;
  bool FilesTickedAtStart() const;

  QWidget* Panel() const { return panel_.get(); }
  TEditBtn* NameEdit() const { return edtNewItem_; }
  QLabel* SourceLabel() const { return lblOldItem_; }
  const std::string& NameField() const { return nameField_; }

 private:
  bool Taken(const std::string& name) const;

  QPointer<QWidget> owner_;
  TBasicData& table_;
  std::int64_t sourceId_;
  bool rowExists_ = false;
  std::string nameField_;
  std::string sourceName_;
  std::unique_ptr<QWidget> panel_;
  QLabel* lblOldItem_ = nullptr;
  TEditBtn* edtNewItem_ = nullptr;
};

// The window services' copy of a list's record.
void CopyListRecord(TBasicData* table, std::int64_t id, QWidget* owner);

// TCopyFrm: copies or moves one product of a data file into a data file of
// the user's choice (the same one or another). Its panel asks for the target
// file and the two workplace options inside the query dialog; the data
// service does the copy and the new row is merged into the store. Main thread.
#pragma once

#include <QPointer>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "records/recent_files.h"
#include "store/service_operations.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QWidget;
class TBasicData;

// Whether an item is copied into the target file or moved there.
enum class TItemTransfer { Copy, Move };

class TCopyFrm {
 public:
  // target null: a copy goes into the source file itself.
  TCopyFrm(QWidget* grid, TItemTransfer transfer, std::int64_t itemId, TBasicData* target, TBasicData& source);
  ~TCopyFrm();
  TCopyFrm(const TCopyFrm&) = delete;
  TCopyFrm& operator=(const TCopyFrm&) = delete;

  // The item was there when the form was made; only then may it run.
  bool RowExists() const { return rowExists_; }
  // Asks, sends and reports; true when the service copied the item.
  bool ExecuteCopy();
  // The request of the current choices.
  TCopyItemRequest BuildCopyRequest() const;

  QWidget* Panel() const { return panel_.get(); }
  QComboBox* FileBox() const { return cmbFile_; }
  QCheckBox* AouFill() const { return chckAoufill_; }
  QCheckBox* AouVals() const { return chckAouvals_; }

 private:
  void BuildPanel();
  // chck_aouvals only counts while chck_aoufill is checked.
  void AoufillClicked();
  bool FillFiles();
  QString ItemText(std::int64_t id, TBasicData& table) const;

  QPointer<QWidget> grid_;
  bool move_;
  std::int64_t itemId_;
  TBasicData* target_;
  TBasicData& source_;
  bool rowExists_ = false;
  std::unique_ptr<QWidget> panel_;
  QGroupBox* gbTargetfile_ = nullptr;
  QGroupBox* gbAou_ = nullptr;
  QComboBox* cmbFile_ = nullptr;
  QCheckBox* chckAoufill_ = nullptr;
  QCheckBox* chckAouvals_ = nullptr;
  std::vector<TRegisterFileRow> files_;  // the list's entries, in its order
};

// The result message's content: the old and the new product with ".." between.
QString CopyResultText(const QString& oldItem, const QString& newItem);

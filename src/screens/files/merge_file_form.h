// TMergeFileForm: merges two or more data files into a new one. The user
// names the new file, ticks the files to merge and chooses whether the
// sources are deleted afterwards; the program writes a new data-file record
// carrying that order and the service merges. Its panel is hosted in the
// program's query dialog. Main thread.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "screens/table_list_rules.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QWidget;
class TAllData;
class TJSONData;
struct TRecordEditorCall;

// What the close check of the merge dialog finds wrong.
enum class TMergeCheck { Ok, NameMissing, NameTaken, FilesMissing, TooFewFiles };
// The close check: a new name no data file bears (in any company) and at
// least two files ticked (counted, not read from a text).
TMergeCheck CheckMergeOrder(TAllData& tables, const std::string& name, std::size_t chosenFiles);

class TMergeFileForm {
 public:
  explicit TMergeFileForm(QWidget* owner);
  ~TMergeFileForm();

  // Shows the panel; on Ok writes the record. True when it was saved.
  bool Execute();
  // The panel's controls (tests fill them).
  QWidget* Panel() const { return panel_.get(); }
  QLineEdit* NewName() const { return edt_newfile_; }
  QListWidget* Files() const { return edt_merge_; }
  QCheckBox* DeleteAfter() const { return chck_delaftermerge_; }
  // The close check with its message and focus; false keeps the dialog open.
  bool QueryClose();
  // Writes the new record with the merge order and saves it (waited for).
  bool WriteMergeRecord();
  TJSONData* Record() const { return record_.get(); }

 private:
  std::vector<std::string> ChosenFileNames() const;

  QWidget* owner_;
  std::unique_ptr<QWidget> panel_;
  QLineEdit* edt_newfile_ = nullptr;
  QListWidget* edt_merge_ = nullptr;
  QCheckBox* chck_delaftermerge_ = nullptr;
  QString dialogText_;
  std::unique_ptr<TJSONData> record_;
};

// The data-file table's editor: "btn_merge" merges, any other command edits one file.
bool EditDataFileRecord(const TRecordEditorCall& call);
// The data-file table's list and copy rules.
TTableListRuleSet DataFileListRules();

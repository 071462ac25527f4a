// TFileForm: the editor of one data file of the files table: its name and,
// for a new file, its company and whether it starts empty or as a copy of
// another data file (with or without the workplace data). The service
// creates, renames or copies the file when the record is saved. The update
// pull rests while the editor is open. Main thread.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/base_form.h"
#include "ui/editor/pull_pause.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class TAllData;
class TBasicData;
class TJSONData;
class TLabelPanel;
class TTolvaGlowButton;

// A data file the new one may copy.
struct TFileFormSource {
  std::int64_t id = 0;
  std::string name, fileName;
  std::int64_t companyId = 0;
};

// The schema new and changed rows of the files table are written in.
std::string DataFileSchema(const TBasicData& files);

// The name check of a data file: empty or, within its company, taken by
// another file (exact comparison). Other companies' files may bear it.
enum class TFileNameCheck { Ok, Empty, Taken };
TFileNameCheck CheckDataFileName(TAllData& tables, const std::string& name, std::int64_t companyId,
                                 std::int64_t ownId);

class TFileForm : public TAdvToolBarFormPatched {
  Q_OBJECT
 public:
  // fileId -1: a new data file.
  TFileForm(QWidget* owner, std::int64_t fileId);
  ~TFileForm() override;

  bool Ready() const { return ready_; }
  bool Modified() const { return modified_; }
  // The companies offered (new file) and the files that can be copied.
  const std::vector<std::pair<std::int64_t, QString>>& Companies() const { return companies_; }
  const std::vector<TFileFormSource>& Sources() const { return sources_; }
  // Ok: checks the name, writes the fields and saves; false keeps the editor open.
  bool OkClick();
  // The record as last written (tests read its fields).
  TJSONData* Record() const { return record_.get(); }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildControls();
  void BuildNewFileBox(QWidget* body);
  void ShowTexts(TBasicData& files);
  void ConnectControls();
  void FillLists();
  void CopyChoiceChanged();
  void Changed();

  std::int64_t fileId_;
  TPullPause pullPause_;
  std::unique_ptr<TJSONData> record_;
  bool ready_ = false;
  bool modified_ = false;
  bool firstShow_ = true;
  std::vector<std::pair<std::int64_t, QString>> companies_;
  std::vector<TFileFormSource> sources_;
  TLabelPanel* panelTop_ = nullptr;
  QLineEdit* edt_name_ = nullptr;
  QComboBox* cmb_no_ = nullptr;
  QWidget* companyRow_ = nullptr;
  QGroupBox* newfile_gb_ = nullptr;
  QRadioButton* efile_rb_ = nullptr;
  QRadioButton* cfile_rb_ = nullptr;
  QComboBox* cmb_file_ = nullptr;
  QCheckBox* chck_remaou_ = nullptr;
  TTolvaGlowButton* btn_ok_ = nullptr;
  TTolvaGlowButton* btn_cancel_ = nullptr;
};

// Saves a data-file record and waits for the service; a failure is shown
// (no connection, or the service's refusal) and false returned.
bool SaveDataFileRecord(TJSONData& record);

// Opens the editor modally; true when the data file was saved.
bool EditDataFile(QWidget* owner, std::int64_t fileId);

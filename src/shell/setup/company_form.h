// TCompanyForm: edits one company of the customer (name, address, emergency
// contacts, position, flag, logo and watermark) in a panel hosted by the query
// dialog. The register mode edits what the company's notifications to the
// chemicals register need: the "ch" identity and address, the register's
// contact person and account. Logo and watermark go up while the form is
// open and travel with the save. Main thread.
#pragma once

#include <QPointer>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "store/file_upload.h"

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class QWidget;
class TEditBtn;
class TJSONData;
class TMessageWindow;
struct TRecordEditorCall;
struct TWindowMessage;

enum class TCompanyFormMode : std::uint8_t { Normal, Register };

// The upload kinds of the company's pictures (sent as "logo" and "watermark").
inline constexpr std::uint8_t kCompanyLogoUpload = 66;
inline constexpr std::uint8_t kCompanyWatermarkUpload = 69;

class TCompanyForm {
 public:
  // companyId -1: a new company.
  TCompanyForm(QWidget* owner, TCompanyFormMode mode, std::int64_t companyId);
  ~TCompanyForm();
  TCompanyForm(const TCompanyForm&) = delete;
  TCompanyForm& operator=(const TCompanyForm&) = delete;

  // The company table exists and holds the row.
  bool Ready() const { return record_ != nullptr; }
  // Shows the dialog; true when it closed with Ok after a save.
  bool Execute();

  // The checks of Ok in order: the control of the first failure (its error shown), null when all pass.
  QWidget* Validate();
  // Writes the controls into the record and saves it with the uploads; false when not sent.
  bool Save();
  // What Ok does; true when the dialog may close.
  bool Accept();
  bool Changed() const { return changed_; }
  TCompanyFormMode Mode() const { return mode_; }

  // The company register's answer for the number in source's text; true when the fields took it.
  bool LookupRegistry(TEditBtn* source);
  // Puts the fields of a register answer ({"Status":"Ok",...}) into the edits; false for any other answer.
  bool ApplyRegistryAnswer(const std::string& answer);
  // The position picker for the address (city and street must be filled); true when a position was taken.
  bool PickPosition();
  // Checks the picture and starts its upload (kind: logo or watermark); an empty path asks for a file.
  bool ChooseUpload(std::uint8_t kind, const QString& path);
  void HandleMessage(TWindowMessage& message);

  QWidget* Panel() const { return panel_.get(); }
  // The edit of a control name's field ("n" → edt_n); null when the form has none.
  TEditBtn* EditOf(const std::string& field) const;
  QCheckBox* FlagBox() const { return flag_; }
  QGroupBox* Group(const char* name) const;
  const TFileUpload& Uploads() const { return uploads_; }
  TJSONData* Record() const { return record_.get(); }

 private:
  void BuildPanel();
  std::map<std::string, QGridLayout*> BuildGroups(QVBoxLayout& layout);
  void BuildFields(const std::map<std::string, QGridLayout*>& grids);
  void SetUpFieldButtons();
  void BuildOtherRow(QGridLayout& grid);
  void Fill();
  void WriteBack();
  void MarkChanged();
  void ShowUploadState();
  QString LabelOf(const std::string& field) const;
  bool IsNew() const { return companyId_ < 0; }

  QPointer<QWidget> owner_;
  TCompanyFormMode mode_;
  std::int64_t companyId_;
  std::unique_ptr<TJSONData> record_;
  bool changed_ = false;
  bool filling_ = false;
  std::unique_ptr<QWidget> panel_;
  std::unique_ptr<TMessageWindow> messages_;
  std::map<std::string, TEditBtn*> edits_;
  std::map<std::string, QGroupBox*> groups_;
  QLabel* panelTop_ = nullptr;
  QCheckBox* flag_ = nullptr;
  QPushButton* logoButton_ = nullptr;
  QPushButton* watermarkButton_ = nullptr;
  QProgressBar* progress_ = nullptr;
  TFileUpload uploads_;
};

// The editor of ldCompany rows for the window services' EditRecord; the list's function button opens the register mode.
bool EditCompanyRecord(const TRecordEditorCall& call);

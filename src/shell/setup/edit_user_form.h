// TEditUserForm: edits one user of the customer's account (login name,
// e-mail, companies, user type with rights, password) in a panel hosted by
// the query dialog. A user without the user-administration rights sees only
// the login group: name, e-mail and password. The password travels with the
// save as hashes. Main thread.
#pragma once

#include <QPointer>
#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "shell/setup/user_record.h"
#include "store/columns_info.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QWidget;
class TEditBtn;
class TJSONData;
struct TRecordEditorCall;

class TEditUserForm {
 public:
  // userId -1: a new user.
  TEditUserForm(QWidget* owner, std::int64_t userId);
  ~TEditUserForm();
  TEditUserForm(const TEditUserForm&) = delete;
  TEditUserForm& operator=(const TEditUserForm&) = delete;

  // The record could be made (the user table exists and holds the row).
  bool Ready() const { return record_ != nullptr; }
  // Shows the dialog; true when it closed with Ok and a change was saved.
  bool Execute();

  // The checks of Ok in order: the control of the first failure (its error shown), null when all pass.
  QWidget* Validate();
  // Writes the record and saves it; false when the service refused (its status in LastStatus()).
  bool SaveUser();
  // What Ok does: validate, save, show a failure; true when the dialog may close.
  bool Accept();
  int LastStatus() const;
  bool NeedPassword() const;
  bool RestrictedAdmin() const { return restrictedAdmin_; }
  // An administrator's record opened by a user administrator: shown, never saved.
  bool ReadOnly() const { return readOnly_; }
  bool Changed() const { return changed_; }

  QWidget* Panel() const { return panel_.get(); }
  TEditBtn* UserEdit() const { return edtUser_; }
  TEditBtn* PasswordEdit() const { return edtPassword_; }
  TEditBtn* NewPasswordEdit() const { return edtNewPassword_; }
  TEditBtn* MailEdit() const { return edtUserMail_; }
  TEditBtn* CompanyEdit() const { return edtCompany_; }
  QComboBox* TypeBox() const { return cmbUserTyp_; }
  QGroupBox* TypeGroup() const { return gbTyp_; }
  QGroupBox* RightsGroup() const { return gbUserOptions_; }
  QCheckBox* RightBox(int bit) const;
  // The stored companies value (a JSON list; empty: none chosen).
  std::string CompaniesValue() const;
  void SetCompaniesValue(const std::string& jsonList);

 private:
  void BuildPanel();
  void TranslatePanel();
  void WirePanel();
  void Fill();
  void ApplyUserType();
  void MarkChanged() { changed_ = true; }
  // The company lookup offers only these companies while the form exists.
  void NarrowCompanyLookup(const std::vector<std::int32_t>& companies);
  bool IsNew() const { return userId_ < 0; }
  TUserType ChosenType() const;

  QPointer<QWidget> owner_;
  std::int64_t userId_;
  std::unique_ptr<TJSONData> record_;
  bool restrictedAdmin_ = false;
  bool readOnly_ = false;
  bool changed_ = false;
  bool filling_ = false;
  std::unique_ptr<QWidget> panel_;
  QGroupBox* gbLogin_ = nullptr;
  QGroupBox* gbTyp_ = nullptr;
  QGroupBox* gbUserOptions_ = nullptr;
  TEditBtn* edtUser_ = nullptr;
  TEditBtn* edtPassword_ = nullptr;
  TEditBtn* edtNewPassword_ = nullptr;
  TEditBtn* edtUserMail_ = nullptr;
  TEditBtn* edtCompany_ = nullptr;
  QComboBox* cmbUserTyp_ = nullptr;
  std::map<int, QCheckBox*> rights_;
  // The company list's column definitions before the lookup was narrowed.
  std::optional<TColumnsInfo> companyColumns_;
};

// The editor of ldUser rows for the window services' EditRecord.
bool EditUserRecord(const TRecordEditorCall& call);
// The logged-in user's own record (the main window's user menu); true when saved.
bool EditLoggedInUser(QWidget* owner);

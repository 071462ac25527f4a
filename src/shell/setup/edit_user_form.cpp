// TEditUserForm: the user editor's panel, its checks and its save.
#include "shell/setup/edit_user_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>
#include <boost/json.hpp>

#include "core/data_module.h"
#include "foundation/field_validators.h"
#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "foundation/tolva_exception.h"
#include "records/editor_queries.h"
#include "records/lookup_texts.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/column_queries.h"
#include "store/json_data.h"
#include "ui/control_registry.h"
#include "ui/controls/edit_btn.h"
#include "ui/controls/office_controls.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/dialogs/query_dialog.h"
#include "ui/editor/edit_setup.h"
#include "ui/form_translation.h"
#include "ui/lists/lookup_list.h"
#include "ui/translation_rows.h"
#include "ui/ui_context.h"
#include "ui/window_services.h"

namespace json = boost::json;

namespace {

// Used both as the panel's helpContext property and for the dialog's help button, so the two open
// the same topic.
constexpr int kUserEditorHelp = 1700;
// The rights with a box of their own; the two administrator bits come with the user type.
constexpr int kUserEditorRightBits[] = {0, 1, 2, 3, 4, 5, 8};

// The JSON list in column "v" of a translation row; empty when it has none.
std::vector<QString> UserEditorListTexts(const char* key) {
  // Text that isn't valid JSON, or is JSON but no array, gives an empty list. Callers therefore
  // check the size before they index.
  std::vector<QString> texts;
  const std::string v = TranslatorFieldText(UiTables(), key, "v");
  json::error_code ec;
  const json::value list = json::parse(v, ec);
  if (ec || !list.is_array()) return texts;
  // An item that isn't a string becomes an empty text instead of being skipped, because callers
  // find texts by position.
  for (const auto& item : list.as_array())
    texts.push_back(item.is_string() ? UTF8ToStr(std::string(item.as_string())) : QString());
  return texts;
}

QString UserEditorText(const char* key, const char* field, const char* fallback) {
  const std::string text = TranslatorFieldText(UiTables(), key, field);
  return text.empty() ? QString::fromUtf8(fallback) : UTF8ToStr(text);
}

// A member that isn't a string comes back as its JSON text, so a "firmy" array of 3 and 7 reads
// "[3,7]", the form SetCompaniesValue takes. A missing member gives an empty string.
std::string UserEditorMemberText(const json::object& o, const char* name) {
  const auto* v = o.if_contains(name);
  if (!v) return {};
  return v->is_string() ? std::string(v->as_string()) : json::serialize(*v);
}

// Accepts the number as any JSON number type or as text, so 5 and "5" both give 5. A double loses
// its fraction, and a missing member counts as 0.
std::int64_t UserEditorMemberNumber(const json::object& o, const char* name) {
  const auto* v = o.if_contains(name);
  if (!v) return 0;
  if (v->is_int64()) return v->as_int64();
  if (v->is_uint64()) return static_cast<std::int64_t>(v->as_uint64());
  if (v->is_double()) return static_cast<std::int64_t>(v->as_double());
  std::int64_t n = 0;
  if (v->is_string()) TryTextToInt64(v->as_string(), n);
  return n;
}

// Shows the error first and then moves the focus, so the user lands in the refused field once the
// message is gone. The returned control is what Validate hands on as its failure.
QWidget* UserEditorRefuseAt(TEditBtn* field, TError code, std::vector<std::string> texts) {
  ETolvaException(code, std::move(texts)).ShowError();
  if (field) field->Edit()->setFocus();
  return field;
}

std::string UserEditorLabelOf(const TEditBtn* edit) { return StrToUTF8(edit->LabelText()); }

}  // namespace

// Order matters here: the panel must exist before the record is made from it, and the record
// before Fill reads it. If the user table or the row is missing, record_ stays null and Ready() is
// false.
TEditUserForm::TEditUserForm(QWidget* owner, std::int64_t userId) : owner_(owner), userId_(userId) {
  TAllData* tables = UiTables();
  TBasicData* users = tables ? tables->GetObject(ldUser) : nullptr;
  if (!users) return;
  BuildPanel();
  const tState& state = tables->State();
  const TUserRights& rights = state.User.UserRights;
  const bool administers = rights.Has(TUserRight::urAdmUsers) || rights.Has(TUserRight::urAdmin);
  // True for a user who may administer users but isn't a full administrator. It limits the types
  // offered, makes a company mandatory and locks administrators' records.
  restrictedAdmin_ = administers && !rights.Has(TUserRight::urAdmin);
  if (!administers) {
    // Such a user edits only name, e-mail and password.
    gbTyp_->hide();
    gbUserOptions_->hide();
  }
  record_ = TJSONData::CreateFromTemplate(panel_.get(), state.CustomerCode, users, userId_, TRecordLanguages::One, {}, "tolva");
  // Dropping an unusable record is what makes Ready() false, so the other methods need only test
  // record_ for null.
  if (!record_ || !record_->Valid || record_->RecordCount < 1) {
    record_.reset();
    return;
  }
  record_->Silent = true;
  Fill();
  if (restrictedAdmin_ && !state.User.Company.empty()) NarrowCompanyLookup(state.User.Company);
}

// The registry entry goes while the control is still alive, since panel_ is destroyed after this
// body. The company table is shared, so its columns are put back, but only if they were narrowed.
// Both steps cope with a constructor that stopped early.
TEditUserForm::~TEditUserForm() {
  if (edtCompany_) AllControls().Unregister({edtCompany_});
  TAllData* tables = UiTables();
  if (TBasicData* companies = tables ? tables->GetObject(ldCompany) : nullptr; companies && companyColumns_)
    companies->SetColumnsInfo(*companyColumns_);
}

void TEditUserForm::NarrowCompanyLookup(const std::vector<std::int32_t>& companies) {
  TBasicData* table = UiTables()->GetObject(ldCompany);
  if (!table) return;
  if (table->ColumnsInfo().empty()) table->RefreshColumnsInfo();
  TColumnsInfo cols = table->ColumnsInfo();
  // With no columns there is nothing to filter, and companyColumns_ stays unset, so the destructor
  // restores nothing.
  if (cols.empty()) return;
  // Saved before the filter is added; the destructor would otherwise put the narrowed columns
  // back.
  companyColumns_ = cols;
  // Identifiers are numbers, written as such: nothing typed reaches the filter.
  std::string list = "(";
  // Companies 3 and 7 give "(3,7)". The caller has made sure the list isn't empty.
  for (std::size_t i = 0; i < companies.size(); ++i) list += (i ? "," : "") + std::to_string(companies[i]);
  list += ")";
  SetColumnsFilter(cols, {"id"}, {list});
  table->SetColumnsInfo(cols);
}

// Creates the controls with built-in Czech texts, then translates them, then connects their
// signals. The object names matter: TranslateForm finds its texts by them.
void TEditUserForm::BuildPanel() {
  panel_ = std::make_unique<QWidget>();
  panel_->setObjectName(QStringLiteral("cPanel"));
  panel_->setProperty("helpContext", kUserEditorHelp);
  auto* layout = new QVBoxLayout(panel_.get());
  layout->setContentsMargins(0, 0, 0, 0);

  gbLogin_ = new TOfficeGroupBox(QStringLiteral("Přihlášení"), panel_.get());
  gbLogin_->setObjectName(QStringLiteral("gb_login"));
  auto* loginLayout = new QVBoxLayout(gbLogin_);
  edtUser_ = MakeEditBtn(gbLogin_, "edt_user", "Uživatel", ekText);
  edtPassword_ = MakeEditBtn(gbLogin_, "edt_password", "Heslo", ekPassword);
  edtNewPassword_ = MakeEditBtn(gbLogin_, "edt_newpassword", "Nové heslo", ekPassword);
  edtUserMail_ = MakeEditBtn(gbLogin_, "edt_usermail", "E-mail", ekText);
  for (TEditBtn* edit : {edtUser_, edtPassword_, edtNewPassword_, edtUserMail_}) loginLayout->addWidget(edit);
  layout->addWidget(gbLogin_);

  gbTyp_ = new TOfficeGroupBox(QStringLiteral("Typ uživatele"), panel_.get());
  gbTyp_->setObjectName(QStringLiteral("gb_typ"));
  auto* typLayout = new QVBoxLayout(gbTyp_);
  cmbUserTyp_ = new QComboBox(gbTyp_);
  cmbUserTyp_->setObjectName(QStringLiteral("cmb_usertyp"));
  cmbUserTyp_->addItems({QStringLiteral("Uživatel"), QStringLiteral("Správce uživatelů"), QStringLiteral("Administrátor")});
  typLayout->addWidget(cmbUserTyp_);
  edtCompany_ = MakeEditBtn(gbTyp_, "edt_company", "Firmy", ekPick);
  typLayout->addWidget(edtCompany_);
  layout->addWidget(gbTyp_);

  gbUserOptions_ = new TOfficeGroupBox(QStringLiteral("Práva"), panel_.get());
  gbUserOptions_->setObjectName(QStringLiteral("gb_useroptions"));
  auto* rightsLayout = new QGridLayout(gbUserOptions_);
  // Two boxes to a row: the third box has place 2 and goes to row 1, column 0. The map key is the
  // bit itself, not the place, so bit 8 is found under 8.
  int place = 0;
  for (int bit : kUserEditorRightBits) {
    auto* box = new QCheckBox(gbUserOptions_);
    box->setObjectName(QStringLiteral("chck_%1").arg(bit));
    rightsLayout->addWidget(box, place / 2, place % 2);
    rights_[bit] = box;
    ++place;
  }
  layout->addWidget(gbUserOptions_);
  TranslatePanel();
  WirePanel();
}

// Texts by control name, then the lists' texts and the password rows of a new or an existing user.
void TEditUserForm::TranslatePanel() {
  // The marking of edited values is off while the form is set up.
  const bool marked = UiSettings().Modified;
  UiSettings().Modified = false;
  if (TAllData* tables = UiTables()) TranslateForm(panel_.get(), tables->GetObject(ldTranslator));
  UiSettings().Modified = marked;
  // Texts are indexed by bit number, so bit 8 needs a list of at least nine entries. A box beyond
  // the end of the list shows its number instead.
  const std::vector<QString> rightTexts = UserEditorListTexts("userrights");
  for (auto& [bit, box] : rights_)
    box->setText(static_cast<std::size_t>(bit) < rightTexts.size() ? rightTexts[static_cast<std::size_t>(bit)]
                                                                  : QStringLiteral("%1").arg(bit));
  const std::vector<QString> typeTexts = UserEditorListTexts("usertypes");
  // Entries 0 to 2 are the combo's types, 3 is the title of the type group and 4 that of the
  // rights group. A shorter list is ignored as a whole and the earlier texts stay.
  if (typeTexts.size() > 4) {
    gbUserOptions_->setTitle(typeTexts[4]);
    gbTyp_->setTitle(typeTexts[3]);
    for (int i = 0; i < 3; ++i) cmbUserTyp_->setItemText(i, typeTexts[static_cast<std::size_t>(i)]);
  }
  // A new user types the password twice; an existing one the old and the new.
  const char* passwordRow = IsNew() ? "edt_password" : "edt_oldpassword";
  // For a new user both fields get the same label and hint, the second being the repetition. For
  // an existing user only the first is relabelled, as the old password; the second keeps its own
  // text.
  TEditBtn* passwordEdit = IsNew() ? edtNewPassword_ : edtPassword_;
  passwordEdit->SetLabelText(UserEditorText(passwordRow, "t", IsNew() ? "Heslo" : "Původní heslo"));
  passwordEdit->setEmptyText(UserEditorText(passwordRow, "t2", ""));
  if (IsNew()) {
    edtPassword_->SetLabelText(UserEditorText("edt_password", "t", "Heslo"));
    edtPassword_->setEmptyText(UserEditorText("edt_password", "t2", ""));
  }
}

// User edits set changed_, which decides whether Ok saves at all. The handlers stay silent while
// filling_ is set, so loading the record doesn't count as an edit.
void TEditUserForm::WirePanel() {
  TControlData* company = AllControls().GetObject(edtCompany_);
  company->SetLookupTable(ldCompany);
  QObject::connect(edtCompany_, &TEditBtn::ButtonClicked, edtCompany_, [this] { OpenLookupList(edtCompany_); });
  for (TEditBtn* edit : {edtUser_, edtPassword_, edtNewPassword_, edtUserMail_, edtCompany_})
    QObject::connect(edit->Edit(), &QLineEdit::textChanged, edit, [this] {
      if (!filling_) MarkChanged();
    });
  for (auto& [bit, box] : rights_)
    QObject::connect(box, &QCheckBox::toggled, box, [this] {
      if (!filling_) MarkChanged();
    });
  QObject::connect(cmbUserTyp_, &QComboBox::currentIndexChanged, cmbUserTyp_, [this] {
    // Runs during Fill too, because which controls are enabled must follow the type however it was
    // set.
    ApplyUserType();
    if (!filling_) MarkChanged();
  });
}

// Loads the record into the controls, then applies the limits of a restricted administrator, then
// locks a read-only record. It ends with changed_ cleared, so the form starts unedited.
void TEditUserForm::Fill() {
  filling_ = true;
  TAllData* tables = UiTables();
  const tState& state = tables->State();
  cmbUserTyp_->setCurrentIndex(0);
  const TJSONDataRecord record = record_->GetObject(0);
  const json::object empty;
  const json::object& doc = record.Document.is_object() ? record.Document.as_object() : empty;
  if (IsNew()) {
    // A new user starts with right 0, which also makes NeedPassword demand a password and an
    // e-mail.
    rights_[0]->setChecked(true);
  } else {
    edtUser_->setText(UTF8ToStr(UserEditorMemberText(doc, "username")));
    edtUserMail_->setText(UTF8ToStr(UserEditorMemberText(doc, "mail")));
    const std::string firms = UserEditorMemberText(doc, "firmy");
    // An empty list is stored as an empty string, so "no company" has one form here.
    SetCompaniesValue(firms == "[]" ? std::string() : firms);
    const std::int64_t level = UserEditorMemberNumber(doc, "userlevel");
    const TUserType type = UserTypeOfLevel(level);
    // A user administrator sees an administrator's record but cannot change it.
    readOnly_ = restrictedAdmin_ && type == TUserType::Admin;
    // Relies on the TUserType values matching the combo's order, the same order ChosenType reads
    // back: Rights 0, UserAdmin 1, Admin 2.
    cmbUserTyp_->setCurrentIndex(static_cast<int>(type));
    // One box per bit: a level of 5 ticks boxes 0 and 2. For the administrator types the boxes
    // aren't filled from the level.
    if (type == TUserType::Rights)
      for (auto& [bit, box] : rights_) box->setChecked((level >> bit) & 1);
  }
  if (restrictedAdmin_) {
    // A user administrator never makes an administrator.
    if (cmbUserTyp_->count() > 2 && !readOnly_) cmbUserTyp_->removeItem(2);
    if (cmbUserTyp_->currentIndex() < 0) cmbUserTyp_->setCurrentIndex(0);
    // The new user starts with the administrator's own companies, so ids 3 and 7 become "[3,7]".
    if (IsNew() && !state.User.Company.empty()) {
      json::array own;
      for (std::int32_t id : state.User.Company) own.push_back(id);
      SetCompaniesValue(json::serialize(own));
    }
  }
  // Called directly because the combo sends no signal when its index stays the same, as for a new
  // user at index 0.
  ApplyUserType();
  // The login edits become read-only rather than disabled, while the other two groups are disabled
  // whole. Accept and SaveUser test readOnly_ as well.
  if (readOnly_) {
    for (TEditBtn* edit : {edtUser_, edtPassword_, edtNewPassword_, edtUserMail_}) edit->Edit()->setReadOnly(true);
    gbTyp_->setEnabled(false);
    gbUserOptions_->setEnabled(false);
  }
  filling_ = false;
  changed_ = false;
}

std::string TEditUserForm::CompaniesValue() const {
  // The list of ids lives in the control's registry entry; the edit itself shows only the resolved
  // names.
  return AllControls().GetObject(edtCompany_)->Value;
}

// Sets the stored ids and the visible text together. Both must change, because Validate tests the
// text for a restricted administrator and SaveUser writes the ids.
void TEditUserForm::SetCompaniesValue(const std::string& jsonList) {
  AllControls().GetObject(edtCompany_)->Value = jsonList;
  TAllData* tables = UiTables();
  const std::string text =
      tables && !jsonList.empty() ? ResolveIdListText(*tables, jsonList, "n", ldCompany, tables->State().GetLanguage())
                                  : std::string();
  edtCompany_->setText(UTF8ToStr(text));
}

// Any index other than 1 or 2, including -1 for no selection, counts as Rights.
TUserType TEditUserForm::ChosenType() const {
  const int index = cmbUserTyp_->currentIndex();
  return index == 1 ? TUserType::UserAdmin : index == 2 ? TUserType::Admin : TUserType::Rights;
}

// Only enables or disables; ticks and companies are kept, so switching the type and back loses
// nothing. SaveUser leaves the companies out for an administrator.
void TEditUserForm::ApplyUserType() {
  const TUserType type = ChosenType();
  for (auto& [bit, box] : rights_) box->setEnabled(type == TUserType::Rights);
  edtCompany_->setEnabled(type != TUserType::Admin);
}

QCheckBox* TEditUserForm::RightBox(int bit) const {
  const auto it = rights_.find(bit);
  return it == rights_.end() ? nullptr : it->second;
}

// Both administrator types need a password; other users need one only when right 0 is ticked.
// Validate uses the answer for the e-mail as well. The lookup of 0 can't fail because bit 0 is in
// kUserEditorRightBits.
bool TEditUserForm::NeedPassword() const {
  return ChosenType() != TUserType::Rights || rights_.at(0)->isChecked();
}

int TEditUserForm::LastStatus() const { return record_ ? record_->LastStatus : 0; }

// Stops at the first failure, so the user sees one error at a time. The texts are trimmed as in
// SaveUser, so what is checked is what is saved.
QWidget* TEditUserForm::Validate() {
  const QString name = edtUser_->text().trimmed();
  if (name.isEmpty()) return UserEditorRefuseAt(edtUser_, TError::Err_Empty, {UserEditorLabelOf(edtUser_)});
  if (restrictedAdmin_ && edtCompany_->text().trimmed().isEmpty())
    return UserEditorRefuseAt(edtCompany_, TError::Err_Empty, {UserEditorLabelOf(edtCompany_)});
  TBasicData* users = UiTables() ? UiTables()->GetObject(ldUser) : nullptr;
  // The record's own id is passed so that an unchanged login name doesn't clash with itself.
  if (users && !IsUniqueInTable(*users, {{"username", StrToUTF8(name)}}, userId_, "id"))
    return UserEditorRefuseAt(edtUser_, TError::Err_Unique_Value, {UserEditorLabelOf(edtUser_)});
  const QString password = edtPassword_->text().trimmed();
  const QString repeated = edtNewPassword_->text().trimmed();
  // For an existing user the fields are the old and the new password: both filled means a change,
  // both empty keeps the current one. Whether the old one is right shows only in the service's
  // answer.
  if (!IsNew()) {
    if (!repeated.isEmpty() && password.isEmpty())
      return UserEditorRefuseAt(edtPassword_, TError::Err_Empty, {UserEditorLabelOf(edtPassword_)});
    if (!password.isEmpty() && repeated.isEmpty())
      return UserEditorRefuseAt(edtNewPassword_, TError::Err_Empty, {UserEditorLabelOf(edtNewPassword_)});
  } else if (NeedPassword()) {
    // For a new user the second field repeats the first, so the two must match.
    if (password.isEmpty()) return UserEditorRefuseAt(edtPassword_, TError::Err_Empty, {UserEditorLabelOf(edtPassword_)});
    if (repeated.isEmpty()) return UserEditorRefuseAt(edtNewPassword_, TError::Err_Empty, {UserEditorLabelOf(edtNewPassword_)});
    if (password != repeated) return UserEditorRefuseAt(edtNewPassword_, TError::Err_Value_same, {UserEditorLabelOf(edtNewPassword_)});
  }
  if (NeedPassword()) {
    const QString mail = edtUserMail_->text().trimmed();
    if (mail.isEmpty()) return UserEditorRefuseAt(edtUserMail_, TError::Err_Empty, {UserEditorLabelOf(edtUserMail_)});
    QString hint;
    // IsEmailListValid takes a list, so more than one address may be entered. Its hint goes into
    // the error text.
    if (!IsEmailListValid(mail, hint))
      return UserEditorRefuseAt(edtUserMail_, TError::Err_invalid_value, {UserEditorLabelOf(edtUserMail_), StrToUTF8(hint)});
  }
  // A user administrator must have at least one company, whoever edits the record. Here the stored
  // ids are tested, not the visible text.
  if (ChosenType() == TUserType::UserAdmin) {
    const std::string firms = CompaniesValue();
    if (firms.empty() || firms == "[]") return UserEditorRefuseAt(edtCompany_, TError::Err_Empty, {UserEditorLabelOf(edtCompany_)});
  }
  return nullptr;
}

// Copies the controls into the record and saves it. It does no checks of its own; Accept calls
// Validate first.
bool TEditUserForm::SaveUser() {
  if (!record_ || readOnly_) return false;
  // Nothing edited counts as success, and no request is sent.
  if (!changed_) return true;
  TAllData* tables = UiTables();
  const tState& state = tables->State();
  record_->SetValue(0, "username", json::value(StrToUTF8(edtUser_->text().trimmed())));
  record_->SetValue(0, "mail", json::value(StrToUTF8(edtUserMail_->text().trimmed().toLower())));
  const TUserType type = ChosenType();
  // The empty array stays for an administrator, for no companies and for a value that isn't a JSON
  // list, so "firmy" is written as an array in every case.
  json::value firms = json::array();
  if (const std::string value = CompaniesValue(); type != TUserType::Admin && !value.empty()) {
    json::error_code ec;
    json::value parsed = json::parse(value, ec);
    if (!ec && parsed.is_array()) firms = std::move(parsed);
  }
  record_->SetValue(0, "firmy", firms);
  // Rebuilds the mask from the boxes: 0, 2 and 8 ticked give 1 + 4 + 256 = 261. Disabled boxes
  // keep their ticks and count too; UserLevelFor gets the type along with the mask.
  std::uint16_t ticked = 0;
  for (auto& [bit, box] : rights_)
    if (box->isChecked()) ticked |= static_cast<std::uint16_t>(1u << bit);
  record_->SetValue(0, "userlevel", json::value(UserLevelFor(type, ticked)));
  record_->Uploads.clear();
  // The hashes cover the trimmed texts, as the login sends them.
  const std::string password = StrToUTF8(edtPassword_->text().trimmed());
  // An empty first field attaches no password change, so name, e-mail or rights can be saved
  // alone.
  if (!password.empty()) {
    TPasswordChange change;
    change.newUser = IsNew();
    change.customerCode = state.CustomerCode;
    change.userId = userId_;
    if (IsNew()) {
      change.newPassword = password;
    } else {
      change.oldPassword = password;
      change.newPassword = StrToUTF8(edtNewPassword_->text().trimmed());
    }
    record_->Uploads = PasswordChangeUploads(change);
  }
  const bool saved = record_->Update(true);
  // Cleared whether or not the save succeeded, so the record doesn't keep the password data. A
  // second Ok builds it again from the fields.
  record_->Uploads.clear();
  return saved;
}

// Returning true lets the dialog close. Unchanged and read-only records close without checks or a
// save; a failed check or save keeps the dialog open with the entries intact.
bool TEditUserForm::Accept() {
  if (!changed_ || readOnly_) return true;
  if (Validate()) return false;
  if (SaveUser()) return true;
  edtPassword_->Edit()->setFocus();
  // A 401 is reported as a wrong old password, any other failure as a connection error. The focus
  // is already on the password field in both cases.
  if (LastStatus() == 401) ETolvaException(TError::Err_old_password, {UserEditorLabelOf(edtPassword_)}).ShowError();
  else ETolvaException(TError::Err_connection_server).ShowError();
  return false;
}

bool TEditUserForm::Execute() {
  if (!record_) return false;
  TPanelDialogOptions options;
  options.iconKind = 6;
  options.instruction = UserEditorLabelOf(edtUser_);
  options.onShow = [](TTolvaQueryDialog& dialog) { dialog.AddHelpButton(kUserEditorHelp); };
  // Only Ok goes through Accept; Cancel closes at once and discards the edits.
  options.onQueryClose = [this](TTolvaQueryDialog&, int result) { return result != mrOk || Accept(); };
  edtUser_->Edit()->setFocus();
  const TPanelAnswer answer = ShowPanelDialog(owner_.data(), {mrOk, mrCancel}, panel_.get(), options);
  // changed_ separates an Ok that saved something from one with nothing to save, which returns
  // false.
  return answer.result == mrOk && changed_;
}

// An unusable record ends quietly with false here, whereas EditLoggedInUser reports it.
bool EditUserRecord(const TRecordEditorCall& call) {
  TEditUserForm form(call.owner, call.id);
  return form.Ready() && form.Execute();
}

bool EditLoggedInUser(QWidget* owner) {
  TAllData* tables = UiTables();
  if (!tables || !tables->State().User.Active) return false;
  TEditUserForm form(owner, tables->State().User.Id);
  if (!form.Ready()) {
    ETolvaException(TError::Err_connection_server).ShowError();
    return false;
  }
  // Past this line a save has succeeded, so the session state below changes only together with the
  // stored record.
  if (!form.Execute()) return false;
  // Later requests name the user as saved.
  if (TDataModul* dm = DataModul()) {
    // Trimmed, and the e-mail in lower case, exactly as SaveUser wrote them, so the session and
    // the record agree.
    dm->State().User.UserName = StrToUTF8(form.UserEdit()->text().trimmed());
    dm->State().User.Mail = StrToUTF8(form.MailEdit()->text().trimmed().toLower());
  }
  return true;
}

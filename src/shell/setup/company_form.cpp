// TCompanyForm: the company editor's panel, its register lookup, picture uploads, checks and save.
#include "shell/setup/company_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <boost/json.hpp>

#include "client/service_result.h"
#include "foundation/field_validators.h"
#include "foundation/text_conversion.h"
#include "foundation/thread_progress.h"
#include "foundation/tolva_exception.h"
#include "platform/window_messages.h"
#include "records/editor_queries.h"
#include "records/gps_position.h"
#include "shell/web_features.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/column_queries.h"
#include "store/json_data.h"
#include "ui/controls/edit_btn.h"
#include "ui/upload_step.h"
#include "ui/theme/picture_store.h"
#include "ui/controls/office_controls.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/dialogs/query_dialog.h"
#include "ui/editor/edit_setup.h"
#include "ui/theme/image_helpers.h"
#include "ui/translation_rows.h"
#include "ui/ui_context.h"
#include "ui/window_services.h"

namespace json = boost::json;

namespace {

// Edits one company row in a panel that a query dialog hosts. The constructor loads the row and
// Fill spreads its JSON document over the edits; user input sets changed_, and Ok runs Accept,
// which validates, writes the edits back and sends the record with its finished uploads. Both
// modes share one set of edits: the register mode shows the "ch" fields and lets the identity
// edits stand for their "ch" twins, so Fill, Validate and WriteBack must agree on that mapping.
// Upload progress comes in through HandleMessage, and uploads_ carries its state into Save.
constexpr int kCompanyHelpNew = 2100;
constexpr int kCompanyHelpEdit = 2110;
constexpr int kCompanyHelpRegister = 2120;

// One edit of the panel: its field in the company document, the group box that holds it and the
// label used when neither a translation nor a column caption is found. The group must be listed in
// kCompanyGroups, since BuildFields looks its grid up with at(), which throws for an unknown name.
struct TCompanyFieldDef {
  const char* field;
  const char* group;
  const char* fallback;
};
// The edits by group, in the order shown; the labels are fallbacks.
constexpr TCompanyFieldDef kCompanyFieldDefs[] = {
    {"n", "gb", "Název"},          {"p", "gb", "Pobočka"},         {"ic", "gb", "IČ"},
    {"dic", "gb", "DIČ"},          {"street", "gb", "Ulice"},      {"city", "gb", "Město"},
    {"psc", "gb", "PSČ"},          {"tel", "gb", "Tel."},          {"mail", "gb", "E-mail"},
    {"gps", "gb", "GPS"},          {"chst", "gb_infoches", "Stát"}, {"chfax", "gb_infoches", "Fax"},
    {"chtel", "gb_infoches", "Tel."}, {"chmail", "gb_infoches", "E-mail"},
    {"chcname", "gb_contact", "Jméno"}, {"chcsur", "gb_contact", "Příjmení"},
    {"chctel", "gb_contact", "Tel."}, {"chcmail", "gb_contact", "E-mail"},
    {"chcu", "gb_contact", "Uživatel"}, {"chcp", "gb_contact", "Heslo"},
    {"o1", "gb_bk", "Osoba 1"},    {"o2", "gb_bk", "Osoba 2"},     {"doc", "gb_bk", "Lékař"},
    {"doctel", "gb_bk", "Lékař tel."}, {"telpoh", "gb_bk", "Tel. pohotovost"},
    {"telz", "gb_bk", "Tel. záchranná služba"}, {"telh", "gb_bk", "Tel. hasiči"},
    {"opf", "gb_bk", "Odpovědná firma"}, {"op", "gb_bk", "Odpovědná osoba"},
    {"optel", "gb_bk", "Tel. odpovědné osoby"},
};
// The order here is the order on the panel; the maps filled from it sort by name and cannot give
// it back. "gb_other" has no entry among the field definitions, as BuildOtherRow fills it.
constexpr const char* kCompanyGroups[] = {"gb", "gb_infoches", "gb_contact", "gb_bk", "gb_other"};
// The identity edits the register mode binds to its "ch" fields.
constexpr const char* kCompanyRegisterIdentity[] = {"n", "ic", "dic", "street", "city", "psc"};
// The register mode's fields: its identity, data, contact person and account.
constexpr const char* kCompanyRegisterFields[] = {"chn",  "chic",  "chdic",   "chstreet", "chcity",  "chpsc",
                                                  "chst", "chfax", "chtel",   "chmail",   "chcname", "chcsur",
                                                  "chctel", "chcmail", "chcu", "chcp"};

// Pairs a member of the registry's answer with the edit that takes it.
struct TCompanyAnswerField {
  const char* answer;
  const char* field;
};
// The targets are edits, not stored fields, so a lookup works in both modes: the answer's "ico"
// goes to the edit "ic", which WriteBack stores as "ic" in normal mode and as "chic" in register
// mode.
constexpr TCompanyAnswerField kCompanyAnswerFields[] = {
    {"ico", "ic"}, {"dic", "dic"}, {"street", "street"}, {"city", "city"}, {"psc", "psc"}, {"company", "n"}};

// An empty translation counts as none and gives the fallback, so a caption is blank only where the
// caller passes an empty fallback, as the watermark button does to try a second key.
QString CompanyFormText(const char* key, const char* field, const QString& fallback) {
  const std::string text = TranslatorFieldText(UiTables(), key, field);
  return text.empty() ? fallback : UTF8ToStr(text);
}

// A missing or null member gives an empty text, and whatever is not a string gives its JSON form:
// the number 1 becomes "1", the boolean true becomes "true". Fill relies on both forms for the
// flag.
std::string CompanyMemberText(const json::object& o, std::string_view name) {
  const auto* v = o.if_contains(name);
  if (!v || v->is_null()) return {};
  return v->is_string() ? std::string(v->as_string()) : json::serialize(*v);
}

// A pure prefix test: "chst" and "chcu" pass, "city" does not. A field meant for the normal mode
// must therefore not start with "ch", or Fill hides it there and WriteBack leaves it out.
bool CompanyFieldIsRegisterOnly(const std::string& field) { return field.rfind("ch", 0) == 0; }

// Returns the edit it was given so that Validate can refuse in a single return statement. Null
// means "passed" to Validate's caller, so a check has to hand in a real edit.
QWidget* CompanyRefuseAt(TEditBtn* edit, TError code, std::vector<std::string> texts) {
  ETolvaException(code, std::move(texts)).ShowError();
  if (edit) edit->Edit()->setFocus();
  return edit;
}

}  // namespace

// May stop early and leave record_ null, which Ready reports and Execute and Save test first. The
// panel has to be built before the record is created, because it is handed over there, and before
// Fill, which writes into its edits.
TCompanyForm::TCompanyForm(QWidget* owner, TCompanyFormMode mode, std::int64_t companyId)
    : owner_(owner), mode_(mode), companyId_(companyId) {
  TAllData* tables = UiTables();
  TBasicData* companies = tables ? tables->GetObject(ldCompany) : nullptr;
  if (!companies) return;
  // The update pull waits while the company is edited.
  WindowServices().SetPullActive(false);
  // Made right after the pull is paused: the destructor takes an existing messages_ as the sign
  // that it has to start the pull again, even when loading the row fails below.
  messages_ = std::make_unique<TMessageWindow>([this](TWindowMessage& m) { HandleMessage(m); });
  BuildPanel();
  record_ = TJSONData::CreateFromTemplate(panel_.get(), tables->State().CustomerCode, companies, companyId_, TRecordLanguages::One, {},
                                          "tolva");
  // A record without a row is dropped, so a non-null record_ means that row 0 can be read and
  // written.
  if (!record_ || !record_->Valid || record_->RecordCount < 1) {
    record_.reset();
    return;
  }
  record_->Silent = true;
  Fill();
}

TCompanyForm::~TCompanyForm() {
  // Progress of an upload still running reaches no form after this.
  if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  if (messages_) WindowServices().SetPullActive(true);
}

QGroupBox* TCompanyForm::Group(const char* name) const {
  const auto it = groups_.find(name);
  return it == groups_.end() ? nullptr : it->second;
}

TEditBtn* TCompanyForm::EditOf(const std::string& field) const {
  const auto it = edits_.find(field);
  return it == edits_.end() ? nullptr : it->second;
}

// Tries three sources in turn: the translation under "company_" plus the field, such as
// "company_tel", then the table's column caption, then the built-in text. A caption equal to the
// field name says nothing to the user and is passed over. A field without a definition returns its
// own name.
QString TCompanyForm::LabelOf(const std::string& field) const {
  for (const TCompanyFieldDef& d : kCompanyFieldDefs)
    if (field == d.field) {
      const std::string key = "company_" + field;
      QString fallback = QString::fromUtf8(d.fallback);
      if (TBasicData* companies = UiTables() ? UiTables()->GetObject(ldCompany) : nullptr) {
        const std::string caption = GetColumnCaption(companies->ColumnsInfo(), field);
        if (!caption.empty() && caption != field) fallback = UTF8ToStr(caption);
      }
      return CompanyFormText(key.c_str(), "t", fallback);
    }
  return UTF8ToStr(field);
}

// The steps build on each other: BuildFields needs the groups and grids, and SetUpFieldButtons
// changes edits that BuildFields has put into edits_.
void TCompanyForm::BuildPanel() {
  panel_ = std::make_unique<QWidget>();
  panel_->setObjectName(QStringLiteral("cPanel"));
  // The register mode comes first, so a new company opened in it gets 2120 and not 2100.
  const int help = mode_ == TCompanyFormMode::Register ? kCompanyHelpRegister : IsNew() ? kCompanyHelpNew : kCompanyHelpEdit;
  panel_->setProperty("helpContext", help);
  auto* layout = new QVBoxLayout(panel_.get());
  layout->setContentsMargins(0, 0, 0, 0);
  panelTop_ = new QLabel(panel_.get());
  panelTop_->setObjectName(QStringLiteral("PanelTop"));
  QFont bold = panelTop_->font();
  bold.setBold(true);
  panelTop_->setFont(bold);
  layout->addWidget(panelTop_);

  std::map<std::string, QGridLayout*> grids = BuildGroups(*layout);
  BuildFields(grids);
  SetUpFieldButtons();
  BuildOtherRow(*grids["gb_other"]);
  progress_ = new QProgressBar(panel_.get());
  progress_->setObjectName(QStringLiteral("UploadProgress"));
  progress_->setRange(0, 100);
  progress_->hide();
  layout->addWidget(progress_);
}

// The group boxes, titled, each with its grid of fields.
std::map<std::string, QGridLayout*> TCompanyForm::BuildGroups(QVBoxLayout& layout) {
  std::map<std::string, QGridLayout*> grids;
  for (const char* name : kCompanyGroups) {
    auto* group = new TOfficeGroupBox(QString(), panel_.get());
    group->setObjectName(QLatin1String(name));
    grids[name] = new QGridLayout(group);
    groups_[name] = group;
    layout.addWidget(group);
  }
  const QString companyWord = CompanyFormText("btn_company", "t", QStringLiteral("Společnost"));
  groups_["gb"]->setTitle(mode_ == TCompanyFormMode::Register
                              ? CompanyFormText("gb_ches", "t", QStringLiteral("Identifikace pro registr"))
                              : QLatin1Char(' ') + companyWord + QLatin1Char(' '));
  groups_["gb_infoches"]->setTitle(CompanyFormText("gb_infoches", "t", QStringLiteral("Údaje pro registr")));
  groups_["gb_contact"]->setTitle(CompanyFormText("gb_contact", "t", QStringLiteral("Kontaktní osoba")));
  groups_["gb_bk"]->setTitle(CompanyFormText("gb_bk", "t", QStringLiteral("Kontakty pro případ nehody")));
  groups_["gb_other"]->setTitle(CompanyFormText("gb_other", "t", QStringLiteral("Ostatní")));
  return grids;
}

// Creates the edits and fills edits_, which later code indexes without a test. A new field needs
// only a line in kCompanyFieldDefs to be laid out, loaded and watched for changes.
void TCompanyForm::BuildFields(const std::map<std::string, QGridLayout*>& grids) {
  std::map<std::string, int> places;
  for (const TCompanyFieldDef& d : kCompanyFieldDefs) {
    auto* edit = new TEditBtn(groups_[d.group]);
    const std::string field = d.field;
    edit->setObjectName(QString::fromStdString("edt_" + field));
    edit->SetLabelText(LabelOf(field));
    const bool secret = field == "chcp";
    SetupEditBtn(edit, secret ? ekPassword : ekText, 0);
    // Two columns: the left one a little wider.
    int& place = places[d.group];
    // Places count separately in each group, row by row: "ic" is the third edit of "gb", so place
    // 2 gives row 1, column 0, and "gps" with place 9 gives row 4, column 1.
    grids.at(d.group)->addWidget(edit, place / 2, place % 2);
    ++place;
    edits_[field] = edit;
    // Qt emits textChanged for setText as well as for typing, so filling_ keeps Fill from marking
    // the form changed. Texts set by the registry lookup or the map do count as changes, and a new
    // name also goes into the heading.
    QObject::connect(edit->Edit(), &QLineEdit::textChanged, edit, [this, field](const QString& text) {
      if (filling_) return;
      MarkChanged();
      if (field == "n") panelTop_->setText(text);
    });
  }
  for (const auto& [name, grid] : grids) {
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
  }
}

// The password stays masked; the position comes from the map, the numbers from the register.
void TCompanyForm::SetUpFieldButtons() {
  // The register account's password never reaches the clipboard: it stays masked (Qt copies no masked text).
  edits_["chcp"]->SetButtonVisible(false);
  edits_["chcp"]->Edit()->setContextMenuPolicy(Qt::NoContextMenu);
  edits_["chcp"]->Edit()->setEchoMode(QLineEdit::Password);
  // The sample position in the placeholder has 30 characters; a longitude of three digits makes 31
  // and still fits.
  edits_["gps"]->Edit()->setMaxLength(32);
  edits_["gps"]->Edit()->setPlaceholderText(QStringLiteral("50°30'00.000\"N, 14°15'00.000\"E"));
  TEditBtn* gps = edits_["gps"];
  gps->SetButtonVisible(true);
  // A square picture button, as high as its edit.
  gps->Button()->setFixedWidth(gps->Edit()->sizeHint().height());
  gps->Button()->setIcon(PictureIcon(QStringLiteral("MAPPIN")));
  gps->Button()->setObjectName(QStringLiteral("btn_gps"));
  const QString map = CompanyFormText("btn_gps", "t", QStringLiteral("Mapa"));
  gps->Button()->setToolTip(map);
  gps->Button()->setAccessibleName(map);
  QObject::connect(gps, &TEditBtn::ButtonClicked, gps, [this] { PickPosition(); });
  // Runs SetupEditBtn a second time for these two, replacing the plain text kind set in
  // BuildFields; the button is shown and named only after that. Each click passes its own edit, so
  // the lookup uses the number of the field beside the button.
  for (const char* field : {"ic", "dic"}) {
    TEditBtn* edit = edits_[field];
    SetupEditBtn(edit, ekFormula, 0);
    edit->SetButtonVisible(true);
    edit->Button()->setObjectName(QString::fromLatin1("btn_ares_%1").arg(QLatin1String(field)));
    edit->Button()->setToolTip(QStringLiteral("ARES"));
    edit->Button()->setAccessibleName(QStringLiteral("ARES"));
    QObject::connect(edit, &TEditBtn::ButtonClicked, edit, [this, edit] { LookupRegistry(edit); });
  }
}

// Own safety data sheets, and the watermark's and logo's uploads.
void TCompanyForm::BuildOtherRow(QGridLayout& grid) {
  auto* otherLayout = new QHBoxLayout();
  flag_ = new QCheckBox(CompanyFormText("chck_amsds", "t", QStringLiteral("Vlastní bezpečnostní listy")), groups_["gb_other"]);
  flag_->setObjectName(QStringLiteral("chck_amsds"));
  QObject::connect(flag_, &QCheckBox::toggled, flag_, [this] {
    if (!filling_) MarkChanged();
  });
  otherLayout->addWidget(flag_, 1);
  logoButton_ = new QPushButton(CompanyFormText("btn_uploadlogo", "t", QStringLiteral("Logo ...")), groups_["gb_other"]);
  logoButton_->setObjectName(QStringLiteral("btn_uploadlogo"));
  // The "t2" text is preferred; the empty fallback makes its absence visible here, so that "t" can
  // be tried next.
  QString watermark = CompanyFormText("btn_watermark", "t2", QString());
  if (watermark.isEmpty()) watermark = CompanyFormText("btn_watermark", "t", QStringLiteral("Vodoznak"));
  watermarkButton_ = new QPushButton(watermark + QStringLiteral(" ..."), groups_["gb_other"]);
  watermarkButton_->setObjectName(QStringLiteral("btn_uploadwatermark"));
  QObject::connect(logoButton_, &QPushButton::clicked, logoButton_, [this] { ChooseUpload(kCompanyLogoUpload, {}); });
  QObject::connect(watermarkButton_, &QPushButton::clicked, watermarkButton_,
                   [this] { ChooseUpload(kCompanyWatermarkUpload, {}); });
  otherLayout->addWidget(watermarkButton_);
  otherLayout->addWidget(logoButton_);
  // Spans both columns, so the 3:2 stretch set for each grid does not squeeze the row.
  grid.addLayout(otherLayout, 0, 0, 1, 2);
}

// Loads row 0 into the edits and decides which of them show. Normal mode shows a field only if the
// document has it and it has no "ch" prefix; WriteBack applies the same test, so a hidden edit is
// not saved there.
void TCompanyForm::Fill() {
  // Stays set until all texts and the flag are in place; otherwise their change signals would mark
  // an untouched company as changed, and Ok would save it.
  filling_ = true;
  const TJSONDataRecord record = record_->GetObject(0);
  const json::object empty;
  // doc refers into the local record and must not outlive it. A document that is no object is read
  // as an empty one: the edits stay blank and normal mode hides them.
  const json::object& doc = record.Document.is_object() ? record.Document.as_object() : empty;
  const bool registerMode = mode_ == TCompanyFormMode::Register;
  for (auto& [field, edit] : edits_) {
    const bool known = doc.contains(field);
    edit->setText(UTF8ToStr(CompanyMemberText(doc, field)));
    if (registerMode) {
      // The register's own fields, and the identity the register mode takes over.
      const bool identity = std::find(std::begin(kCompanyRegisterIdentity), std::end(kCompanyRegisterIdentity),
                                      field) != std::end(kCompanyRegisterIdentity);
      // Here an edit shows even if the document lacks its field, since the register data may still
      // have to be entered for the first time.
      edit->setVisible(identity || CompanyFieldIsRegisterOnly(field));
    } else {
      edit->setVisible(known && !CompanyFieldIsRegisterOnly(field));
    }
  }
  // With no register name yet, the identity edits propose the company's own values.
  if (registerMode && !CompanyMemberText(doc, "chn").empty())
    for (const char* field : kCompanyRegisterIdentity)
      edits_[field]->setText(UTF8ToStr(CompanyMemberText(doc, std::string("ch") + field)));
  groups_["gb_infoches"]->setVisible(registerMode);
  groups_["gb_contact"]->setVisible(registerMode);
  groups_["gb_bk"]->setVisible(!registerMode);
  groups_["gb_other"]->setVisible(!registerMode);
  groups_["gb_other"]->setEnabled(!registerMode);
  // Accepts the number 1 that WriteBack stores as well as a boolean true; any other value, or
  // none, leaves the box clear.
  flag_->setChecked(CompanyMemberText(doc, "flag") == "1" || CompanyMemberText(doc, "flag") == "true");
  // Set by hand because the handler that copies the name into the heading is muted while filling_
  // is set.
  panelTop_->setText(edits_["n"]->text());
  filling_ = false;
  // A new company is a change from the start.
  changed_ = IsNew();
}

void TCompanyForm::MarkChanged() { changed_ = true; }

// Takes the answer only if it is a JSON object whose "Status" is exactly the string "Ok"; until
// that is settled no edit is touched. After that all six edits are overwritten, and a member that
// is missing or null empties its edit.
bool TCompanyForm::ApplyRegistryAnswer(const std::string& answer) {
  json::error_code ec;
  json::value parsed = json::parse(answer, ec);
  const json::object* o = ec ? nullptr : parsed.if_object();
  const json::value* status = o ? o->if_contains("Status") : nullptr;
  if (!status || !status->is_string() || status->as_string() != "Ok") return false;
  for (const TCompanyAnswerField& f : kCompanyAnswerFields) {
    TEditBtn* edit = edits_[f.field];
    edit->setText(UTF8ToStr(CompanyMemberText(*o, f.answer)));
  }
  // Needed even though the edits report changes themselves: setText emits nothing when the text
  // stays the same, yet an accepted answer counts as a change.
  MarkChanged();
  return true;
}

// Uses the application's wait cursor as its busy mark, so a second click during the lookup returns
// at once. No answer at all is reported as the service being unavailable, an answer that
// ApplyRegistryAnswer turns down as an error about the number.
bool TCompanyForm::LookupRegistry(TEditBtn* source) {
  if (!source || QApplication::overrideCursor()) return false;  // a lookup is running
  const std::string number = StrToUTF8(source->text().trimmed());
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const std::optional<std::string> answer = WindowServices().LookupCompany(number);
  // Restored before either error is shown, so that the message does not appear under a wait cursor
  // and the next lookup is not taken for a running one.
  QApplication::restoreOverrideCursor();
  if (!answer) {
    ETolvaException(TError::Err_Service_Not_Available, {"ARES"}).ShowError();
    return false;
  }
  if (ApplyRegistryAnswer(*answer)) return true;
  ETolvaException(TError::Err_ARES, {number}).ShowError();
  return false;
}

// Allows one running upload for each kind; logo and watermark may run side by side. True means
// only that the upload has started: the form becomes changed when HandleMessage sees the picture
// stored.
bool TCompanyForm::ChooseUpload(std::uint8_t kind, const QString& chosen) {
  if (HasPendingUpload(uploads_, kind)) {
    ETolvaException(TError::Err_Upload_Progress).ShowError();
    return false;
  }
  // Static, so it outlives the form and the next company's file dialog opens in the same folder.
  // It is updated only once a picture has passed the check.
  static QString lastFolder;  // the picture folder of this session
  QString path = chosen;
  if (path.isEmpty()) {
    const QString filter = kind == kCompanyLogoUpload ? QStringLiteral("Logo (PNG RGBA) (*.png)")
                                                      : QStringLiteral("WaterMark (PNG RGBA 840x600 px) (*.png)");
    path = QFileDialog::getOpenFileName(panel_.get(), {}, lastFolder, filter);
  }
  // Cancelling the file dialog gives an empty path and ends here without a message, as does a path
  // that is no file.
  if (path.isEmpty() || !QFileInfo(path).isFile()) return false;
  if (!IsTransparentPng(panel_.get(), path, TPngCheck::ShowRefusal)) return false;
  lastFolder = QFileInfo(path).absolutePath();
  const int at = AddFileUpload(uploads_, kind, -1);
  TUPloadFileRecord& entry = uploads_[static_cast<std::size_t>(at)];
  entry.uf = StrToUTF8(path);
  entry.lic = UiTables()->State().CustomerCode;
  if (!WindowServices().Upload(entry.uf, kind, messages_->Handle())) {
    // Takes the entry out of play: left pending, it would make Save ask about an upload that never
    // started, and with fcNone Save also skips it when it prepares the pictures.
    entry.Pending = false;
    entry.Cmd = fcNone;
    ETolvaException e(TError::Err_upload, {entry.uf});
    e.LogError();
    e.ShowError();
    return false;
  }
  ShowUploadState();
  return true;
}

// Publishes the counts as properties of the panel. With the logo still running and the watermark
// stored both are 1; a failed or dropped entry with fcNone counts in neither.
void TCompanyForm::ShowUploadState() {
  // Read by whoever waits for the pictures (the window's own checks, journeys).
  int running = 0, ready = 0;
  for (const TUPloadFileRecord& entry : uploads_) {
    running += entry.Pending ? 1 : 0;
    ready += !entry.Pending && entry.Cmd == fcAdd ? 1 : 0;
  }
  panel_->setProperty("uploadsRunning", running);
  panel_->setProperty("uploadsReady", ready);
}

// Ignores other messages and the request stage. An uploading step only moves the bar; whatever
// comes after that ends the upload, so the bar is hidden and the counts are renewed before success
// and failure part ways.
void TCompanyForm::HandleMessage(TWindowMessage& message) {
  if (message.message != WM_UPLOAD_PROGRESS) return;
  const TUploadStep step = ReadUploadStep(message, uploads_);
  if (step.stage == TUploadStage::Request) return;
  if (step.stage == TUploadStage::Uploading) {
    // QProgressBar ignores a value outside its range, so without the clamp a position of 101 would
    // leave the bar where it was. Clamping before the cast also keeps a large 64-bit position from
    // being cut.
    progress_->setValue(static_cast<int>(std::clamp<std::int64_t>(step.position, 0, 100)));
    progress_->show();
    return;
  }
  progress_->hide();
  ShowUploadState();
  if (step.stored) {
    MarkChanged();
    return;
  }
  ShowUploadFailure(step);
}

// City and street are required because they are what the map is asked for; the postal code may be
// empty. A position taken goes in through setText, which marks the form changed.
bool TCompanyForm::PickPosition() {
  for (const char* field : {"city", "street"})
    if (edits_[field]->text().trimmed().isEmpty()) {
      CompanyRefuseAt(edits_[field], TError::Err_Empty, {StrToUTF8(LabelOf(field))});
      return false;
    }
  QString position;
  if (!PickPositionOnMap(panel_.get(), LabelOf("city") + QStringLiteral(", ") + LabelOf("street"),
                       StrToUTF8(edits_["psc"]->text().trimmed()), StrToUTF8(edits_["street"]->text().trimmed()),
                       StrToUTF8(edits_["city"]->text().trimmed()), position))
    return false;
  edits_["gps"]->setText(position);
  return true;
}

// GCC 12 at -O3 takes a temporary text of the refusals below for unset.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// Stops at the first failure, so the user sees one error at a time with the focus in the edit
// concerned. The two modes share no checks beyond the helper: normal mode returns before the
// register part.
QWidget* TCompanyForm::Validate() {
  const auto label = [this](const std::string& field) { return StrToUTF8(LabelOf(field)); };
  // Returns null for a valid text and otherwise shows the refusal. The validator fills hint, which
  // becomes the second text of the error. With emptyPasses an empty edit is accepted before the
  // validator sees it.
  const auto check = [&](const std::string& field, const QString& kind, bool emptyPasses) -> QWidget* {
    TEditBtn* edit = edits_[field];
    const QString text = edit->text().trimmed();
    if (emptyPasses && text.isEmpty()) return nullptr;
    QString hint;
    const bool valid = kind == QLatin1String("mail") ? IsEmailListValid(text, hint) : ValidateField(kind, hint, text);
    if (valid) return nullptr;
    return CompanyRefuseAt(edit, TError::Err_invalid_value, {label(field), StrToUTF8(hint)});
  };
  if (mode_ == TCompanyFormMode::Normal) {
    if (QWidget* w = check("tel", QStringLiteral("tel"), true)) return w;
    if (QWidget* w = check("mail", QStringLiteral("mail"), true)) return w;
    const QString company = CompanyFormText("page_company", "t", QStringLiteral("Společnost"));
    const QString name = edits_["n"]->text().trimmed();
    if (name.isEmpty()) return CompanyRefuseAt(edits_["n"], TError::Err_Empty, {StrToUTF8(company)});
    // In the example text the literals are split after the degree sign because a hexadecimal
    // escape takes in all hex digits that follow: unsplit, "\xB030" would be read as one escape.
    if (!IsGpsPositionText(StrToUTF8(edits_["gps"]->text().trimmed())))
      return CompanyRefuseAt(edits_["gps"], TError::Err_invalid_value,
                             {label("gps"), "50\xC2\xB0" "30'00.000\"N, 14\xC2\xB0" "15'00.000\"E"});
    // Name and branch are compared together, so two rows may share a name if their branches
    // differ. The row's own id goes along with the comparison.
    TBasicData* companies = UiTables()->GetObject(ldCompany);
    if (companies && !IsUniqueInTable(*companies,
                                      {{"n", StrToUTF8(name)}, {"p", StrToUTF8(edits_["p"]->text().trimmed())}},
                                      companyId_, "id"))
      return CompanyRefuseAt(edits_["n"], TError::Err_Unique_Value, {StrToUTF8(company)});
    return nullptr;
  }
  for (const char* field : kCompanyRegisterFields) {
    const std::string name = field;
    // The account's user and password may stay empty; all other register fields are required.
    if (name == "chcu" || name == "chcp") continue;
    TEditBtn* edit = EditOf(name);
    // The six identity fields have no edit of their own: "chic" finds none, and dropping the first
    // two letters leads to "ic".
    if (!edit) edit = EditOf(name.substr(2));
    if (edit && edit->text().trimmed().isEmpty())
      return CompanyRefuseAt(edit, TError::Err_Empty, {StrToUTF8(edit->LabelText())});
  }
  // Empty texts were refused by the loop above, so these checks judge only the form of what was
  // entered.
  const std::pair<const char*, const char*> checks[] = {
      {"ic", "ic"},       {"dic", "dic"},     {"chcmail", "mail"}, {"chmail", "mail"},
      {"chctel", "tel"},  {"chtel", "tel"},   {"chfax", "tel"},    {"psc", "psc"}};
  for (const auto& [field, kind] : checks)
    if (QWidget* w = check(field, QLatin1String(kind), false)) return w;
  return nullptr;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Copies the trimmed edits into row 0 without sending anything; Save does that. Running it again
// after a failed save simply overwrites the same fields.
void TCompanyForm::WriteBack() {
  const auto text = [this](const std::string& field) { return json::value(StrToUTF8(edits_[field]->text().trimmed())); };
  if (mode_ == TCompanyFormMode::Register) {
    for (const char* field : kCompanyRegisterFields) {
      const std::string name = field;
      // Must follow the same mapping as Fill: the text of the edit "ic" is stored as "chic", which
      // leaves the company's own "ic" untouched in register mode.
      record_->SetValue(0, name, text(edits_.count(name) ? name : name.substr(2)));
    }
  } else {
    // Only fields the document already has are written. A row without "telh", for example, does
    // not gain it, just as Fill did not show it.
    const TJSONDataRecord record = record_->GetObject(0);
    for (const auto& [field, edit] : edits_)
      if (!CompanyFieldIsRegisterOnly(field) && record.Document.is_object() && record.Document.as_object().contains(field))
        record_->SetValue(0, field, text(field));
    record_->SetValue(0, "flag", json::value(flag_->isChecked() ? 1 : 0));
  }
  // "lic" is the customer code as the settings hold it ("demo" is no number).
  record_->SetValue(0, "lic", json::value(UiTables()->State().CustomerCode));
}

// Settles running uploads first, because a pending picture may only be left out if the user
// agrees. False means either that the user chose to wait or that Update failed; Accept tells the
// two apart by LastStatus.
bool TCompanyForm::Save() {
  if (!record_) return false;
  WriteBack();
  for (TUPloadFileRecord& entry : uploads_) {
    if (!entry.Pending) continue;
    // Message 14: wait for the upload (no) or save without it (yes).
    if (ShowNumberedMessage(14, {}, {mrYes, mrNo}, panel_.get(), "Nahrávání souboru ještě neskončilo. Uložit bez něj?",
                            kQueryFirstButton + 1) != mrYes)
      return false;
    entry.Pending = false;
    entry.Cmd = fcNone;
  }
  tState& state = UiTables()->State();
  for (TUPloadFileRecord& entry : uploads_) {
    if (entry.Cmd == fcNone) continue;
    entry.comp = static_cast<std::int32_t>(companyId_);
    if (entry.Kind == kCompanyLogoUpload) state.LogoAvailable = true;
    if (entry.Kind == kCompanyWatermarkUpload) state.WatermarkAvailable = true;
  }
  record_->Uploads = FileUploadsToJSON(uploads_);
  const bool saved = record_->Update(true);
  // The record's copy is cleared either way, while uploads_ is cleared only after a successful
  // save. After a failure the finished pictures are thus still listed, and the next Ok sends them
  // again without a new upload.
  record_->Uploads.clear();
  if (saved) uploads_.clear();
  return saved;
}

// An unchanged form closes without checks or a save. A new company is changed from the start, so
// Ok on a blank one still runs into Validate. Needs record_, which Execute makes sure of before it
// opens the dialog.
bool TCompanyForm::Accept() {
  if (!changed_) return true;
  if (Validate()) return false;
  if (Save()) return true;
  // A refusal is a missing right, not a broken connection.
  switch (record_->LastStatus) {
    case 200: break;  // not sent: the user chose to wait for the upload
    case 403: ETolvaException(TError::Err_user_rights).ShowError(); break;
    case 503: ETolvaException(TError::Err_no_connection).ShowError(); break;
    default: ETolvaException(TError::Err_connection_server).ShowError(); break;
  }
  return false;
}

// Cancel closes at once, while Ok closes only if Accept agrees. Accept also agrees to an unchanged
// form, so changed_ is tested again at the end: Ok without a change returns false, and the caller
// sees that nothing was saved.
bool TCompanyForm::Execute() {
  if (!record_) return false;
  TPanelDialogOptions options;
  options.iconKind = 6;
  options.instruction = StrToUTF8(groups_["gb"]->title().trimmed());
  const int help = panel_->property("helpContext").toInt();
  options.onShow = [help](TTolvaQueryDialog& dialog) { dialog.AddHelpButton(help); };
  options.onQueryClose = [this](TTolvaQueryDialog&, int result) { return result != mrOk || Accept(); };
  edits_["n"]->Edit()->setFocus();
  const TPanelAnswer answer = ShowPanelDialog(owner_.data(), {mrOk, mrCancel}, panel_.get(), options);
  return answer.result == mrOk && changed_;
}

// The form lives on the stack for the length of the modal dialog, and leaving this function
// resumes the update pull through its destructor. Any command but "btn_function" opens the normal
// mode.
bool EditCompanyRecord(const TRecordEditorCall& call) {
  const TCompanyFormMode mode = call.command == "btn_function" ? TCompanyFormMode::Register : TCompanyFormMode::Normal;
  TCompanyForm form(call.owner, mode, call.id);
  if (!form.Ready()) {
    ETolvaException(TError::Err_connection_server).ShowError();
    return false;
  }
  return form.Execute();
}

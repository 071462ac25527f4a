// The data-file editor.
#include "screens/files/file_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <boost/json.hpp>

#include "core/data_module.h"
#include "foundation/text_conversion.h"
#include "foundation/tolva_exception.h"
#include "records/file_grid_rows.h"
#include "records/recent_files.h"
#include "screens/files/dialog_footer.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/json_data.h"
#include "store/record_saver.h"
#include "store/table_catalogue.h"
#include "store/user_rights.h"
#include "ui/controls/form_status_bar.h"
#include "ui/controls/glow_button.h"
#include "ui/controls/label_panel.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/dialogs/modal_run.h"
#include "ui/dialogs/query_dialog.h"
#include "ui/measure_helpers.h"
#include "ui/theme/button_pictures.h"
#include "ui/translation_rows.h"
#include "ui/ui_context.h"

namespace {

// Null while there is no data module; the constructor, FillLists and OkClick each test for that
// before they use the tables.
TAllData* FileFormTables() { return DataModul() ? &DataModul()->Registry() : nullptr; }

QString FileFormText(const char* key, const char* fallback) {
  const std::string text = TranslatedText(UiTables(), key);
  return text.empty() ? QString::fromUtf8(fallback) : UTF8ToStr(text);
}

// The caption of a field of the files table, or the fallback.
QString FileFieldCaption(TBasicData* files, const char* field, const char* fallback) {
  // A matching column without a caption is passed over, so the fallback is used then, as it is
  // without a table.
  if (files)
    for (const auto& column : files->ColumnsInfo())
      if (column.FieldName == field && !column.Caption.empty()) return UTF8ToStr(column.Caption);
  return QString::fromUtf8(fallback);
}

void FinishFileForm(QWidget* form, int result) {
  // Under RunModal the form has a running TModalRun among its children, which takes the result and
  // ends the run. Without one the form is just closed and the result goes nowhere.
  if (auto* run = form->findChild<TModalRun*>(); run && run->Running()) run->Finish(result);
  else form->close();
}

}  // namespace

std::string DataFileSchema(const TBasicData& files) {
  // Either flag is enough to choose schema 1.
  const bool customer = files.HasFlag(cfCustomerOnly) || files.HasFlag(cfTwoSchemas);
  return files.GetSchema(customer ? 1 : 0);
}

TFileNameCheck CheckDataFileName(TAllData& tables, const std::string& name, std::int64_t companyId,
                                 std::int64_t ownId) {
  // Trimmed as a QString so that Unicode spaces go too. A name counts as taken only within the
  // same company and with the same letter case: "Sklad" and "sklad" can stand side by side. The
  // row with ownId is left out, so a stored file may keep its own name.
  const std::string trimmed = StrToUTF8(UTF8ToStr(name).trimmed());
  if (trimmed.empty()) return TFileNameCheck::Empty;
  // Compared in memory over the stored rows: the typed name never reaches SQL.
  for (const TRegisterFileRow& file : AllRegisterFiles(tables))
    if (file.id != ownId && file.companyId == companyId && file.name == trimmed) return TFileNameCheck::Taken;
  return TFileNameCheck::Ok;
}

TFileForm::TFileForm(QWidget* owner, std::int64_t fileId) : TAdvToolBarFormPatched(owner), fileId_(fileId) {
  setObjectName(QStringLiteral("FileForm"));
  setWindowFlag(Qt::Dialog);
  // Comes before the early returns so that the members point to real widgets even when the record
  // can't be made. ready_ is set only past those returns, and EditDataFile does not show a form
  // that isn't ready.
  BuildControls();
  TAllData* tables = FileFormTables();
  TBasicData* files = tables ? tables->GetObject(ldFiles) : nullptr;
  if (!files) {
    ETolvaException e(TError::Err_connection_server, {"TFileForm", "files table"});
    e.LogError();
    e.ShowError();
    return;
  }
  record_ = TJSONData::CreateFromTemplate(nullptr, DataFileSchema(*files), files, fileId_, TRecordLanguages::One, {});
  if (!record_ || !record_->Valid) return;
  ready_ = true;

  ShowTexts(*files);
  const bool isNew = fileId_ < 0;
  // The company and the source are chosen only for a new file; a stored one can change its name
  // alone.
  newfile_gb_->setVisible(isNew);
  companyRow_->setVisible(isNew);
  cmb_no_->setVisible(isNew);
  // A new file counts as changed from the start, so OkClick does not take its shortcut for an
  // untouched form.
  modified_ = isNew;
  if (isNew) {
    FillLists();
  } else {
    // Must follow ShowTexts, which puts the general title in the same two places.
    const std::string name = NameOfRow(files, "name", fileId_);
    edt_name_->setText(UTF8ToStr(name));
    panelTop_->setText(UTF8ToStr(name));
    setWindowTitle(UTF8ToStr(name));
  }
  // Connected last, so that filling the fields above does not run Changed and mark a stored file
  // as modified.
  ConnectControls();
}

// The title, the captions of the new-file choices and the fields' labels.
void TFileForm::ShowTexts(TBasicData& files) {
  // The title and the captions of the new-file choices.
  boost::system::error_code ec;
  // The row holds a JSON array: title, empty file, copy, remove workplace data. With bad JSON or
  // fewer than four entries the Czech captions from BuildControls stay; an entry that is no string
  // gives an empty caption.
  const auto texts = boost::json::parse(TranslatorFieldText(UiTables(), "file_form", "v"), ec);
  if (!ec && texts.is_array() && texts.as_array().size() >= 4) {
    auto text = [&texts](std::size_t i) {
      const auto& v = texts.as_array()[i];
      return v.is_string() ? UTF8ToStr(std::string(v.as_string())) : QString();
    };
    panelTop_->setText(text(0));
    efile_rb_->setText(text(1));
    cfile_rb_->setText(text(2));
    chck_remaou_->setText(text(3));
  }
  // Taken from the panel, so the window title is right whether the texts were translated or not.
  setWindowTitle(panelTop_->text());
  if (auto* label = findChild<QLabel*>(QStringLiteral("lbl_name")))
    label->setText(FileFieldCaption(&files, "name", "Název"));
  if (auto* label = findChild<QLabel*>(QStringLiteral("lbl_no")))
    label->setText(FileFieldCaption(&files, "company", "Firma"));
  if (auto* label = findChild<QLabel*>(QStringLiteral("lbl_file"))) label->setText(FileFormText("page_file", "Soubor"));
}

void TFileForm::ConnectControls() {
  connect(edt_name_, &QLineEdit::textChanged, this, [this](const QString& text) {
    panelTop_->setText(text);
    Changed();
  });
  connect(chck_remaou_, &QCheckBox::toggled, this, [this] { Changed(); });
  connect(cmb_file_, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
  connect(cmb_no_, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
  // Connected to clicked and not toggled: CopyChoiceChanged checks a button itself, and setChecked
  // emits no clicked, so the handler does not call itself again.
  connect(efile_rb_, &QRadioButton::clicked, this, &TFileForm::CopyChoiceChanged);
  connect(cfile_rb_, &QRadioButton::clicked, this, &TFileForm::CopyChoiceChanged);
  // A false answer from OkClick leaves the form open with its contents.
  connect(btn_ok_, &QPushButton::clicked, this, [this] {
    if (OkClick()) FinishFileForm(this, mrOk);
  });
  connect(btn_cancel_, &QPushButton::clicked, this, [this] { FinishFileForm(this, mrCancel); });
  // The empty file is the checked choice at the start, so the copy settings wait for
  // CopyChoiceChanged to enable them.
  cmb_file_->setEnabled(false);
  chck_remaou_->setEnabled(false);
}

TFileForm::~TFileForm() = default;

// A new file: empty or a copy of another, with or without its workplace data.
void TFileForm::BuildNewFileBox(QWidget* body) {
  newfile_gb_ = new QGroupBox(body);
  newfile_gb_->setObjectName(QStringLiteral("newfile_gb"));
  auto* newLayout = new QVBoxLayout(newfile_gb_);
  // Both radio buttons have the group box as parent, and that makes Qt keep just one of them
  // checked.
  efile_rb_ = new QRadioButton(QStringLiteral("Nový prázdný soubor"), newfile_gb_);
  efile_rb_->setObjectName(QStringLiteral("efile_rb"));
  efile_rb_->setChecked(true);
  cfile_rb_ = new QRadioButton(QStringLiteral("Kopie souboru"), newfile_gb_);
  cfile_rb_->setObjectName(QStringLiteral("cfile_rb"));
  auto* fileRow = new QFormLayout;
  cmb_file_ = new QComboBox(newfile_gb_);
  cmb_file_->setObjectName(QStringLiteral("cmb_file"));
  auto* fileLabel = new QLabel(QStringLiteral("Soubor"), newfile_gb_);
  fileLabel->setObjectName(QStringLiteral("lbl_file"));
  fileLabel->setBuddy(cmb_file_);
  fileRow->addRow(fileLabel, cmb_file_);
  chck_remaou_ = new QCheckBox(QStringLiteral("Odstranit provozní údaje"), newfile_gb_);
  chck_remaou_->setObjectName(QStringLiteral("chck_remaou"));
  // A copy drops the workplace data unless the user unticks this; OkClick sends the state as 1 or
  // 0.
  chck_remaou_->setChecked(true);
  newLayout->addWidget(efile_rb_);
  newLayout->addWidget(cfile_rb_);
  newLayout->addLayout(fileRow);
  newLayout->addWidget(chck_remaou_);
}

void TFileForm::BuildControls() {
  resize(SizeInFontUnits(*this, 33, 27));
  panelTop_ = new TLabelPanel(this);
  panelTop_->setObjectName(QStringLiteral("PanelTop"));
  panelTop_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  panelTop_->setIndent(16);
  panelTop_->setFixedHeight(BandHeight(*this));
  panelTop_->setText(QStringLiteral("Datový soubor"));
  FormLayout()->addWidget(panelTop_);

  auto* body = new QWidget(this);
  auto* bodyLayout = new QVBoxLayout(body);
  bodyLayout->setContentsMargins(16, 12, 16, 12);
  auto* gb = new QGroupBox(body);
  gb->setObjectName(QStringLiteral("gb"));
  auto* gbLayout = new QFormLayout(gb);
  edt_name_ = new QLineEdit(gb);
  edt_name_->setObjectName(QStringLiteral("edt_name"));
  edt_name_->setMaxLength(200);
  auto* nameLabel = new QLabel(QStringLiteral("Název"), gb);
  nameLabel->setObjectName(QStringLiteral("lbl_name"));
  nameLabel->setBuddy(edt_name_);
  gbLayout->addRow(nameLabel, edt_name_);
  cmb_no_ = new QComboBox(gb);
  cmb_no_->setObjectName(QStringLiteral("cmb_no"));
  auto* companyLabel = new QLabel(QStringLiteral("Firma"), gb);
  companyLabel->setObjectName(QStringLiteral("lbl_no"));
  companyLabel->setBuddy(cmb_no_);
  gbLayout->addRow(companyLabel, cmb_no_);
  // Only the label is kept here, so the constructor hides the company's combo box with a call of
  // its own.
  companyRow_ = companyLabel;
  bodyLayout->addWidget(gb);

  BuildNewFileBox(body);
  bodyLayout->addWidget(newfile_gb_);
  bodyLayout->addStretch(1);
  FormLayout()->addWidget(body, 1);

  // Added after the body, whose stretch factor of 1 takes the spare height and keeps the footer at
  // the bottom.
  const TDialogFooter footer = AddOkCancelFooter(*this);
  btn_ok_ = footer.ok;
  btn_cancel_ = footer.cancel;
}

void TFileForm::FillLists() {
  TDataModul* dm = DataModul();
  TAllData* tables = FileFormTables();
  if (!dm || !tables) return;
  const TUser& user = dm->State().User;
  for (const TNamedRow& company : NamedRows(tables->GetObject(ldCompany), "n"))
    if (UserHasCompany(user, company.id)) companies_.emplace_back(company.id, UTF8ToStr(company.name));
  for (const auto& [id, name] : companies_) cmb_no_->addItem(name, QVariant::fromValue<qlonglong>(id));
  for (const TRegisterFileRow& file : AllRegisterFiles(*tables))
    if (UserHasCompany(user, file.companyId)) sources_.push_back({file.id, file.name, file.filename, file.companyId});
  // Filled in the order of sources_, because OkClick uses the combo box's index to look up the
  // source. Sorting the box or adding a leading item would copy the wrong file.
  for (const TFileFormSource& source : sources_)
    cmb_file_->addItem(UTF8ToStr(source.name), QVariant::fromValue<qlonglong>(source.id));
  // Without a company to offer the index stays at -1; OkClick reads that as company 0 and does not
  // save.
  if (cmb_no_->count()) cmb_no_->setCurrentIndex(0);
}

void TFileForm::CopyChoiceChanged() {
  const bool copy = cfile_rb_->isChecked();
  if (copy && sources_.empty()) {
    ShowTextMessage(FileFormText("nofilecopy", "Není žádný datový soubor, který by šel zkopírovat."), {}, {},
                    qiWarning, this);
    efile_rb_->setChecked(true);
  } else if (copy && cmb_file_->currentIndex() < 0) {
    cmb_file_->setCurrentIndex(0);
  }
  // Reads the button again instead of using copy: with no source to copy, the code above has just
  // gone back to the empty file.
  cmb_file_->setEnabled(cfile_rb_->isChecked());
  chck_remaou_->setEnabled(cfile_rb_->isChecked());
  Changed();
}

void TFileForm::Changed() {
  // Keeps the form unmodified until the record behind it exists.
  if (!ready_) return;
  modified_ = true;
  if (FormStatusBar() && FormStatusBar()->Panel(0)) {
    QLabel* panel = FormStatusBar()->Panel(0);
    panel->setText(FileFieldCaption(record_ ? record_->Table : nullptr, "name", "Název") + QStringLiteral(": ") +
                   edt_name_->text());
    // A stretching panel shares the bar with the hint panel: it asks for the
    // whole name (a very long one only for a part), or the name's end is cut off.
    const QMargins margins = panel->contentsMargins();
    // A text 120 wide with no contents margins and a label margin of 2 asks for 120 + 4 + 2 = 126;
    // one 900 wide is held to 600.
    const int wanted = panel->fontMetrics().horizontalAdvance(panel->text()) + margins.left() + margins.right() +
                       2 * panel->margin() + 2;
    panel->setMinimumWidth(std::min(wanted, 600));
  }
}

void TFileForm::showEvent(QShowEvent* event) {
  TAdvToolBarFormPatched::showEvent(event);
  // Sizes and focus are set on the first show only, so showing the form again does not pull the
  // focus back to the name. By then the captions are in place and the size hint counts them.
  if (!firstShow_) return;
  firstShow_ = false;
  setMinimumHeight(sizeHint().height());
  // Integer division, so the minimum width is 267.
  setMinimumWidth(535 / 2);
  edt_name_->setFocus();
}

bool TFileForm::OkClick() {
  TDataModul* dm = DataModul();
  TAllData* tables = FileFormTables();
  if (!ready_ || !dm || !tables) return false;
  // An untouched stored file closes as Ok without anything being sent.
  if (!modified_) return true;
  const bool isNew = fileId_ < 0;
  // The name check needs the company: a new file takes it from the combo box, a stored one from
  // its row. It stays 0 when neither gives one.
  std::int64_t company = 0;
  if (isNew) {
    company = cmb_no_->currentIndex() >= 0 ? cmb_no_->currentData().toLongLong() : 0;
  } else if (const std::optional<TRegisterFileRow> row = RegisterFileById(*tables, fileId_)) {
    company = row->companyId;
  }
  const std::string name = StrToUTF8(edt_name_->text().trimmed());
  const std::string fileWord = StrToUTF8(FileFormText("page_file", "Soubor"));
  switch (CheckDataFileName(*tables, name, company, fileId_)) {
    case TFileNameCheck::Empty:
      ETolvaException(TError::Err_Empty, {fileWord}).ShowError();
      edt_name_->setFocus();
      return false;
    case TFileNameCheck::Taken:
      ETolvaException(TError::Err_Unique_Value, {fileWord}).ShowError();
      edt_name_->setFocus();
      return false;
    case TFileNameCheck::Ok:
      break;
  }
  // The record is touched only after the name has passed, so a refused name leaves it as it was.
  record_->SetValue(0, "name", boost::json::value(name));
  if (isNew) {
    if (company <= 0) return false;
    // The grid and the menus read the company from "company"; "no" carries it to the service.
    record_->SetValue(0, "no", company);
    record_->SetValue(0, "company", company);
    // The copy fields are set only when a copy with a source is chosen; for an empty file this
    // step is skipped.
    if (cfile_rb_->isChecked() && cmb_file_->currentIndex() >= 0) {
      const std::size_t index = static_cast<std::size_t>(cmb_file_->currentIndex());
      record_->SetValue(0, "cf", boost::json::value(sources_[index].fileName));
      record_->SetValue(0, "cs", boost::json::value(dm->State().CustomerCode));
      record_->SetValue(0, "cr", chck_remaou_->isChecked() ? 1 : 0);
    }
  }
  // Waited for: a refusal keeps the editor open with what was typed.
  return SaveDataFileRecord(*record_);
}

bool SaveDataFileRecord(TJSONData& record) {
  record.Silent = true;  // said here once, with the right words
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool sent = record.Update(true);
  // Restored before any message below, or the wait cursor would stay over the error dialog.
  QApplication::restoreOverrideCursor();
  // Success needs both: the update went through and the record counts no failures.
  if (sent && record.Failed() == 0) return true;
  // Without a saver, or with one that can't be reached, the connection is named as the cause and
  // logged; otherwise the record shows its own update error.
  if (!record.Saver() || !record.Saver()->Reachable(true)) {
    ETolvaException e(TError::Err_no_connection);
    e.LogError();
    e.ShowError();
  } else {
    record.ShowUpdateError();
  }
  return false;
}

bool EditDataFile(QWidget* owner, std::int64_t fileId) {
  auto form = MakeForm<TFileForm>(owner, fileId);
  // A form without a valid record is not run and counts as not saved, the same answer as Cancel.
  if (!form->Ready()) return false;
  return RunModal(*form, owner, mrCancel).result == mrOk;
}

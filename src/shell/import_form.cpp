// The import and export dialog of one data file.
#include "shell/import_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <boost/json.hpp>
#include <filesystem>

#include "client/service_result.h"
#include "core/data_module.h"
#include "foundation/files_folders.h"
#include "foundation/log.h"
#include "foundation/safe_path.h"
#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "foundation/thread_progress.h"
#include "foundation/tolva_exception.h"
#include "records/file_export.h"
#include "records/file_grid_rows.h"
#include "records/recent_files.h"
#include "reporting/file_report_export.h"
#include "reporting/preview.h"
#include "reporting/quantity_workbook.h"
#include "reporting/report_services.h"
#include "screens/files/dialog_footer.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/recent_folders.h"
#include "store/service_operations.h"
#include "ui/measure_helpers.h"
#include "ui/text_units.h"
#include "ui/controls/form_status_bar.h"
#include "ui/controls/glow_button.h"
#include "ui/controls/label_panel.h"
#include "ui/controls/office_controls.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/modal_window_runs.h"
#include "ui/task_progress.h"
#include "ui/theme/button_pictures.h"
#include "ui/theme/theme_apply.h"
#include "ui/theme/theme_sheet.h"
#include "ui/translation_rows.h"
#include "ui/ui_context.h"
#include "ui/window_services.h"

namespace {

// The dialog's key in the remembered folders.
constexpr const char* kImportFolderKey = "pathimport";

// An empty translation counts as missing, so the built-in text shows instead of a blank.
std::string ImportText(const char* key, const char* fallback) {
  const std::string text = TranslatedText(UiTables(), key);
  return text.empty() ? fallback : text;
}

// The "v" list of a translation row, or the built-in Czech one.
QStringList ImportListItems(const char* key, const QStringList& fallback) {
  // With an error code, parse reports malformed text instead of throwing, and the built-in list is
  // used.
  boost::system::error_code ec;
  const auto list = boost::json::parse(TranslatorFieldText(UiTables(), key, "v"), ec);
  if (ec || !list.is_array() || list.as_array().empty()) return fallback;
  QStringList items;
  // An entry that is not a string becomes an empty item rather than being dropped, because the
  // selections are read by position and later entries must not move up.
  for (const auto& item : list.as_array())
    items << (item.is_string() ? UTF8ToStr(std::string(item.as_string())) : QString());
  return items;
}

// The program's store (the translations come from the window tables).
TAllData* ImportDataTables() { return DataModul() ? &DataModul()->Registry() : nullptr; }

// Ends the window's modal run: the caller reads what was imported, not a result.
void FinishImportForm(QWidget* form) { form->close(); }

}  // namespace

// Each early return leaves ready_ unset: RunImportExport then does nothing and OpenImportForm does
// not show the dialog. The controls and the message window are made before the first of these
// returns.
TImportForm::TImportForm(QWidget* owner, std::int64_t fileId, TImportMode mode, const TFileSlots& openSlots,
                         TFileImportSender sender)
    : TAdvToolBarFormPatched(owner), fileId_(fileId), mode_(mode), slots_(openSlots), sender_(std::move(sender)) {
  setObjectName(QStringLiteral("ImportForm"));
  setWindowFlag(Qt::Dialog);
  BuildControls();
  // SendImport passes this window's handle to the sender, so the progress of an import comes back
  // to OnImportData.
  messages_ = std::make_unique<TMessageWindow>([this](TWindowMessage& m) { OnImportData(m); });

  TAllData* tables = ImportDataTables();
  if (!tables) return;
  if (slots_.items == ldNone) {
    // The file is not open in a grid: registered for the time of the dialog.
    TFileSlots registered;
    // Only kFileOpened fills slots_. Too many open files has its own message; any other result
    // falls through to the check below, which leaves the form not ready.
    const std::uint8_t result = WindowServices().OpenRegisterFile(fileId_, registered);
    if (result == kFileOpened) {
      slots_ = registered;
      // Has two readers: the destructor closes the registration made here, and OnImportData uses
      // it to tell whether the imported file was already open at the caller.
      openedHere_ = true;
    } else if (result == kFileTooMany) {
      ETolvaException(TError::Err_open_filelimit, {}).ShowError();
      return;
    }
  }
  if (slots_.items == ldNone || !tables->GetObject(slots_.items) || !WindowServices().CheckConnection()) return;
  ready_ = true;

  fileName_ = NameOfRow(tables->GetObject(ldFiles), "name", fileId_);
  std::string company;
  // The table's service name leads to the company's number and that to its name; if either is
  // missing, the company stays empty.
  if (const auto no = FileCompanyByName(*tables, tables->GetObject(slots_.items)->ServiceName()))
    if (const auto name = CompanyNameOf(*tables, no)) company = name->name;
  // The folder of the file being exported, whichever file is active.
  outputFolder_ = CompanyReportFolder({tables->State().GetReportPath(), company, fileName_}, "export");

  FillLists();
  const std::string title = mode_ == TImportMode::Import ? ImportText("import", "Import") : ImportText("export", "Export");
  if (mode_ == TImportMode::Import) {
    // An import path can only be picked with the button, while in an export the same field takes a
    // typed file name.
    edt_file_->setReadOnly(true);
    btn_FileImport_->show();
  }
  panelTop_->setText(UTF8ToStr(title + " " + fileName_));
  setWindowTitle(UTF8ToStr(title + " " + fileName_));
  SetHintPanelIndex(1);
  // The lists were filled before the change signal is connected, so the visibility of the controls
  // has to be set once by hand here.
  FormChanged();
  connect(btn_ok_, &QPushButton::clicked, this, &TImportForm::RunImportExport);
  connect(btn_cancel_, &QPushButton::clicked, this, [this] { FinishImportForm(this); });
  connect(btn_FileImport_, &QPushButton::clicked, this, &TImportForm::ChooseFile);
  connect(cmb_importtyp_, &QComboBox::currentIndexChanged, this, [this] { FormChanged(); });
}

// Slots handed in by the caller stay open; only those the constructor registered are closed, and
// only while the data module still exists.
TImportForm::~TImportForm() {
  WindowServices().DropRequests(this);
  if (openedHere_ && ImportDataTables()) CloseRegisterFile(*ImportDataTables(), slots_);
}

// Qt parents own the widgets, so the member pointers are plain ones and nothing here is freed by
// hand. The combo boxes stay empty until FillLists.
void TImportForm::BuildControls() {
  resize(SizeInFontUnits(*this, 26, 17));
  panelTop_ = new TLabelPanel(this);
  panelTop_->setObjectName(QStringLiteral("PanelTop"));
  panelTop_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  panelTop_->setIndent(16);
  panelTop_->setFixedHeight(TitleStripHeight(*panelTop_));
  FormLayout()->addWidget(panelTop_);

  auto* body = new QWidget(this);
  auto* bodyLayout = new QVBoxLayout(body);
  bodyLayout->setContentsMargins(16, 12, 16, 12);
  auto* importBox = new TOfficeGroupBox(body);
  gb_import_ = importBox;
  importBox->setObjectName(QStringLiteral("gb_import"));
  auto* importLayout = new QVBoxLayout(importBox);
  cmb_importtyp_ = new QComboBox(importBox);
  cmb_importtyp_->setObjectName(QStringLiteral("cmb_importtyp"));
  chck_aouextra_ = new QCheckBox(QStringLiteral("Každé pracoviště zvlášť"), importBox);
  chck_aouextra_->setObjectName(QStringLiteral("chck_aouextra"));
  cmb_importexcel_ = new QComboBox(importBox);
  cmb_importexcel_->setObjectName(QStringLiteral("cmb_importexcel"));
  for (QWidget* w : {static_cast<QWidget*>(cmb_importtyp_), static_cast<QWidget*>(chck_aouextra_),
                     static_cast<QWidget*>(cmb_importexcel_)})
    importLayout->addWidget(w);
  bodyLayout->addWidget(importBox);

  auto* copyBox = new TOfficeGroupBox(body);
  gb_copy_ = copyBox;
  copyBox->setObjectName(QStringLiteral("gb_copy"));
  auto* copyLayout = new QFormLayout(copyBox);
  auto* fileRow = new QHBoxLayout;
  edt_file_ = new QLineEdit(copyBox);
  edt_file_->setObjectName(QStringLiteral("edt_file"));
  btn_FileImport_ = new TTolvaGlowButton(QStringLiteral("Import ..."), copyBox);
  btn_FileImport_->setObjectName(QStringLiteral("btn_FileImport"));
  // Hidden by default; the constructor shows it for an import only.
  btn_FileImport_->hide();
  fileRow->addWidget(edt_file_, 1);
  fileRow->addWidget(btn_FileImport_);
  auto* fileLabel = new QLabel(QStringLiteral("Soubor"), copyBox);
  fileLabel->setObjectName(QStringLiteral("lbl_file"));
  fileLabel->setBuddy(edt_file_);
  copyLayout->addRow(fileLabel, fileRow);
  bodyLayout->addWidget(copyBox);
  bodyLayout->addStretch(1);
  FormLayout()->addWidget(body, 1);

  const TDialogFooter footer = AddOkCancelFooter(*this);
  panelBottom_ = footer.bottom;
  btn_ok_ = footer.ok;
  btn_cancel_ = footer.cancel;
}

// Entries are recognised by index (ikWorkbook, ikJson, ikReport), so a translated list must keep
// the order of the built-in one. Surplus entries are cut from the end: of three, an import keeps
// the first two.
void TImportForm::FillLists() {
  QStringList forms = ImportListItems("cmb_importtyp", {QStringLiteral("Excel - množství"),
                                                        QStringLiteral("JSON - výměnný soubor"),
                                                        QStringLiteral("Excel - přehled")});
  // The report workbook is for reading only: it has no import.
  while (forms.size() > (mode_ == TImportMode::Import ? 2 : 3)) forms.removeLast();
  cmb_importtyp_->addItems(forms);
  // The index chosen here goes to ReadQuantityImport as the kind of quantity, so the order of
  // these entries matters as well.
  cmb_importexcel_->addItems(ImportListItems(
      "cmb_importexcel", {QStringLiteral("Roční spotřeba (balení)"), QStringLiteral("Roční spotřeba"),
                          QStringLiteral("Skladové množství (balení)"), QStringLiteral("Skladové množství"),
                          QStringLiteral("Maximální množství (balení)"), QStringLiteral("Maximální množství")}));
  cmb_importtyp_->setCurrentIndex(0);
  cmb_importexcel_->setCurrentIndex(0);
}

// The quantity list belongs to a workbook import and the split by workplace to a workbook export,
// so at most one of the two is visible.
void TImportForm::FormChanged() {
  const bool workbook = cmb_importtyp_->currentIndex() == ikWorkbook;
  cmb_importexcel_->setVisible(mode_ == TImportMode::Import && workbook);
  chck_aouextra_->setVisible(mode_ == TImportMode::Export && workbook);
  // A file chosen for the other form no longer fits.
  if (mode_ == TImportMode::Import) edt_file_->clear();
}

void TImportForm::ChooseFile() {
  TFormPtr<QFileDialog> dialog(new QFileDialog(this));
  dialog->setObjectName(QStringLiteral("ImportFileDialog"));
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  // The folder of the last import; before the first one, where this file's
  // exports go, so a file exported here is found at once.
  TAllData* tables = ImportDataTables();
  // The remembered folder may have been deleted or moved since, hence the directory check before
  // it is used; the export folder gets the same check.
  const std::optional<std::string> remembered = tables ? RememberedFolder(*tables, kImportFolderKey) : std::nullopt;
  if (remembered && std::filesystem::is_directory(*remembered)) dialog->setDirectory(UTF8ToStr(*remembered));
  else if (std::filesystem::is_directory(outputFolder_)) dialog->setDirectory(UTF8ToStr(outputFolder_));
  dialog->setNameFilter(cmb_importtyp_->currentIndex() == ikWorkbook ? QStringLiteral("Excel (*.xlsx)")
                                                                     : QStringLiteral("JSON (*.json)"));
  // Cancelling keeps the file chosen before.
  if (!RunModal(dialog, this).Accepted()) return;
  if (!dialog->selectedFiles().isEmpty()) {
    edt_file_->setText(dialog->selectedFiles().constFirst());
    // For "/data/in/stock.xlsx" this is "/data/in". Failing to store it is only logged, as the
    // chosen file is usable all the same.
    const std::string folder =
        std::filesystem::path(StrToUTF8(dialog->selectedFiles().constFirst())).parent_path().string();
    if (tables && !StoreLastFolder(*tables, kImportFolderKey, folder))
      TTolvaLog::Write(TLogLevel::Warning, "ImportForm", "the import folder could not be remembered");
  }
}

// The button does nothing while the form is not ready or an import is under way, so two imports
// cannot overlap.
void TImportForm::RunImportExport() {
  if (!ready_ || importRunning_) return;
  // Trimmed first, so a field holding only blanks counts as empty.
  const std::string text = TrimUTF8(StrToUTF8(edt_file_->text()));
  if (text.empty()) {
    ETolvaException(TError::Err_value_required, {ImportText("lbl_file", "Soubor")}).ShowError();
    edt_file_->setFocus();
    return;
  }
  if (mode_ == TImportMode::Import) {
    RunImport(text);
    return;
  }
  RunExport(text);
}

// Settles a free name, writes the chosen form and reports the file. Errors are shown here and
// close the dialog, except when there was nothing to export or the user backs out of the name
// question.
void TImportForm::RunExport(const std::string& typedName) {
  const bool workbook = cmb_importtyp_->currentIndex() == ikWorkbook;
  const bool report = cmb_importtyp_->currentIndex() == ikReport;
  const std::string ext = workbook || report ? ".xlsx" : ".json";
  // A typed name is one file name: no folders, no way out of the export folder.
  std::string name = SafePathComponent(typedName);
  // The extension is added again below, so "stock.xlsx" becomes "stock" and not "stock.xlsx.xlsx".
  // The size check keeps a bare ".xlsx" from shrinking to an empty name.
  if (name.size() > ext.size() && name.ends_with(ext)) name.resize(name.size() - ext.size());
  std::string written;
  try {
    // Stands inside the try, so a folder that cannot be created is reported like any other write
    // error.
    std::filesystem::create_directories(outputFolder_);
    if (std::filesystem::exists(std::filesystem::path(outputFolder_) / (name + ext))) {
      const std::string numbered = NumberedFileName(outputFolder_, name + ext, 1);
      const int answer = ShowNumberedMessage(5, {TVariant(name + ext), TVariant(numbered)},
                                             {mrYes, mrOverwrite, mrCancel}, this, "Soubor již existuje.");
      // mrYes takes the numbered name, mrOverwrite keeps the typed one; anything else returns to
      // the open dialog with nothing written.
      if (answer != mrYes && answer != mrOverwrite) return;
      if (answer == mrYes) {
        name = numbered.substr(0, numbered.size() - ext.size());
        edt_file_->setText(UTF8ToStr(name));
      }
    }
    TAllData& tables = *ImportDataTables();
    if (workbook) {
      // Each workbook export gets a subfolder named after the current time. An ISO time such as
      // 10:20:30 has colons, which Windows does not allow in file names, so it is cleaned first.
      const std::string stamp = ReplaceInvalidFileChars(
          StrToUTF8(QDateTime::currentDateTime().toString(Qt::ISODate)), '_');
      const std::string folder = (std::filesystem::path(outputFolder_) / stamp).string();
      const auto paths = reporting::ExportFileXlsx(tables, slots_.items, folder, name,
                                                   chck_aouextra_->isChecked() ? reporting::TWorkbookSplit::PerWorkplace
                                                                               : reporting::TWorkbookSplit::OneBook);
      // One path is enough for the closing message, which needs a file name and its folder.
      written = paths.empty() ? std::string() : paths.front();
    } else if (report) {
      written = ExportReportWorkbook(tables, name);
    } else {
      WriteFileExportJson(BuildFileExport(tables, slots_.items, TExportLanguages::All),
                          (std::filesystem::path(outputFolder_) / name).string());
      written = (std::filesystem::path(outputFolder_) / (name + ext)).string();
    }
  } catch (const ETolvaException& e) {
    ETolvaException shown = e;
    shown.LogError();
    shown.ShowError();
    if (e.Code() == static_cast<int>(TError::Err_no_report_data)) return;  // nothing to export: stays open
    FinishImportForm(this);
    return;
  } catch (const std::exception& e) {
    // Errors of the file system and the libraries carry no program code, so they are wrapped with
    // the folder and their own text to be logged and shown the same way.
    ETolvaException shown(TError::Err_File_used, {outputFolder_, e.what()});
    shown.LogError();
    shown.ShowError();
    FinishImportForm(this);
    return;
  }
  // The form can be destroyed while the message is open; the guarded pointer then turns null and
  // the close below is skipped.
  QPointer<TImportForm> self(this);
  const int answer = ShowNumberedMessage(15, {TVariant(std::filesystem::path(written).filename().string())}, {mrOk},
                                         this, "Soubor byl uložen.");
  // This answer asks for the folder of the written file as well; a plain OK just closes.
  if (answer == mrVerified) RunExternal({}, std::filesystem::path(written).parent_path().string());
  if (self) FinishImportForm(this);
}

// Unlike the other two forms, this one needs the service client. Without it the exception goes to
// RunExport, which shows it and closes the dialog.
std::string TImportForm::ExportReportWorkbook(TAllData& tables, const std::string& name) {
  TDataModul* dm = DataModul();
  TServiceClient* client = dm ? dm->Client().ServiceClient() : nullptr;
  if (!client) throw ETolvaException(TError::Err_no_connection, {});
  reporting::TPreview preview(reporting::MakeReportServices(*client, this), tables.State().GetLanguage(), "", nullptr,
                              fileName_);
  return reporting::ExportFileReport(tables, slots_.items, preview, outputFolder_, name);
}

// The JSON form replaces the file's data after a question; the workbook form is read with progress
// and handed to ShowImportRead. A program error is shown and the dialog stays open for another
// try.
void TImportForm::RunImport(const std::string& path) {
  TAllData& tables = *ImportDataTables();
  try {
    if (cmb_importtyp_->currentIndex() == ikJson) {
      QPointer<TImportForm> self(this);
      const int answer = ShowNumberedMessage(16, {TVariant(fileName_)}, {mrYes, mrNo}, this,
                                             "Data souboru budou nahrazena importovanými. Pokračovat?");
      if (!self || answer != mrYes) return;
      // The file is parsed and written out anew before sending, so a file the reader rejects
      // throws here and nothing is sent. True has the table emptied first.
      SendImport(FileExportToJson(ReadFileExportJson(path)), true);
      return;
    }
    // No result means cancelled or the form is gone; in the second case no member may be touched
    // any more, so the only thing to do is return.
    const std::optional<reporting::TQuantityImport> read = ReadWorkbookImport(tables, path);
    if (!read) return;
    ShowImportRead(*read);
  } catch (const ETolvaException& e) {
    ETolvaException shown = e;
    shown.LogError();
    shown.ShowError();
  }
}

// Returns the rows read, or nothing when the user cancelled or the form went away. A failure
// leaves as an ETolvaException, the one type RunImport catches.
std::optional<reporting::TQuantityImport> TImportForm::ReadWorkbookImport(TAllData& tables, const std::string& path) {
  // The store is read here; the workbook and the rows built from it on a thread of their own.
  TFileExport file = BuildFileExport(tables, slots_.items, TExportLanguages::All);
  const int kind = cmb_importexcel_->currentIndex();
  std::optional<reporting::TQuantityImport> read;
  // Blocks a second start from RunImportExport while the progress window is up.
  importRunning_ = true;
  const TTaskAnswer answer = RunWithProgress(
      this, ImportText("import", "Import") + " " + fileName_, std::filesystem::path(path).filename().string(),
      [&read, file = std::move(file), path, kind](TTaskSteps& steps) {
        // The thread works on its own copies of the file data, path and kind, all taken before it
        // started, so it reads neither widgets nor the store.
        read = reporting::ReadQuantityImport(file, path, kind,
                                             [&steps](int done, int total) { return steps.Step(done, total); });
      });
  // Must come before the next line: the form no longer exists here, and resetting importRunning_
  // would write to freed memory.
  if (answer.end == TTaskEnd::CallerGone) return std::nullopt;
  importRunning_ = false;
  // Sending starts only after this method has returned a result, so the message can truthfully say
  // that nothing was imported.
  if (answer.end == TTaskEnd::Cancelled) {
    ShowTaskDialog(ImportText("importcancelmsg", "Import byl přerušen, nic nebylo importováno."), {}, {mrOk}, this);
    return std::nullopt;
  }
  if (answer.end == TTaskEnd::Failed) {
    // Rethrown only to sort it by type: the program's own errors pass unchanged, others become a
    // read error naming the path.
    try {
      std::rethrow_exception(answer.failure);
    } catch (const ETolvaException&) {
      throw;
    } catch (const std::exception& e) {
      throw ETolvaException(TError::Err_Unable_Read_File, {path, e.what()});
    }
  }
  return read;
}

// Sends only when a product changed, and without emptying the table. Rows that changed nothing are
// listed for the user; if no product changed, nothing is sent and the dialog stays open.
void TImportForm::ShowImportRead(const reporting::TQuantityImport& read) {
  if (read.changedProducts > 0) SendImport(FileExportToJson(read.file), false);
  if (read.unchanged.empty()) return;
  // Placeholders are filled in order: sheet "Sklad", product "P7" and number 3 give "List Sklad,
  // produkt P7, list č. 3".
  const std::string format = ImportText("importline", "List %, produkt %, list č. %");
  std::string lines;
  for (const auto& line : read.unchanged) {
    if (!lines.empty()) lines += "\n";
    lines += FillPlaceholders(format, {TVariant(line.sheet), TVariant(line.prodId),
                                       TVariant(std::to_string(line.sheetNumber))});
  }
  ShowNumberedMessage(22, {TVariant(lines)}, {mrOk}, this, "Tyto řádky nic nezměnily:\n" + lines);
}

// Starts the import and returns without waiting; the outcome arrives in OnImportData. Until then
// importRunning_ and the disabled OK button keep a second one from starting.
void TImportForm::SendImport(const std::string& data, bool emptyFirst) {
  TBasicData* items = ImportDataTables() ? ImportDataTables()->GetObject(slots_.items) : nullptr;
  // The order of the tests counts: the table and the sender must exist before the sender is
  // called. A missing table, an empty sender and a refused send all end in the same error.
  if (!items || !sender_ || !sender_(items->ServiceName(), emptyFirst, data, messages_->Handle(), this)) {
    ETolvaException e(TError::Err_invalid_import, {fileName_});
    e.LogError();
    e.ShowError();
    return;
  }
  importRunning_ = true;
  btn_ok_->setEnabled(false);
}

// Only the final messages, done or failed, matter; progress in between is ignored.
void TImportForm::OnImportData(TWindowMessage& message) {
  if (message.message != WM_SERVICE_PROGRESS) return;
  TThreadProgressInfo info;
  ReadProgressMessage(message, info);
  if (info.Kind != pkDone && info.Kind != pkFailed) return;
  // Released before the outcome is examined, so after a failed import the user can try again in
  // the same dialog.
  importRunning_ = false;
  btn_ok_->setEnabled(true);
  WindowServices().DropRequests(this);
  // Done only says that the request ended; the state it carries must be Ok too before the import
  // counts as successful.
  if (info.Kind == pkFailed || static_cast<TServiceResult>(info.State) != TServiceResult::Ok) {
    ETolvaException e(TError::Err_invalid_import, {fileName_});
    e.LogError();
    e.ShowError();
    return;
  }
  // Becomes true only if the caller had passed in open slots; OpenImportForm returns it to that
  // caller.
  importedIntoOpenFile_ = !openedHere_;
  QPointer<TImportForm> self(this);
  ShowNumberedMessage(17, {TVariant(fileName_)}, {mrOk}, this, "Import byl dokončen.");
  if (self) FinishImportForm(this);
}

// Styles are matched to widgets by position, so a widget added to one list needs its style at the
// same place in the other.
void TImportForm::ApplyColours() {
  TAdvToolBarFormPatched::ApplyColours();
  ApplyThemeColours(CurrentTheme(), {btn_ok_, btn_cancel_}, {TButtonStyle::Dialog, TButtonStyle::Dialog});
  ApplyThemeColours(CurrentTheme(), {gb_import_, gb_copy_, panelBottom_},
                    {TPlainStyle::Standard, TPlainStyle::Standard, TStripStyle::Panel});
}

// True only when the dialog was answered and an import went into a file the caller already had
// open. An export, a cancelled dialog or an import into a file registered just for the dialog
// gives false.
bool OpenImportForm(QWidget* owner, std::int64_t fileId, TImportMode mode, const TFileSlots& openSlots) {
  TFileImportSender sender = [](const std::string& table, bool emptyFirst, const std::string& data,
                                const TWindowHandle& window, const QObject* owner) {
    // Looked up at each send, not when the dialog opens; without a client the sender returns false
    // and SendImport shows the error.
    TDataModul* dm = DataModul();
    TServiceClient* client = dm ? dm->Client().ServiceClient() : nullptr;
    if (!client) return false;
    ImportTable(*client, owner, window, table, dm->State().CustomerCode, emptyFirst ? TFillStart::Empty : TFillStart::Append, data);
    return true;
  };
  auto form = MakeForm<TImportForm>(owner, fileId, mode, openSlots, std::move(sender));
  // A form that could not be set up is freed without being shown.
  if (!form->Ready()) return false;
  return RunModal(form).Answered() && form->ImportedIntoOpenFile();
}

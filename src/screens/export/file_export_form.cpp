/*
 * Asks for the folder and file name of an export and tests the destination while the dialog is
 * still open. The constructor builds the fields on cPanel_, which Execute hands to the shared
 * query dialog while this widget itself stays hidden. Ok runs QueryClose, and a false answer keeps
 * the dialog up. FullFileName and OpenAfter read the controls at the moment of the call, so they
 * give the user's final choice once Execute has returned true.
 */
#include "screens/export/file_export_form.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>

#include "foundation/files_folders.h"
#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "foundation/tolva_exception.h"
#include "store/all_data.h"
#include "ui/controls/edit_btn.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/dialogs/query_dialog.h"
#include "ui/editor/edit_setup.h"
#include "ui/translation_rows.h"
#include "ui/ui_context.h"

namespace {

QString ExportExtension(int kind) {
  // Kept in upper case because FullFileName compares them with the upper-cased name. Kind 1 gives
  // ".PDF"; -1 or 9 falls to the last entry, ".TXT".
  static const char* const kExtensions[] = {".XLSX", ".PDF", ".HTML", ".XML", ".JSON", ".TXT"};
  return QLatin1String(kind >= 0 && kind < 6 ? kExtensions[kind] : kExtensions[5]);
}

// The edits are wide enough for a usual folder path.
constexpr int kExportPathChars = 50;

// A caption from the text rows, the Czech text while they are not loaded.
QString ExportFormText(const char* key, const char* fallback) {
  const std::string t = UiTables() ? TranslatorFieldText(UiTables(), key, "t") : std::string();
  return t.empty() ? QString::fromUtf8(fallback) : UTF8ToStr(t);
}

}  // namespace

TFileExportForm::TFileExportForm(QWidget* owner, int kind, const QString& caption, const QString& fileName,
                                 const QString& folder)
    : QWidget(owner), caption_(caption), extension_(ExportExtension(kind)) {
  setObjectName(QStringLiteral("FileExportForm"));
  setWindowTitle(caption);
  hide();
  cPanel_ = new QWidget(this);
  cPanel_->setObjectName(QStringLiteral("cPanel"));
  gb_login_ = new QGroupBox(cPanel_);
  gb_login_->setObjectName(QStringLiteral("gb_login"));
  auto* fields = new QVBoxLayout(gb_login_);
  edt_path_ = new TEditBtn(gb_login_);
  edt_path_->setObjectName(QStringLiteral("edt_path"));
  edt_file_ = new TEditBtn(gb_login_);
  edt_file_->setObjectName(QStringLiteral("edt_file"));
  chck_openfile_ = new QCheckBox(gb_login_);
  chck_openfile_->setObjectName(QStringLiteral("chck_openfile"));
  chck_openfile_->setChecked(true);
  for (TEditBtn* e : {edt_path_, edt_file_}) {
    e->SetLabelMargin(2);
    e->Edit()->setMinimumWidth(e->Edit()->fontMetrics().averageCharWidth() * kExportPathChars);
    fields->addWidget(e);
  }
  fields->addWidget(chck_openfile_);
  auto* panel = new QVBoxLayout(cPanel_);
  panel->setContentsMargins(0, 0, 0, 0);
  panel->addWidget(gb_login_);
  // Own text rows: the shared names (edt_path, edt_file, gb_login) already
  // caption other windows' controls.
  const auto text = ExportFormText;
  edt_path_->SetLabelText(text("lbl_exportpath", "Složka"));
  edt_file_->SetLabelText(text("lbl_exportfile", "Název souboru"));
  chck_openfile_->setText(text("chck_openfile", "Otevřít soubor po uložení"));
  SetupEditBtn(edt_file_, ekText, 0);
  SetupEditBtn(edt_path_, ekFilePath, 0);
  edt_path_->setText(folder);
  // Cleaned with the same function that QueryClose tests the name with, so a suggested name with
  // forbidden characters is not refused on Ok.
  edt_file_->setText(UTF8ToStr(ReplaceInvalidFileChars(StrToUTF8(fileName), '-')));
  connect(edt_path_->Button(), &QToolButton::clicked, this, [this] { BrowseFolder(); });
  // The first focus on the panel goes to the folder.
  cPanel_->setFocusPolicy(Qt::TabFocus);
  // Serves the first focus only: eventFilter takes both the filter and the focus policy away
  // again.
  cPanel_->installEventFilter(this);
  cPanel_->adjustSize();
}

bool TFileExportForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == cPanel_ && event->type() == QEvent::FocusIn) {
    // Both are dropped before the focus moves on, so the panel is no tab stop afterwards and the
    // user is not sent back to the folder button. The event still goes on to the base class.
    cPanel_->setFocusPolicy(Qt::NoFocus);
    cPanel_->removeEventFilter(this);
    edt_path_->Button()->setFocus();
  }
  return QWidget::eventFilter(watched, event);
}

void TFileExportForm::BrowseFolder() {
  const QString current = edt_path_->text().trimmed();
  QString chosen;
  // A chooser that was set replaces the system dialog and gets the trimmed folder text as its
  // start.
  if (chooseFolder_) {
    chosen = chooseFolder_(current);
  } else {
    chosen = QFileDialog::getExistingDirectory(cPanel_->window(), ExportFormText("selpath", "Vyberte složku"), current,
                                               QFileDialog::ShowDirsOnly);
  }
  // A cancelled choice comes back empty and leaves the typed folder alone.
  if (!chosen.isEmpty()) edt_path_->setText(chosen);
}

std::string TFileExportForm::FullFileName() const {
  // For a PDF, folder "/tmp/out" and name "list" give "/tmp/out/list.pdf"; "list.PDF" stays as
  // typed, and "list.xlsx" becomes "list.xlsx.pdf".
  std::string folder = TrimUTF8(StrToUTF8(edt_path_->text()));
  // An empty folder gets no slash, or the name would point into the root directory.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  std::string name = TrimUTF8(StrToUTF8(edt_file_->text()));
  const std::string extension = StrToUTF8(extension_);
  if (!UpperUTF8(name).ends_with(extension)) name += StrToUTF8(extension_.toLower());
  return folder + name;
}

bool TFileExportForm::OpenAfter() const { return chck_openfile_->isChecked(); }

bool TFileExportForm::QueryClose() {
  // Moves the focus first, then shows the message, and returns false so that a check can return
  // its result directly. The exception object only carries the message and is not thrown.
  const auto refuse = [](TEditBtn* at, TError code, const std::string& text) {
    at->Edit()->setFocus();
    ETolvaException e(code, {text});
    e.ShowError();
    return false;
  };
  const std::string folder = TrimUTF8(StrToUTF8(edt_path_->text()));
  const std::string pathLabel = StrToUTF8(edt_path_->LabelText());
  const std::string fileLabel = StrToUTF8(edt_file_->LabelText());
  if (folder.empty()) return refuse(edt_path_, TError::Err_Empty, pathLabel);
  if (!IsValidPath(folder)) return refuse(edt_path_, TError::Err_invalid_name, pathLabel);
  const std::string name = StrToUTF8(edt_file_->text());
  // The name is tested before the folder is made, so a refused name leaves no new directory
  // behind.
  if (name != ReplaceInvalidFileChars(name, '_')) return refuse(edt_file_, TError::Err_invalid_name, fileLabel);
  // One missing level is made; a folder whose parent is missing too is refused.
  std::error_code ec;
  const std::filesystem::path dir(folder);
  // With the error code both calls report failure as false instead of throwing. A path that names
  // an existing file is refused here as well.
  if (!std::filesystem::is_directory(dir, ec) && !std::filesystem::create_directory(dir, ec))
    return refuse(edt_path_, TError::Err_invalid_name, pathLabel);
  // Comes last because the folder has to exist by now; it tests the very name the caller will get
  // from FullFileName.
  const std::string full = FullFileName();
  if (!CanOpenExclusive(full)) return refuse(edt_file_, TError::Err_File_used, full);
  return true;
}

bool TFileExportForm::Execute() {
  TPanelDialogOptions options;
  options.title = StrToUTF8(caption_);
  // mid(1) drops the dot: caption "Export" with ".PDF" reads "Export: PDF".
  options.instruction = StrToUTF8(caption_ + QStringLiteral(": ") + extension_.mid(1));
  options.iconKind = 6;
  options.iconName = QStringLiteral("export");
  // Return confirms the destination, as in every dialog.
  options.defaultButton = kQueryFirstButton;  // Ok, the first button
  // Cancel closes without any check, so a bad destination never traps the user in the dialog.
  options.onQueryClose = [this](TTolvaQueryDialog&, int result) { return result != mrOk || QueryClose(); };
  return ShowPanelDialog(parent(), {mrOk, mrCancel}, cPanel_, options).result == mrOk;
}

// The export-button controller: menus of both buttons, one path from a choice
// to the preview window or the silent export.
#include "reports/exporter.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QMenu>
#include <QPointer>
#include <QProgressDialog>
#include <algorithm>
#include <filesystem>
#include <vector>

#include "foundation/files_folders.h"
#include "foundation/tolva_exception.h"
#include "platform/known_folders.h"
#include "reporting/export_threads.h"
#include "reporting/preview.h"
#include "reports/preview_form.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "ui/control_registry.h"
#include "ui/controls/glow_button.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/menu_builders.h"
#include "ui/task_progress.h"
#include "ui/translation_rows.h"
#include "ui/ui_context.h"
#include "ui/window_services.h"

namespace {

// Takes a click on one of two export buttons through to a preview window or a finished file.
// OutputMenuClick raises busy_, parses the choice into output_ and lets OnReport put a document
// into preview_; doReport then branches on output_.Fast. The setters store a value and rebuild the
// menus, and BuildOutputMenu passes over hidden buttons. busy_ is lowered where a run ends: in
// doReport without a document, after the preview window, or at the end of a silent export.
constexpr const char* kSharedTemplateSchema = "tolva";
// The second button's caption needs this much room besides its text (arrow, margins).
constexpr int kSecondButtonExtra = 43;

// Bit n of the mask stands for the kind with value n, and the result keeps the enum's order. Mask
// 5 (binary 101) gives kinds 0 and 2; bits above pfPrinter are ignored.
std::vector<TPreviewOutput> OfferedKinds(std::uint8_t mask) {
  std::vector<TPreviewOutput> kinds;
  for (int kind = 0; kind <= static_cast<int>(TPreviewOutput::pfPrinter); ++kind)
    if (mask & (1u << kind)) kinds.push_back(static_cast<TPreviewOutput>(kind));
  return kinds;
}

// "Report_" + local date and time, the separators replaced later with the rest of the name.
std::string ExporterFallbackName() { return "Report_" + reporting::SilentExportDefaultName(); }

}  // namespace

TExporter::TExporter(QWidget* owner, std::string key, bool templateMenu, std::uint8_t outputs,
                     TTolvaGlowButton* mainButton, TTolvaGlowButton* secondButton)
    : owner_(owner),
      key_(std::move(key)),
      templateMenu_(templateMenu),
      outputs_(outputs),
      mainButton_(mainButton),
      secondButton_(secondButton) {
  // Measured once here, as the width FitSecondButtonWidth compares with.
  if (mainButton) mainWidth_ = mainButton->width();
  BuildOutputMenu(mainButton);
  BuildOutputMenu(secondButton);
  FitSecondButtonWidth();
}

TExporter::~TExporter() {
  FreePreview();
  outputs_ = 0;
}

void TExporter::SetPreview(std::unique_ptr<reporting::TPreview> preview) { preview_ = std::move(preview); }

void TExporter::FreePreview() { preview_.reset(); }

void TExporter::SetTemplateMenu(bool on) {
  if (on == templateMenu_) return;
  templateMenu_ = on;
  BuildOutputMenu(mainButton_);
  BuildOutputMenu(secondButton_);
}

void TExporter::SetOutputs(std::uint8_t mask) {
  if (mask == outputs_) return;
  outputs_ = mask;
  BuildOutputMenu(mainButton_);
  BuildOutputMenu(secondButton_);
}

void TExporter::SetKey(const std::string& key) {
  key_ = key;
  BuildOutputMenu(mainButton_);
  BuildOutputMenu(secondButton_);
}

void TExporter::SetOutputsOnMainButton(bool on) {
  if (on == outputsOnMain_) return;
  outputsOnMain_ = on;
  BuildOutputMenu(mainButton_);
  BuildOutputMenu(secondButton_);
}

void TExporter::SetMainButton(TTolvaGlowButton* button) {
  mainButton_ = button;
  BuildOutputMenu(button);
}

void TExporter::SetMainButtonVisible(bool visible) {
  if (visible == mainVisible_) return;
  mainVisible_ = visible;
  if (!mainButton_) return;
  mainButton_->setVisible(visible);
  // BuildOutputMenu returns early for a hidden button, so settings changed in the meantime reach
  // its menu here.
  if (visible) BuildOutputMenu(mainButton_);
}

void TExporter::SetSecondButtonVisible(bool visible) {
  if (visible == secondVisible_) return;
  secondVisible_ = visible;
  if (!secondButton_) return;
  secondButton_->setVisible(visible);
  if (!visible) return;
  BuildOutputMenu(secondButton_);
  FitSecondButtonWidth();
}

void TExporter::BuildOutputMenu(TTolvaGlowButton* button) {
  if (!button) return;
  const bool isMain = button == mainButton_;
  if (!(isMain ? mainVisible_ : secondVisible_)) return;
  // One button carries the output kinds and the other the languages. With outputsOnMain_ false the
  // main button gets languages and the second the kinds; true swaps them.
  const bool carriesKinds = isMain == outputsOnMain_;
  const std::vector<TPreviewOutput> kinds = carriesKinds ? OfferedKinds(outputs_) : std::vector<TPreviewOutput>{};
  const TMenuHandler click = [this](QAction* item) { OutputMenuClick(item); };
  if (carriesKinds && kinds.empty()) {
    // Nothing to offer: the button itself runs the default choice.
    BuildExportMenu(button, TExportChoice::ByFormat, "tolva", {}, TTemplateItems::None, click);
    button->setDropDownButton(false);
    button->setDropDownMenu(nullptr);
    QObject::connect(button, &QPushButton::clicked, button, [click] { click(nullptr); });
    return;
  }
  BuildExportMenu(button, carriesKinds ? TExportChoice::ByFormat : TExportChoice::ByLanguage, "tolva", kinds,
                  templateMenu_ ? TTemplateItems::FromTemplateMenu : TTemplateItems::None, click);
}

// Raises the minimum width only when the caption needs more than the main button's width. A
// caption of 100 pixels needs 143: beside a main button of 120 the minimum becomes 143, beside one
// of 150 it is left alone.
void TExporter::FitSecondButtonWidth() {
  if (!secondButton_ || !secondVisible_) return;
  const int needed = QFontMetrics(secondButton_->font()).horizontalAdvance(secondButton_->text()) + kSecondButtonExtra;
  // The layout gives the container the excess.
  if (needed > mainWidth_) secondButton_->setMinimumWidth(needed);
}

void TExporter::OutputMenuClick(QAction* item) {
  if (busy_) return;
  // Raised before the owner's callback runs, so a second choice arriving while the document is
  // being built is dropped.
  busy_ = true;
  const TAllData* tables = UiTables();
  // A null item stands for a button without entries and is parsed as an empty choice.
  const std::string choice = item ? AllControls().GetObject(item)->Value : std::string();
  if (tables) {
    output_ = ParseReportOutput(*tables, choice);
  } else {
    output_ = TReportOutPut{};
    output_.Lang = "CZ";
  }
  // Set before OnReport, because the owner reads TemplateSource() while it builds the document.
  // Without tables there is no customer code to read, so the shared schema is used.
  templateSource_ = output_.Typ == 1 || !tables ? std::string(kSharedTemplateSchema) : tables->State().CustomerCode;
  // Drops the document of an earlier run. After OnReport a null preview_ then means that the owner
  // built nothing or failed, and doReport just ends the run.
  FreePreview();
  if (OnReport) {
    try {
      OnReport(*this);
    } catch (ETolvaException& e) {
      // The owner reports its own failures; one that escapes is still shown.
      e.LogError();
      e.ShowError();
      FreePreview();
    } catch (const std::exception& e) {
      ETolvaException error(TError::Err_report_create, {ReportName, e.what()});
      error.LogError();
      error.ShowError();
      FreePreview();
    }
  }
  doReport();
}

// Runs the entry a user would reach first. A button without a menu or with an empty one leaves the
// action null, which OutputMenuClick takes as the default choice.
void TExporter::RunFirstOutput(bool second) {
  TTolvaGlowButton* button = second ? secondButton_ : mainButton_;
  QMenu* menu = button && button->dropDownButton() ? button->dropDownMenu() : nullptr;
  QAction* first = nullptr;
  if (menu && !menu->actions().isEmpty()) {
    first = menu->actions().front();
    // Under a template the first entry of its first variant.
    if (QMenu* sub = first->menu(); sub && !sub->actions().isEmpty()) first = sub->actions().front();
  }
  OutputMenuClick(first);
}

void TExporter::doReport() {
  if (!preview_) {
    busy_ = false;
    return;
  }
  preview_->Outputs = outputs_;
  if (output_.Fast)
    ExportSilently();
  else
    ShowPreviewWindow();
}

void TExporter::ShowPreviewWindow() {
  struct TReady {
    TExporter& exporter;
    ~TReady() {
      exporter.FreePreview();
      exporter.busy_ = false;
    }
  } ready{*this};
  // The window gets a reference to the exporter's document, so the guard above releases it only
  // once the call has returned or thrown.
  TPreviewForm::ShowPreview(owner_, *preview_);
}

void TExporter::ExportSilently() {
  reporting::TPreview& preview = *preview_;
  std::string name = !ReportName.empty() ? ReportName : preview.Title;
  if (name.empty()) name = ExporterFallbackName();
  if (preview.OutputFileName.empty()) preview.OutputFileName = name;
  preview.UseWatermark = false;
  preview.WatermarkFile.clear();
  const std::string fileName = ReplaceInvalidFileChars(name, '_');
  // Without a report folder the documents folder takes the file.
  std::string folder = preview.OutputFolder;
  if (folder.empty()) folder = KnownFolderPath(KnownFolder::Documents);
  // ExportFinished is not reached from here, so this branch releases the document and lowers busy_
  // itself.
  if (!reporting::ExportPreviewToFolder(preview, folder, fileName)) {
    FreePreview();
    busy_ = false;
    return;
  }
  // The document lives until the export ends, even if its window does not.
  std::unique_ptr<reporting::TPreview> running = std::move(preview_);
  // Lets the code after the export find out whether this object still exists without touching its
  // members.
  const std::weak_ptr<int> alive = life_;
  // Long work shows its pages and can be stopped: the dialog's own button, or Esc.
  QPointer<QProgressDialog> progress;
  if (output_.Output != TPreviewOutput::pfPrinter) {
    progress = NewProgressDialog(owner_, running->Title);
    progress->reset();  // shown by the pages' progress once they take long, not by a timer
  }
  // A copy, so the page callback carries its own texts and does not reach into the document.
  const reporting::TPreviewOptions pageTexts = running->ExportOptions;
  auto pageDone = [progress, pageTexts](int page, int pageCount) {
    // False asks the export to stop: the dialog was cancelled or no longer exists.
    if (!progress || progress->wasCanceled()) return false;
    progress->setMaximum(std::max(pageCount, 1));
    progress->setLabelText(QString::fromStdString(reporting::PageProgressText(pageTexts, page, pageCount)));
    progress->setValue(page);
    QCoreApplication::processEvents();
    // The events just processed may have destroyed the dialog or delivered a cancel, so both are
    // tested again.
    return progress && !progress->wasCanceled();
  };
  QApplication::setOverrideCursor(Qt::WaitCursor);
  reporting::ExportPreviewAs(
      *running, output_.Output, PrintHook,
      [this, alive](const reporting::TSilentExportResult& result) {
        if (!alive.expired()) ExportFinished(result);
      },
      pageDone);
  // Until the end of the function only locals are used, because the exporter may have been
  // destroyed while page progress let events run.
  if (progress) {
    progress->hide();
    progress->deleteLater();
  }
  // ExportFinished normally takes the wait cursor away, but the callback skips it for a destroyed
  // exporter. Qt stacks override cursors, so the one set above needs its own restore.
  if (alive.expired()) QApplication::restoreOverrideCursor();
}

void TExporter::ExportFinished(const reporting::TSilentExportResult& result) {
  // Flag, cursor and document are settled before a message opens, so no message appears under the
  // wait cursor.
  busy_ = false;
  QApplication::restoreOverrideCursor();
  FreePreview();
  // This path marks a print, which leaves no file to look for.
  if (result.path == "PRINT") return;
  // A cancelled print dialog speaks for itself; a stopped export is said.
  if (result.cancelled) {
    if (output_.Output != TPreviewOutput::pfPrinter)
      ShowTaskDialog(TranslatedTextOr(UiTables(), "cancelmsg", "Export byl přerušen."), {}, {mrOk}, owner_);
    return;
  }
  std::error_code ignored;
  // With an error code, exists() reports a failed query as false instead of throwing, so an
  // unreachable path is shown as a failed export.
  if (result.path.empty() || !std::filesystem::exists(result.path, ignored)) {
    std::vector<std::string> texts{ReportName};
    if (!result.error.empty()) texts.push_back(result.error);
    ETolvaException error(TError::Err_report_create, texts);
    error.LogError();
    error.ShowError();
    return;
  }
  // Told only after the file was found on disk, and before the message waits for the user.
  if (OnExported) OnExported(result.path);
  // The file is there: offer to open its folder.
  if (ShowNumberedMessage(15, {TVariant(result.path)}, {mrOk}, owner_, "Soubor " + result.path + " byl uložen.") ==
      mrVerified)
    WindowServices().OpenFile(std::filesystem::path(result.path).parent_path().string());
}

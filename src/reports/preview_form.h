// TPreviewForm: the modal window that shows a built document page by page with
// thumbnails and zoom, switches its header logo and watermark, and exports it
// to a workbook, PDF, HTML, XML, JSON or text file, or prints it. Each export
// runs on a thread of its own over a copy of the document, so sheet clicks and
// the logo switch never race it; its progress and end come back to this window.
// Main thread only.
#pragma once

#include <QPointer>
#include <memory>
#include <string>

#include "records/report_output.h"
#include "platform/window_messages.h"
#include "reporting/export_threads.h"
#include "reporting/preview_edit_watcher.h"
#include "ui/base_form.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPrinter;
class QPushButton;
class QScrollArea;
class QSlider;
class QTimer;
class QVBoxLayout;

namespace reporting {
class TPreview;
}
namespace workbook {
class DocumentPages;
}

class TPreviewForm : public TAdvToolBarFormPatched {
  Q_OBJECT
 public:
  TPreviewForm(QWidget* owner, reporting::TPreview& builder);
  ~TPreviewForm() override;

  // --- The pages.
  int PageCount() const;
  int CurrentPage() const { return page_; }
  void ShowPage(int index);
  int ZoomPercent() const { return zoom_; }
  void SetZoom(int percent);  // 10 to 400
  // Thumbnails made so far (they fill in after the first page is shown).
  int ThumbnailCount() const;

  // --- Exports.
  // The checks before a file export; false when it must not start (the reason shown).
  bool beforeReport(const std::string& extension);
  // Starts the export of that kind as its button does.
  void ExportAs(TPreviewOutput kind);
  // Prints sheets first..last (-1: all) to the target; the print dialog's choice.
  void PrintTo(const reporting::TPrinterTarget& target, int firstSheet, int lastSheet);
  bool ExportRunning() const { return exportRunning_; }
  // Asks the running export to stop.
  void CancelExport();
  // The target of the last export (a file, or a folder for one file per sheet).
  const std::string& TargetPath() const { return target_; }
  // The kind by extension, compared exactly; HTML for anything unknown.
  static TPreviewOutput GetReportTypefromFileName(const std::string& fileName);

  // Runs the window modally until it is closed (the builder stays with the caller).
  static void ShowPreview(QWidget* owner, reporting::TPreview& builder);

  // --- Editing in the user's spreadsheet program.
  // Shows or hides the edit button (shown from the start).
  void SetEditable(bool editable);
  // The edit button's click: the document saved as a working file and opened.
  void EditInSpreadsheet();
  // The working copy being watched; null before the first edit.
  const reporting::TTolvaPreviewFolderThread* EditWatcher() const { return watcher_.get(); }
  // Where working copies go and what opens them (by default the data folder's
  // "edtpreview" and the user's program).
  void SetEditTarget(reporting::TFileOpener opener, std::string folder);

 signals:
  void exportFinished(bool success, const QString& message);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildWindow();
  QWidget* BuildSheetsPanel(QWidget* parent);  // the sheet list and the thumbnails
  QWidget* BuildPagePanel(QWidget* parent);    // the page shown and the export's result
  QWidget* BuildResultPanel(QWidget* parent);
  QWidget* BuildSidePanel();
  void AddZoomControls(QWidget* side, QVBoxLayout* layout);  // fit buttons and the zoom bar
  void AddOutputFields(QWidget* side, QVBoxLayout* layout);  // the output folder and file name
  QWidget* BuildBottomPanel();
  QWidget* BuildStatusLine();
  // The builder's sheets, output folder and file name, title and first page.
  void ShowBuilderDocument();
  void ShowDocument();
  void FillNextThumbnails();
  void Fit(int how);
  void SheetClicked(int row);
  void LogoClicked(bool on);
  void WatermarkClicked(bool on);
  void PrinterClicked();
  void PrintChosen(const QPrinter& printer);  // the print dialog's answer
  void OpenFileClicked();
  void prepareExportOptions(const std::string& fileName);
  // The export's target: one file per sheet, or one file (a free "(n)" name
  // offered when it exists); false, the reason shown, when it cannot be written.
  bool PrepareSheetFiles(const std::string& name, const std::string& extension);
  bool PrepareOneFile(const std::string& name, const std::string& extension);
  void StartThread(std::unique_ptr<reporting::TProgressThread> thread);
  void ProgressFeedback(int percent, const std::string& text);
  void FinalFeedback(bool success, const std::string& message);
  void OnExcelChange(TWindowMessage& message);
  void ReloadEditedFile();
  std::string Text(const std::string& key, const char* fallback) const;
  reporting::TDispatcher Dispatcher();

  reporting::TPreview& builder_;
  std::unique_ptr<workbook::DocumentPages> pages_;
  std::unique_ptr<reporting::TProgressThread> thread_;
  reporting::TPreviewOptions options_;
  std::string folder_, target_, resultText_;
  TPreviewOutput kind_ = TPreviewOutput::pfPdf;
  int page_ = 0;
  int zoom_ = 100;
  int thumbnailsDone_ = 0;
  bool busy_ = false;
  bool reloading_ = false;    // an edited workbook is being read
  bool reloadAgain_ = false;  // it was saved again meanwhile
  bool exportRunning_ = false;
  bool printing_ = false;

  QLabel* panelTop_ = nullptr;
  QCheckBox* chck_allsheets_ = nullptr;
  QListWidget* lbSheets_ = nullptr;
  QListWidget* thumbnails_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QLabel* pageView_ = nullptr;
  QSlider* zoomBar_ = nullptr;
  QPushButton* btn_logo_ = nullptr;
  QPushButton* btn_watermark_ = nullptr;
  QPushButton* btn_sfile_ = nullptr;
  QLineEdit* edt_path_ = nullptr;
  QLineEdit* edt_file_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* statusText_ = nullptr;
  QWidget* resultPanel_ = nullptr;
  QLabel* resultLabel_ = nullptr;
  QPushButton* btn_openfile_ = nullptr;
  QTimer* thumbnailTimer_ = nullptr;
  QPushButton* btn_edtreportp_ = nullptr;
  std::unique_ptr<reporting::TTolvaPreviewFolderThread> watcher_;
  std::unique_ptr<TMessageWindow> messages_;
  std::unique_ptr<QPrinter> printer_;  // the one the print dialog fills
  reporting::TFileOpener editOpener_ = reporting::OpenInUserProgram;
  std::string editFolder_;
};

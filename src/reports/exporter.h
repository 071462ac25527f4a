// TExporter: the export-button controller of a document window. It fills the
// menus of the window's export button (preview, by template or language) and
// of the button beside it (output kinds, exported at once), and on a choice
// lets the window build the document (OnReport) and then shows the preview
// window or exports the document silently. One choice at a time: a choice
// while busy is ignored. Main thread only.
#pragma once

#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "records/report_output.h"
#include "reporting/silent_export.h"
#include "ui/export_controller.h"

class QAction;
class QWidget;
class TTolvaGlowButton;

namespace reporting {
class TPreview;
}

class TExporter : public IExportController {
 public:
  // The owner builds the document into the exporter (SetPreview), reading Output() and TemplateSource().
  using TReportEvent = std::function<void(TExporter& exporter)>;
  using TExportedEvent = std::function<void(const std::string& fileName)>;

  // Either button may be null. The key names the caller ("r", "eco", ...); it does not change the menus.
  TExporter(QWidget* owner, std::string key, bool templateMenu, std::uint8_t outputs, TTolvaGlowButton* mainButton,
            TTolvaGlowButton* secondButton);
  ~TExporter() override;
  TExporter(const TExporter&) = delete;
  TExporter& operator=(const TExporter&) = delete;

  // The file name of a silent export; empty: the document's title.
  std::string ReportName;
  TReportEvent OnReport;
  TExportedEvent OnExported;
  // Prints a document of a silent print; unset: the default printer.
  reporting::TSilentPrint PrintHook;

  // --- The choice being run.
  const TReportOutPut& Output() const { return output_; }
  // "tolva" for the shared template (Typ 1), else the customer's schema.
  const std::string& TemplateSource() const { return templateSource_; }
  reporting::TPreview* Preview() const { return preview_.get(); }
  // Called from OnReport with the built document; the exporter owns it until FreePreview.
  void SetPreview(std::unique_ptr<reporting::TPreview> preview);
  void FreePreview();
  bool Busy() const override { return busy_; }

  // --- Settings; each rebuilds the menus that depend on it.
  void SetTemplateMenu(bool on) override;
  void SetOutputs(std::uint8_t mask);
  std::uint8_t Outputs() const { return outputs_; }
  void SetKey(const std::string& key);
  void SetOutputsOnMainButton(bool on);
  void SetMainButton(TTolvaGlowButton* button);
  void SetMainButtonVisible(bool visible);
  void SetSecondButtonVisible(bool visible);

  // Runs the output a menu entry (or, for null, a button without entries) stands for.
  void OutputMenuClick(QAction* item);
  void RunFirstOutput(bool second) override;

 private:
  void BuildOutputMenu(TTolvaGlowButton* button);
  void FitSecondButtonWidth();
  void doReport();
  void ShowPreviewWindow();
  void ExportSilently();
  void ExportFinished(const reporting::TSilentExportResult& result);

  QPointer<QWidget> owner_;
  std::string key_;
  bool templateMenu_ = false;
  std::uint8_t outputs_ = 0;
  bool outputsOnMain_ = false;
  QPointer<TTolvaGlowButton> mainButton_, secondButton_;
  bool mainVisible_ = true, secondVisible_ = true;
  int mainWidth_ = 0;
  TReportOutPut output_;
  std::string templateSource_ = "tolva";
  std::unique_ptr<reporting::TPreview> preview_;
  bool busy_ = false;
  // Expires with the exporter: a long export's progress lets events run.
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

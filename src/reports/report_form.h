// TReportForm: the base of the fixed report dialogs. A caption strip, the
// descendant's group boxes, the export buttons driven by a TExporter whose
// report event checks the inputs and builds the document, and a status line
// that shows the building progress. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/dialog_form.h"

class QComboBox;
class QFormLayout;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QVBoxLayout;
class TAllData;
class TExporter;
class TServiceClient;
class TTolvaGlowButton;
class tState;
namespace reporting {
class TPreview;
struct TReportServices;
}

// The progress bar's next position: a step is added to the position; the
// bar restarts from 0 once it stood at 99 or more and never shows 100.
int AddReportProgressStep(int position, int step);

// What a report dialog leaves of the scratch table (reporting::EmptyScratchRows) when it closes.
enum class TScratchRows : std::uint8_t { Keep, EmptyOnClose };

class TReportForm : public TDialogForm {
  Q_OBJECT
 public:
  // menuKey names the report's translator row (its caption); templateName is
  // fetched ahead so it is cached by the time of a build. A dialog whose
  // reports read data files or searches into the scratch table empties it on close.
  TReportForm(QWidget* owner, TServiceClient* client, TAllData& registry, tState& state, std::string menuKey,
              std::string templateName, std::uint8_t outputs, TScratchRows scratch = TScratchRows::Keep);
  ~TReportForm() override;

  // False when the data service is unreachable or the user may not make
  // reports; the opener then frees the dialog unseen.
  bool CanShow() const { return canShow_; }
  TExporter& Exporter() const { return *exporter_; }
  const QString& ReportCaption() const { return reportCaption_; }
  // The status line's progress position (for checks of the wrap rule).
  int ProgressPosition() const;

  // The progress of a build: state 0/1 adds the step, 2 and 4 reset.
  void ReportProgressNotification(int state, int step);

 protected:
  // Checks the inputs (an error shown, focus on the field) and builds.
  virtual void ValidateAndRun() = 0;
  // Builds the data and the document and hands it to the exporter.
  virtual void BuildReport() = 0;
  // Runs a build under the wait cursor; a failure frees the preview, resets
  // the progress and is logged and shown.
  void RunBuild(const std::function<void()>& build);
  // The builder's services over the data service, its progress shown here;
  // Err_no_connection without the service.
  reporting::TReportServices ReportServices();
  // A preview over ReportServices() with the report's template set; its
  // document is written below the open data file's folder.
  std::unique_ptr<reporting::TPreview> MakeDataFilePreview(const std::string& title = {},
                                                           const std::string& subFolder = {});

  // The text "t" of a translator key in the current language; fallback when none.
  QString Text(const std::string& key, const char* fallback) const;
  // Another text field ("h", "t2") of a translator key in the current language.
  std::string Field(const std::string& key, const char* field, const char* fallback) const;
  // A group with stretch > 0 (a product grid) takes the window's spare height.
  void AddGroup(QWidget* group, int stretch = 0);
  // Shows a required-input error with the field's caption; the field gets the focus.
  void ShowRequired(QWidget* field, const QString& caption);
  // The data-file pick ("edt_newfile": an empty first entry, then the data
  // files) as a row of form.
  void AddDataFilePick(QWidget* group, QFormLayout* form);
  // False, with the required-input error shown, while no data file is chosen.
  bool DataFileChosen();

  TServiceClient* client_;
  TAllData& registry_;
  tState& state_;
  std::string templateName_;
  std::string reportLanguage_;
  std::string templateAccount_ = "tolva";
  QComboBox* edtNewFile_ = nullptr;
  QString fileCaption_;

 private:
  QHBoxLayout* BuildStatusLine();

  bool canShow_ = false;
  TScratchRows scratch_ = TScratchRows::Keep;
  QString reportCaption_;
  QLabel* panelTop_ = nullptr;
  QVBoxLayout* groups_ = nullptr;
  QLabel* status_ = nullptr;
  QProgressBar* progress_ = nullptr;
  TTolvaGlowButton* btnExport_ = nullptr;
  TTolvaGlowButton* btnExportFast_ = nullptr;
  std::unique_ptr<TExporter> exporter_;
};

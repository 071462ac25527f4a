// TReportUserForm: the designer and runner of a user-defined report. Edit
// mode shows the filters (pictograms with their H statements, statements,
// classes, substances, regulated lists) and the output settings and saves the
// definition under a unique name; run mode shows only the output settings and
// builds the report over the active file, all open files or one sheet per
// workplace. Main thread only.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "records/user_report_rows.h"
#include "reporting/user_report_filters.h"
#include "reports/report_form.h"
#include "reports/user_report_data.h"
#include "store/load_data.h"

class QCheckBox;
namespace reporting {
class TPreview;
}
class QPoint;
class QComboBox;
class QGroupBox;
class QScrollArea;
class QLineEdit;
class QSpinBox;
class TEditBtn;
class THTMLCheckList;
class TJSONData;
class TTolvaGlowButton;

// What the main window tells the dialog about its data files.
struct TUserReportFiles {
  LoadData activeItems = ldNone;  // the active file's table; ldNone without one
  LoadData activeList = ldNone;   // its workplace list
  std::string activeName;         // its display name
  int openCount = 0;
  std::int64_t activeView = -1;   // the view its grid shows; -1: none
};

class TReportUserForm : public TReportForm {
  Q_OBJECT
 public:
  TReportUserForm(QWidget* owner, TServiceClient* client, TAllData& registry, tState& state, std::int64_t definitionId,
                  bool editMode, TUserReportFiles files);
  ~TReportUserForm() override;

  std::int64_t DefinitionID() const { return definitionId_; }
  bool EditMode() const { return editMode_; }
  // False when the definition could not be loaded: the opener frees the dialog unseen.
  bool Ready() const { return definitionData_ != nullptr; }
  // The definition as the dialog shows it now.
  reporting::TUserReportDefinition CurrentDefinition() const;
  // The filters of the dialog's current state (values checked; may raise).
  reporting::TReportRecords CreateFilters() const;
  // Saves when changed and the name is free: true when the dialog may close.
  bool ConfirmSave();
  // The status line's hint for a control (a viewport position for the
  // pictogram lists); empty for controls without one.
  QString StatusHint(QObject* control, const QPoint& viewportPos) const;
  // Sizes and moves the window to open whole inside area (a screen's free
  // area): the pictogram lists scroll when the designer is taller than that.
  void FitIntoArea(const QRect& area);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void ValidateAndRun() override;
  void BuildReport() override;

 private:
  // What a build's sheets are made from.
  struct TUserReportBuild {
    TUserReportRun run;
    reporting::TRegulatedMarks marks;
    TUserReportScope scope = TUserReportScope::OneFile;
    std::string definitionName;
    TColViewItems columns;
    std::vector<std::string> captions;
  };
  TUserReportRun CurrentRun();
  std::string StoredDefinitionName() const;
  std::unique_ptr<reporting::TPreview> NewPreview();
  std::unique_ptr<reporting::TPreview> PerWorkplacePreview(const TUserReportBuild& build);
  std::unique_ptr<reporting::TPreview> FilesPreview(const TUserReportBuild& build);
  void BuildNameGroup();
  void BuildGHSGroup();
  void BuildCopyGroups();
  void BuildOutputGroup();
  void ConnectOutputGroup();  // the output group's picks and boxes mark the definition changed
  void AddEditFoot();    // the Ok row of the designer
  void WatchForHints();  // the status line explains what is under the mouse or in focus
  TEditBtn* AddPickField(QWidget* group, const char* name, const char* fallback, LoadData table,
                         const std::string& lookupKey);
  void SetPickValue(TEditBtn* edit, const std::string& ids);
  std::string PickValue(TEditBtn* edit) const;
  void LoadReport();
  void PreselectView();  // a new definition starts with the file's view
  bool SaveReport();
  void PictogramBoxClicked(int pictogram);
  void PictogramListClicked(int pictogram, int row);
  void ContainClicked(QCheckBox* box);
  void AllFilesClicked();
  void ViewChanged();
  // The sort field's list opens over the chosen view's columns, not without a view.
  void InitColumnList();
  std::int64_t ChosenView() const;   // -1 without one
  int ChosenSortRow() const;         // the column's row in the sort list (position + 1); -1 without one
  void Changed();

  std::int64_t definitionId_ = -1;
  bool editMode_ = false;
  bool initializing_ = true;
  bool modified_ = false;
  TUserReportFiles files_;
  std::unique_ptr<TJSONData> definitionData_;
  reporting::TGHSItems ghsItems_;
  std::array<QCheckBox*, reporting::kUserReportPictograms> pictogramBoxes_{};
  std::array<THTMLCheckList*, reporting::kUserReportPictograms> pictogramLists_{};
  QLineEdit* edtN_ = nullptr;
  QString nameCaption_, viewCaption_, sortCaption_;
  TEditBtn *edtH_ = nullptr, *edtP_ = nullptr, *edtClass_ = nullptr, *edtEin_ = nullptr, *edtSvhc_ = nullptr,
           *edtAou_ = nullptr, *edtView_ = nullptr, *edtSort_ = nullptr;
  QCheckBox *combination_ = nullptr, *contain_ = nullptr, *combination1_ = nullptr, *contain1_ = nullptr,
            *combination2_ = nullptr, *contain2_ = nullptr, *combination3_ = nullptr, *contain3_ = nullptr,
            *combination4_ = nullptr, *combination5_ = nullptr, *contain5_ = nullptr, *aouSolo_ = nullptr,
            *allFiles_ = nullptr;
  QScrollArea* ghsScroll_ = nullptr;  // holds the filter groups
  QWidget* filters_ = nullptr;        // the pictogram, statement and substance groups
  QGroupBox *gbName_ = nullptr, *gbGhs_ = nullptr, *gbCopy_ = nullptr, *gbEccs_ = nullptr, *gbOutput_ = nullptr;
  QComboBox *cmbAsc_ = nullptr, *cmbTotal_ = nullptr;
  QSpinBox* edtRound_ = nullptr;
  TTolvaGlowButton* btnOk_ = nullptr;
};

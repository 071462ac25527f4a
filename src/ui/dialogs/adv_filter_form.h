// TAdvFilterForm: the one modal dialog for sorting a list by several
// columns (mode 0), editing a saved view (1), filtering a list (2) and
// putting checked rows in order (3). Its body is a TFilterPanel; the apply
// button turns the rows into the mode's result. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "store/filter_rules.h"
#include "ui/dialog_form.h"
#include "ui/grid/grid_model.h"
#include "ui/grid/list_layout.h"

class TBasicData;
class QFrame;
class TFilterPanel;
class TJSONData;
class TSQLTolvaTableDB;

class TVgWrap;

enum TAdvFilterMode : int { afSort = 0, afView = 1, afFilter = 2, afOrder = 3 };

// What the dialog starts from, by mode.
struct TAdvFilterArg {
  TExtendedSort sortRules;           // mode 0
  std::int64_t viewId = -1;          // mode 1 (-1 a new view)
  TFilterRecords filterRules;        // mode 2
  TSQLTolvaTableDB* orderTable = nullptr;  // mode 3 (not owned)
};

class TAdvFilterForm : public TDialogForm {
  Q_OBJECT
 public:
  TAdvFilterForm(QWidget* owner, int presetColumn, const std::string& presetText, const TAdvFilterArg& arg, int mode,
                 TBasicData* data);
  ~TAdvFilterForm() override;

  bool AutoApply() const { return autoApply_; }
  int Mode() const { return mode_; }
  TFilterPanel* Panel() const { return panel_; }

  // The results after Ok, by mode: the sort rules (0), the filter rules (2), the checked rows' order (3).
  const TExtendedSort& SortRules() const { return sortRules_; }
  const TFilterRecords& FilterRules() const { return filterRules_; }
  const std::vector<std::int64_t>& IDOrder() const { return idOrder_; }

  void OkClick();
  // mode 1: the name is given and no other view has it (errors shown).
  bool CheckViewName();
  void RestoreSortRows();
  void RestoreFilterRows();
  void LoadViewRows();
  void ApplyPreset();
  // The footer's restore, apply and clear buttons become the program's glow buttons.
  void MakeGlowButtons();

 protected:
  // Esc and the panel's cancel button: mrCancel.
  void Reject() override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // Each mode has a width of its own: a placement per mode.
  QString PlacementName() const override;

 private:
  void Finish(int result);
  bool ReadRows(const std::vector<QFrame*>& rows);
  // mode 1: the view's name and columns stored; false (why shown) when refused.
  bool SaveView(const std::vector<QFrame*>& rows);
  // mode 1: the edited view (-1 a new one), its name and columns.
  void OpenView(std::int64_t viewId);
  // Builds the rule of one filter row; false when the row is skipped.
  bool BuildFilterRule(QWidget* row, TFilterRecord& rule);

  int mode_;
  TBasicData* data_;
  TExtendedSort sortRules_;
  TFilterRecords filterRules_;
  std::vector<std::int64_t> idOrder_;
  TColViewItems viewColumns_;  // mode 1: the columns of the edited view
  bool viewChanged_ = false;
  std::int64_t viewId_ = -1;
  TFilterPanel* panel_ = nullptr;
  std::string presetText_;
  int presetColumn_ = -1;
  bool autoApply_ = false;
  std::unique_ptr<TJSONData> viewDoc_;
};

// The list window's multi-column sort: the dialog on the binder's rules; on
// Ok the binder sorts by the rules chosen.
void ShowSortDialog(QWidget* owner, TVgWrap* binder, TBasicData* data);

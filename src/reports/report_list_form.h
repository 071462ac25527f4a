// TReportListForm: the list report dialog. The user picks one of the
// register's lists (statements, pictograms, classes, producers, the
// substances of a regulated list, ADR data, exposure limits) and gets it as
// a document. In the regulated mode only the regulated list is picked.
// Main thread only.
#pragma once

#include "reports/report_form.h"

class QCheckBox;
class QComboBox;
class QLabel;

class TReportListForm : public TReportForm {
  Q_OBJECT
 public:
  TReportListForm(QWidget* owner, TServiceClient* client, TAllData& registry, tState& state, bool regulatedMode);

  int ListKind() const { return listKind_; }

 protected:
  void ValidateAndRun() override;
  void BuildReport() override;

 private:
  void ListKindChosen();
  // The sub-list's entries: the regulated lists (kind 6) or the producers (kind 8).
  void FillSubmenu(int kind);

  bool regulatedMode_ = false;
  int listKind_ = 0;
  QComboBox* edtList_ = nullptr;
  QComboBox* edtSubmenu_ = nullptr;
  QLabel* submenuLabel_ = nullptr;
  QCheckBox* chckReport_ = nullptr;
  QString listCaption_, submenuCaption_;
  int submenuKind_ = 0;
};

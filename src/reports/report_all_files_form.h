// TReportAllFilesForm: the report over all data files. The user picks a
// criterion (a column of the product records) and a value, picked from the
// criterion's list or typed; the data service finds the products of every
// data file that match, and the document lists them by company and file.
// Main thread only.
#pragma once

#include <string>

#include "reports/report_form.h"

class QComboBox;
class QLineEdit;
class QListWidget;

class TReportAllFilesForm : public TReportForm {
  Q_OBJECT
 public:
  TReportAllFilesForm(QWidget* owner, TServiceClient* client, TAllData& registry, tState& state);

  // The chosen criterion (1..19); 0 before one is chosen.
  int Criterion() const { return criterion_; }

 protected:
  void ValidateAndRun() override;
  void BuildReport() override;

 private:
  void OnCriterionChosen();
  // The JSON array of the ticked keys; empty when none is ticked.
  std::string Selection() const;
  // What the value field shows: the typed text or the ticked names.
  std::string FieldText() const;

  QComboBox* edtList_ = nullptr;
  QListWidget* edtSubmenu_ = nullptr;
  QLineEdit* edtTyped_ = nullptr;
  QString listCaption_, valueCaption_;
  int criterion_ = 0;
};

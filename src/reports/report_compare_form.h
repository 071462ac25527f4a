// TReportCompareForm: the comparison report dialog. The user ticks two or
// more data files and picks a column; the document sets the files' values
// side by side per product number. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "reports/report_form.h"

class QCheckBox;
class QComboBox;
class QListWidget;

class TReportCompareForm : public TReportForm {
  Q_OBJECT
 public:
  TReportCompareForm(QWidget* owner, TServiceClient* client, TAllData& registry, tState& state);

 protected:
  void ValidateAndRun() override;
  void BuildReport() override;

 private:
  std::vector<int> CheckedRows() const;

  QListWidget* edtFiles_ = nullptr;
  QComboBox* edtColumn_ = nullptr;
  QCheckBox* chckDifOnly_ = nullptr;
  QString columnCaption_;
};

// TReportLZVForm: the LZV report dialog. The user picks a data file and how
// amounts are totalled (each in its unit's column, all as mass or all as
// volume); the document totals the stored amounts per workplace and LZV
// category. Main thread only.
#pragma once

#include "reports/report_form.h"

class QComboBox;

class TReportLZVForm : public TReportForm {
  Q_OBJECT
 public:
  TReportLZVForm(QWidget* owner, TServiceClient* client, TAllData& registry, tState& state);

 protected:
  void ValidateAndRun() override;
  void BuildReport() override;

 private:
  QComboBox* cmbTotal_ = nullptr;
};

// TReportEcoForm: the environmental report dialog. The user picks a data
// file; the document totals its products by hazard and LZV groups for the
// authorities. Main thread only.
#pragma once

#include "reports/report_form.h"

class TReportEcoForm : public TReportForm {
  Q_OBJECT
 public:
  TReportEcoForm(QWidget* owner, TServiceClient* client, TAllData& registry, tState& state);

 protected:
  void ValidateAndRun() override;
  void BuildReport() override;
};

// TReportAccidentForm: the major-accident report dialog. The user picks a
// data file and the decimals; the document says which tier the stored
// chemicals reach and why. Main thread only.
#pragma once

#include "reports/report_form.h"

class QComboBox;
class QSpinBox;

class TReportAccidentForm : public TReportForm {
  Q_OBJECT
 public:
  TReportAccidentForm(QWidget* owner, TServiceClient* client, TAllData& registry, tState& state);

 protected:
  void ValidateAndRun() override;
  void BuildReport() override;

 private:
  QComboBox* edtNewFile_ = nullptr;
  QSpinBox* edtSpinAmount_ = nullptr;
  QSpinBox* edtSpinN_ = nullptr;
  QString fileCaption_;
};

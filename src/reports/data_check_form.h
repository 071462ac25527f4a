// TReportInspectForm: the inspection report dialog. The user picks the
// source (a data file, or the customer's own safety data sheets) and gets
// the contradictions found in the stored product data as a list. Main
// thread only.
#pragma once

#include "reports/report_form.h"

class QComboBox;

class TReportInspectForm : public TReportForm {
  Q_OBJECT
 public:
  TReportInspectForm(QWidget* owner, TServiceClient* client, TAllData& registry, tState& state);

 protected:
  void ValidateAndRun() override;
  void BuildReport() override;

 private:
  void DataTypeChanged();
  // The source of the chosen entry: 0 data file, 1 own sheets, 2 the service's.
  int Source() const;

  QComboBox* cmbDataTyp_ = nullptr;
};

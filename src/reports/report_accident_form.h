// TReportAccidentForm: the major-accident report dialog. The user picks a
// data file and the decimals; the document says which tier the stored
// chemicals reach and why. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "reports/report_form.h"

class QListWidget;
class QSpinBox;

class TReportAccidentForm : public TReportForm {
  Q_OBJECT
 public:
  TReportAccidentForm(QWidget* owner, TServiceClient* client, TAllData& registry, tState& state);

 protected:
  void ValidateAndRun() override;
  void BuildReport() override;

 private:
  // The chosen file's operations, fetched from the data service; a failed
  // call leaves the list empty (every operation counts).
  void FetchOperations();
  std::vector<std::int64_t> ChosenOperations() const;

  QListWidget* edtAou_ = nullptr;
  QSpinBox* edtSpinAmount_ = nullptr;
  QSpinBox* edtSpinN_ = nullptr;
};

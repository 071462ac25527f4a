// TReportAmountForm: the substance amount report dialog over the data file
// worked on: how much of each substance its consumption uses above a
// threshold, or which products hold one chosen substance. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reports/report_form.h"

class QComboBox;
class QLineEdit;
class QListWidget;

class TReportAmountForm : public TReportForm {
  Q_OBJECT
 public:
  TReportAmountForm(QWidget* owner, TServiceClient* client, TAllData& registry, tState& state);

 protected:
  void ValidateAndRun() override;
  void BuildReport() override;

 private:
  // The threshold is asked only in the summary over all substances.
  void SubstanceChanged();
  std::vector<std::int64_t> CheckedIds(const QListWidget* list, std::vector<std::string>* names) const;

  QLineEdit* edtAmount_ = nullptr;
  QListWidget* edtAou_ = nullptr;
  QListWidget* edtStates_ = nullptr;
  QComboBox* edtEin_ = nullptr;
  QString amountCaption_;
  std::string fileName_;
};

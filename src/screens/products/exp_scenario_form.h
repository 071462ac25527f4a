// TvtExpScenarioForm: the products of the open data file, checked by the
// user, exported as the exposure-scenario report: one sheet per product with
// its composition, workplaces, classes and exposure limits. Opened for the
// focused product, which starts checked. Main thread only.
#pragma once

#include <cstdint>

#include "reports/report_form.h"
#include "store/load_data.h"
#include "ui/form_ptr.h"
#include "ui/lists/edit_list_window.h"

class QGroupBox;

class TvtExpScenarioForm : public TReportForm {
  Q_OBJECT
 public:
  // productId: the row checked first (-1 none); items: the data file's product table.
  TvtExpScenarioForm(QWidget* owner, TServiceClient* client, TAllData& registry, tState& state,
                     std::int64_t productId, LoadData items);
  ~TvtExpScenarioForm() override;

  TvtEditForm* List() const { return list_.get(); }
  QGroupBox* ListBox() const { return box_; }

 protected:
  void ValidateAndRun() override;
  void BuildReport() override;

 private:
  LoadData items_;
  QGroupBox* box_ = nullptr;
  TFormPtr<TvtEditForm> list_;
};

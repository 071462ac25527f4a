// TvtADRForm: the products of the open data file, checked by the user and
// printed as ADR transport forms, one sheet per product. Products without
// transport data (or marked exempt) show struck out and cannot be checked.
// The packing instructions open from the service's cached document.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "reports/report_form.h"
#include "screens/registers/register_product_list.h"
#include "store/load_data.h"
#include "ui/form_ptr.h"
#include "ui/lists/edit_list_window.h"

class QLabel;
class TTolvaGlowButton;

class TvtADRForm : public TReportForm {
  Q_OBJECT
 public:
  // productId: the row checked first (-1 none); items: the data file's product table.
  TvtADRForm(QWidget* owner, TServiceClient* client, TAllData& registry, tState& state, std::int64_t productId,
             LoadData items);
  ~TvtADRForm() override;

  TvtEditForm* List() const { return list_.get(); }
  // Whether the product has transport data that is not exempt (remembered per row).
  bool ValidRow(std::int64_t productId);
  // Downloads the packing instructions when needed and opens them; ignored while a download runs.
  void PackingInstructionsClick();
  // How the packing instructions are opened (the desktop's opener unless a test sets another).
  std::function<void(const std::string& path)> OpenDocument;

 protected:
  void ValidateAndRun() override;
  void BuildReport() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CheckProduct(std::int64_t productId);

  LoadData items_;
  TFormPtr<TvtEditForm> list_;
  TProductVerdicts valid_;
  QLabel* status_ = nullptr;
  TTolvaGlowButton* btn_adrpokyn_ = nullptr;
  std::string instructions_;
  bool downloading_ = false;
};

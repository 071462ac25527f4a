// TvtCHESForm: the notification package of checked products of the open data
// file for the national register of hazardous chemicals, composed by the data
// service and exported as XML. Only products with a notifiable H statement
// can be checked; products whose statements disagree with their classes stop
// the build before anything is sent. The company's register login is shown
// (the password masked, never copied) and the register's portal opens.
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
class QLineEdit;
class QToolButton;
class TFileDownload;
class TSQLTolvaTableDB;
class TTolvaGlowButton;

// Whether the register's web address may be opened: http(s) with a host only.
bool CHESWebAddressAllowed(const std::string& address);

class TvtCHESForm : public TReportForm {
  Q_OBJECT
 public:
  TvtCHESForm(QWidget* owner, TServiceClient* client, TAllData& registry, tState& state, std::int64_t productId,
              LoadData items);
  ~TvtCHESForm() override;

  // False when a gate (language, company's register number) refused the window.
  bool Usable() const { return CanShow() && !refused_; }
  TvtEditForm* List() const { return list_.get(); }
  // Whether the product has an H statement of the notification list (remembered per row).
  bool Notifiable(std::int64_t productId);
  // The package of the last build (with its documentation files filled in).
  const std::string& Package() const { return package_; }
  // How the portal is opened (the desktop's opener unless a test sets another).
  std::function<void(const std::string& address)> OpenAddress;
  void WebClick();

 protected:
  void ValidateAndRun() override;
  void BuildReport() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildLoginGroup(const std::string& user, const std::string& password);
  void CheckProduct(std::int64_t productId);
  void QueueSheetFiles(const TSQLTolvaTableDB& checked, TFileDownload& files);

  LoadData items_;
  TFormPtr<TvtEditForm> list_;
  TProductVerdicts notifiable_;
  QLabel* status_ = nullptr;
  TTolvaGlowButton* btn_ches_ = nullptr;
  QLineEdit* edt_chcu_ = nullptr;
  QLineEdit* edt_chcp_ = nullptr;
  QToolButton* btn_join_ = nullptr;
  std::string package_;
  bool refused_ = false;
};

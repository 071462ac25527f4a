// TvtSafetyCardForm: the products of the open data file, checked by the
// user, printed as safety cards: a general card with the protective
// equipment chosen on eight toggles, or cards by hazard category, whose list
// shows only products with an H statement of the category lists. Workplace,
// first aid and issue date print on every card. Main thread only.
#pragma once

#include <QDate>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "reporting/safety_card.h"
#include "reports/report_form.h"
#include "store/load_data.h"
#include "ui/form_ptr.h"
#include "ui/lists/edit_list_window.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QToolButton;
class TEditBtn;

class TvtSafetyCardForm : public TReportForm {
  Q_OBJECT
 public:
  // khs: category cards; productId: the row checked first (-1 none);
  // items / places: the data file's product table and its workplace list.
  TvtSafetyCardForm(QWidget* owner, TServiceClient* client, TAllData& registry, tState& state, bool khs,
                    std::int64_t productId, LoadData items, LoadData places, std::int64_t companyId);
  ~TvtSafetyCardForm() override;

  bool CategoryMode() const { return khs_; }
  TvtEditForm* List() const { return list_.get(); }
  QToolButton* Toggle(int index) const { return toggles_[static_cast<std::size_t>(index)]; }
  reporting::TEquipment Equipment() const;
  const std::vector<std::string>& HFilter() const { return hFilter_; }
  // Checks and selects the product's row; the first row is selected when no row has it.
  void CheckProduct(std::int64_t productId);
  // Rows of the picked workplaces, then (category cards) only products with a filtered H code.
  void ApplyHFilter();
  // Picks the workplace as the grid shows it (-1 none, -2 all: nothing picked).
  void StartAtWorkplace(std::int64_t aouId);
  QToolButton* HButton() const { return btn_h_; }
  QToolButton* ClassButton() const { return btn_class_; }

 protected:
  void ValidateAndRun() override;
  void BuildReport() override;

 private:
  void BuildTopGroup();
  // The category card's H and class filter buttons, in a panel of top.
  QWidget* BuildFilterButtons(QWidget* top);
  void BuildBottomGroup();
  void EquipmentClick(int index);
  void CategoryClick(int index);
  void WorkplacePicked();
  void FirstAidEdited();
  void FilterButtonClick(QToolButton* button);
  // What a filter button of the category card picks.
  enum class TCardFilter : std::uint8_t { Statements, Classes };
  void RestrictLookupList(QObject* listWindow, TCardFilter filter) const;
  void FillWorkplaceTexts(const std::vector<std::int64_t>& places);
  bool ConfirmProduct(std::int64_t productId);
  std::vector<std::int64_t> PickedPlaces() const;

  bool khs_;
  LoadData items_;
  LoadData places_;
  std::int64_t companyId_;
  std::vector<std::string> hFilter_;
  std::vector<std::string> defaultHFilter_;
  TFormPtr<TvtEditForm> list_;
  std::array<QToolButton*, 8> toggles_{};
  QWidget* equipment_ = nullptr;
  QComboBox* cmb_khs_ = nullptr;
  QToolButton* btn_h_ = nullptr;
  QToolButton* btn_class_ = nullptr;
  TEditBtn* edt_aou_ = nullptr;
  QLineEdit* edt_faid_ = nullptr;
  QDateEdit* edt_dateissue_ = nullptr;
  std::int64_t firstProduct_ = -1;
  bool running_ = false;
};

// TvtCMRForm: one consignment note composed by the user: the header (number,
// date, parties, vehicle, place of issue, language) on Tcmrsubform and the
// lines in the local note table, edited in its list. The points of the
// small-quantity exemption follow every change of the lines; a load whose
// products may not travel together is refused before anything is printed.
// Main thread only.
#pragma once

#include <QDate>
#include <QString>
#include <cstdint>
#include <QWidget>
#include <string>
#include <vector>

#include "records/cmr_item.h"
#include "reports/report_form.h"
#include "ui/form_ptr.h"
#include "ui/lists/edit_list_window.h"

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class TEditBtn;
class TOfficeTabSet;

// The language entries of a note: "CZ -> EN" shown as "CZ ⇒ EN".
std::vector<std::string> CMRLanguageEntries(TAllData& registry);
// Whether a note's load stays below the limit of small quantities.
enum class TCMRLoad : std::uint8_t { BelowLimit, OverLimit };
// The points label's HTML: caption, then the verdict in red when the load is not below the limit.
std::string CMRPointsLabelHTML(const std::string& caption, const std::string& pointsText, TCMRLoad load);

// The header of the note: parties by their kind of partner, vehicle, number, date, place of issue, language.
class Tcmrsubform : public QWidget {
  Q_OBJECT
 public:
  Tcmrsubform(QWidget* owner, TAllData& registry);
  ~Tcmrsubform() override;

  TEditBtn* Partner(const char* name) const;
  QLineEdit* NumberEdit() const { return edt_no_; }
  QLineEdit* IssueEdit() const { return edt_issue_; }
  TEditBtn* CarEdit() const { return edt_car_; }
  QComboBox* LanguageEdit() const { return edt_lang_; }
  QDateEdit* DateEdit() const { return dt_datum_; }
  // The identifier picked in a lookup edit, without its brackets; empty when none.
  static std::string PickedID(const TEditBtn* edit);

 signals:
  void recipientPicked(const std::string& id);

 private:
  TEditBtn* AddPartner(const char* name, int tag, int row, int column);
  void PlaceLabelled(QWidget* input, const QString& caption, int row, int column);
  void OpenPartnerList(TEditBtn* edit, int tag);

  TAllData& registry_;
  QGroupBox* gb_ = nullptr;
  QLineEdit* edt_no_ = nullptr;
  QLineEdit* edt_issue_ = nullptr;
  TEditBtn* edt_car_ = nullptr;
  QComboBox* edt_lang_ = nullptr;
  QDateEdit* dt_datum_ = nullptr;
  std::vector<TEditBtn*> partners_;
};

class TvtCMRForm : public TReportForm {
  Q_OBJECT
 public:
  TvtCMRForm(QWidget* owner, TServiceClient* client, TAllData& registry, tState& state);
  ~TvtCMRForm() override;

  // The points after a change of the lines, and the mixed-loading check.
  void ItemsChanged();
  // Validates, checks, builds the document and shows the preview.
  void BuildNote();
  // Opens the points table (only for a load that may travel together).
  void PointsLinkClick();

  Tcmrsubform* SubForm() const { return sub_; }
  TvtEditForm* Lines() const { return lines_.get(); }
  TOfficeTabSet* Tabs() const { return tabs_; }
  QLabel* PointsLabel() const { return points_; }
  const TUlimitRecord& Points() const { return record_; }
  // The header as it will be printed.
  TCMRDataRecord ReadHeader() const;

 protected:
  void ValidateAndRun() override;
  void BuildReport() override;

 private:
  void TabChange(int index);
  void ShowPoints();
  bool ValidateNote();
  void RecipientPicked(const std::string& id);
  std::string Label(int index, const char* fallback) const;

  TOfficeTabSet* tabs_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  QLabel* points_ = nullptr;
  Tcmrsubform* sub_ = nullptr;
  TFormPtr<TvtEditForm> lines_;
  TUlimitRecord record_;
};

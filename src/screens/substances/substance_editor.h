// TvtEccsEditDetailForm: the editor of one substance. The generic record
// editor's fields are its first page; further pages show the classification
// overview (annex beside dossier), the registration dossier the service sends
// (health and environment), and the substance's own information record
// (identification, DNEL, PNEC), which is saved after the substance as a second
// record, once. Main thread.
#pragma once

#include <cstdint>
#include <QPointer>
#include <boost/json/fwd.hpp>
#include <memory>
#include <string>
#include <vector>

#include "records/annex_info.h"
#include "records/dossier_info.h"
#include "records/substance_classification.h"
#include "records/substance_overview.h"
#include "screens/substances/dossier_lists.h"
#include "ui/editor/record_editor.h"
#include "ui/window_services.h"

class QStackedWidget;
class QTabBar;
class QTextBrowser;
class QGroupBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QToolButton;
class QTreeView;
class QModelIndex;
class TEditBtn;
class TMessageWindow;

// The pages, in the order of the tabs.
enum class TSubstancePage { Identity = 0, Overview, Health, Environment, Information, Dnel, Pnec };

class TvtEccsEditDetailForm : public TvtEditDetailForm {
 public:
  TvtEccsEditDetailForm(QWidget* owner, std::uint16_t flags, TBasicData* data, const QString& caption,
                        const std::string& schema, std::int64_t id);
  ~TvtEccsEditDetailForm() override;

  QTabBar* PageTabs() const { return pageTabs_; }
  QTabBar* DossierTabs() const { return dossierTabs_; }
  QTextBrowser* OverviewView() const { return overview_; }
  QTextBrowser* DossierView() const { return dossierView_; }
  // The list of the dossier sub-page (studies or a value table) and the results of the current study.
  QTreeView* DossierList() const { return dossierList_; }
  QTreeView* StudyDetailList() const { return detailList_; }
  // The captions of the last copy/open menu; tests set MenuShowing(false) to build it without running it.
  const QStringList& LastMenuTexts() const { return lastMenuTexts_; }
  void SetMenuShowing(bool showing) { menuShowing_ = showing; }
  void ShowListMenu(QTreeView* list, TDossierListKind kind, const QPoint& at);
  // 1 editable, 2 read only.
  int EditMode() const { return editMode_; }
  bool InfoPagesBuilt() const { return infoBuilt_; }
  bool HasDossier() const { return hasDossier_; }
  const TDossierInfo& Dossier() const { return dossier_; }
  // The control of an information-record field; null before the pages are built.
  QWidget* InfoControl(const std::string& field) const;
  void ShowPage(TSubstancePage page);
  // The classification of the information record: its pick list, the H statements, where it came from.
  TEditBtn* ClassControl() const { return classEdit_; }
  QLineEdit* HControl() const { return hEdit_; }
  QComboBox* ClassKindControl() const { return classKind_; }
  const std::vector<TClassLimitRow>& ClassRows() const { return classRows_; }
  // Takes the classification (and, from the dossier, the physical data, DNEL and PNEC) into the information record.
  enum class TClassSource { Annex = 0, Dossier = 1 };
  void ImportClassification(TClassSource source);
  QToolButton* ImportButton() const { return importButton_; }
  // The pictures under the overview: pictograms (hint "GHS 07") and flags.
  std::vector<QLabel*> OverviewPictureLabels() const;
  // The dossier service's answer; one for another substance, or after closing, is ignored.
  bool TakeDossierAnswer(const std::string& answer);

  void OnChange(QWidget* control) override;
  void btn_okClick() override;

 protected:
  void EndSave(bool saved) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildPages();
  QWidget* BuildOverviewPage();
  QWidget* BuildDossierPage();
  void BuildPageTabs();
  void BuildEditBar();
  void BuildInfoPages();
  void ShowDossierView();
  void RebuildDossierTabs();
  void RefreshOverview();
  void WireDossierList(QTreeView* list, TDossierListKind kind);
  void ShowStudyDetails(const QModelIndex& node);
  void ShowMenuFor(const QString& text, const std::string& link, const QPoint& at);
  void ShowViewerMenu(QTextBrowser* viewer, const QPoint& at);
  void RefreshOverviewPictures();
  enum class TInfoAccess : std::uint8_t { Editable, Locked };
  void BuildClassControls(QGridLayout* grid, const boost::json::value& document, TInfoAccess access);
  void FillClassRows();
  void TakeClassRows();
  // The class pick list over the working rows; what it leaves is taken.
  void EditClassRows();
  void ShowClassRows();
  void UpdateEditBar();
  bool StartInfoSave(std::int64_t substanceId);
  void InfoSaveEnded(TWindowMessage& message);
  void HandleServiceMessage(TWindowMessage& message);
  void OpenLink(const QUrl& url);
  std::string PageText(int list, int index, const char* fallback) const;

  TAllData& registry_;
  QTabBar* pageTabs_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  QTextBrowser* overview_ = nullptr;
  QTabBar* dossierTabs_ = nullptr;
  QTextBrowser* dossierView_ = nullptr;
  std::vector<QWidget*> infoPages_;
  TMessageWindow* inbox_ = nullptr;
  TOverviewTexts texts_;
  TAnnexInfo annex_;
  TDossierInfo dossier_;
  bool hasAnnex_ = false;
  bool hasDossier_ = false;
  int editMode_ = 2;
  bool infoBuilt_ = false;
  bool infoChanged_ = false;
  bool infoSaving_ = false;
  bool closing_ = false;
  std::int64_t infoId_ = -1;
  std::unique_ptr<TJSONData> info_;
  std::vector<std::unique_ptr<TEditorField>> infoFields_;
  QWidget* editBar_ = nullptr;
  QToolButton* importButton_ = nullptr;
  QWidget* pictureRow_ = nullptr;
  QHBoxLayout* pictureLayout_ = nullptr;
  TEditBtn* classEdit_ = nullptr;
  QLineEdit* hEdit_ = nullptr;
  QComboBox* classKind_ = nullptr;
  std::vector<TClassLimitRow> classRows_;
  std::vector<std::string> hList_;
  int importedState_ = -1;
  QWidget* listHolder_ = nullptr;
  QWidget* detailHolder_ = nullptr;
  QTreeView* dossierList_ = nullptr;
  QTreeView* detailList_ = nullptr;
  QStringList lastMenuTexts_;
  bool menuShowing_ = true;
};

// Edits a substance (or a new one, id -1) in its own editor; true when saved.
bool EditSubstance(const TRecordEditorCall& call);

// TItemForm: the editor of one product. SDS mode edits a record of the
// safety-data-sheet register (ldMSDS), item mode an item of an open data file
// (ldtable0..49). Its group boxes carry a Tag (tab x 10 + place) and show on
// the main tab their Tag names; fields are bound to the record by name and
// built from the table's column definitions (editor_field.h). A save checks
// the record in a fixed order and sends it asynchronously; its end arrives as
// a window message. Main thread.
#pragma once

#include <QPointer>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/json/array.hpp>

#include "records/item_info.h"
#include "records/pel_npk.h"
#include "store/file_upload.h"
#include "ui/dialog_form.h"
#include "foundation/update_record.h"
#include "store/load_data.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QTabBar;
class QTimer;
class QTreeWidget;
class TBasicData;
class TEditBtn;
class TEditorField;
class THTMLViewer;
class TJSONData;
class TLabelPanel;
class TMessageWindow;
class TWindowHandle;
struct TColumnInfo;
struct TWindowMessage;

// The product editor's own modal result beside kModalOk and kModalCancel: the
// colleague's version was asked for, the editor opens again on the stored record.
inline constexpr int kItemModalReload = 3;

// Answers of the question before a save over a colleague's change.
enum class TRemoteConflictAnswer { Overwrite, LoadTheirs, Cancel };

// The main tabs: product, composition, physical and transport, operating data.
inline constexpr int kItemTabCount = 4;
// Composition rows per page and their edits (EC, index, CAS, registration number, concentration).
inline constexpr int kComponentRows = 12;
// The components' concentrations (a range by its lower end) may add up to 100 % and this much more, as stated
// values are rounded.
inline constexpr double kConcentrationSumTolerance = 0.5;
inline constexpr int kComponentColumns = 5;

class TItemForm : public TDialogForm {
  Q_OBJECT
 public:
  // id -1 edits a new record. Show the window only when Usable().
  TItemForm(QWidget* owner, const std::string& schema, std::int64_t id, TBasicData* table);
  ~TItemForm() override;

  bool IsMSDS() const { return isMSDS_; }
  // The user may change this record (the edit right and nothing else refusing it).
  bool CanEdit() const { return canEdit_; }
  std::int64_t RecordID() const { return recordId_; }
  bool Modified() const { return modified_; }
  // A save of this window reached the service (OK or apply).
  bool Saved() const { return saved_; }
  bool Saving() const;
  bool DeferredDone() const { return deferredDone_; }
  TJSONData* Data() const { return data_.get(); }
  QTabBar* MainTabs() const { return tabs_; }
  QPushButton* OkButton() const { return btnOk_; }
  QPushButton* ApplyButton() const { return btnUse_; }
  QPushButton* CancelButton() const { return btnCancel_; }
  QString Caption() const;
  TWindowHandle Handle() const;

  // The group box of that name; null when the form has none.
  QGroupBox* GroupBox(const QString& name) const;
  // The group box's Tag in this mode (tab x 10 + place; 52 is never shown).
  int TagOf(const QGroupBox* box) const;
  // The field bound to the record field; null when the form shows none.
  TEditorField* FieldOf(const std::string& name) const;
  // The product's H codes as the editor holds them now (the stored ones before the field exists).
  std::string CurrentHCodes() const;
  // The control of a record field ("edt_"/"chck_"/"cmb_"/"dt_" + name); null when none.
  QWidget* FieldControl(const std::string& name) const;
  // The workplace rows as "aou" keeps them: [workplace, rsp, skl, prmn].
  boost::json::array WorkplaceRows() const;
  // The sub-list: sheet files (SDS mode) or workplaces (item mode).
  QTreeWidget* SubList() const;
  int SubListRowCount() const;
  void SelectSubListRow(std::int64_t id);
  // btn_add / btn_edt / double click, and btn_del of the sub-list.
  void SubListAddOrEdit(bool add);
  void SubListDelete();
  // The sheet files "files" would be saved as, with the upload queue applied.
  boost::json::array SheetFilesValue();
  const TFileUpload& SheetUploads() const { return sheetUploads_; }

  void SetModified(bool value);
  // Rights and mode-dependent controls, after creation and every change of Modified.
  void ApplyRights();
  void ActivateTab(int tab);

  // OK (closeAfter) or apply: checks, writes the controls and starts the save.
  void SaveClick(bool closeAfter);
  // The end of a save (WM_SAVE_PROGRESS).
  void UpdateCallBack(TWindowMessage& message);
  // Cancel: asks before unsaved changes are dropped.
  void CancelClick();

  // --- composition (tab 1)
  const TItemInfoRecords& Components() const { return components_; }
  int CompositionPageCount() const;
  QTabBar* PageTabs() const { return pageTabs_; }
  // column 0 EC .. 4 concentration, row 1..12 of the shown page; null outside.
  TEditBtn* ComponentEdit(int column, int row) const;
  QPushButton* ComponentButton(int row) const;
  // The concentration column's caption with the summed concentrations.
  QString HmCaption() const;
  // The overview page anchored at that component; empty when it holds none.
  QString OverviewHtml(int anchored) const;
  int ShownComponent() const { return shownComponent_; }
  // The EC edit's button: picks a substance from the register for the row.
  void SelectComponent(int row);
  // The substance picked for the row; false when refused (already listed) or unknown.
  bool TakeComponent(int row, std::int64_t substanceId);
  // The mixture button's two ends: before its list opens and after it was confirmed.
  void BeforeMixtureChange();
  void MixtureChange();
  void EditMixture();
  QPushButton* MixtureButton() const { return mixtureButton_; }
  void RemoveComponent(int row);
  // After a sheet was picked for the product: offers the sheet's values ("[12]" or "12"), writes those ticked.
  void TransferFromSheet(const std::string& sheetValue);
  void ChooseNameVariant(std::int64_t id, int variant);

  // Who answers the editor's numbered questions (13, 31): true for Yes. A message box unless replaced.
  void SetQuestionHandler(std::function<bool(int number)> ask) { ask_ = std::move(ask); }
  // Who answers whether a sub-list row is deleted (the row's text): true for yes.
  void SetDeleteQuestionHandler(std::function<bool(const QString& row)> ask) { askDelete_ = std::move(ask); }

  // --- a colleague's save of the record while it is open
  // The update pull brought a newer version of the record (or its deletion).
  bool RemoteChange() const { return remoteChange_; }
  // Who answers the question before a save over that change. A dialog unless replaced.
  void SetConflictHandler(std::function<TRemoteConflictAnswer()> ask) { askConflict_ = std::move(ask); }
  // A row announced by the update pull; only the held record's counts.
  void RemoteRowChanged(LoadData table, const TUpdateRecord& record);

  // Colours by control group from the current theme.
  void ApplyColours() override;

  // The focused field's label (bold) and value in the status bar.
  void ShowFieldStatus(QWidget* focused);

  // --- physical and transport data (tab 2)
  // A calculator item: 0 grams per litre, 1 kilograms per kilogram, into VOC %.
  void VocCalculate(int tag);
  // The label pictures of the UN entry as shown, "ADR_ZP" last when it applies.
  const std::vector<std::string>& AdrPictures() const { return adrPictures_; }


 protected:
  // Ok saves and closes, Použít saves, Zrušit and Esc close, asking before changes are dropped.
  void Accept() override;
  void Apply() override;
  void Reject() override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  struct TBox {
    QGroupBox* box;
    int tagItem;
    int tagSDS;
  };
  bool LoadAndBuild(std::int64_t id);
  void BuildForm();
  void BuildGroupBoxes();
  void BuildButtons();
  bool BuildFields(int tab);
  TEditorField* MakeField(const TColumnInfo& column, QGroupBox* box);
  void ConnectField(TEditorField& field);
  void DeferredLoad();
  void TabChanged(int tab);
  void FieldChanged(QWidget* control);
  void LookupChanged(QWidget* control);
  void HandleMessage(TWindowMessage& message);
  void InitWorkplaces();
  void BuildSubList(QGroupBox* box);
  TBasicData* SubListTable() const;
  void RefreshSubList();
  std::int64_t SubListSelectedId() const;
  double PackageSize() const;
  void UpdateWorkplaceSums();
  QString LocalNumberText(double value) const;
  void PackagingChanged();
  void UpdateFlammabilityClass();
  void BuildTransportView();
  void ShowTransportData();
  void BuildVocCalculator();
  void LoadExposureLimits();
  void RefreshExposureLimits();
  enum class TComponentChange : std::uint8_t { Added, Removed };
  void ComponentLimitsChanged(const std::string& cas, TComponentChange change);
  void ExposureLimitPicked();
  void LoadSheetFiles();
  void ShowSheetKind();
  void ShowSheetFile();
  void BuildComposition(QGroupBox* box);
  void BuildComponentHeaders(QGroupBox* box);
  TEditBtn* BuildComponentCell(QGroupBox* box, int r, int c);
  void BuildMixtureButton(QGroupBox* box);
  TBasicData* MixtureTable() const;
  void InitMixture();
  // The mixture work table's rows from [sheet, content] pairs.
  void FillMixtureTable(const boost::json::array& pairs);
  boost::json::array MixtureRows() const;
  TItemInfoRecords MixtureComponentsNow() const;
  void LoadComponents();
  void RebuildPageTabs(bool toFirst);
  void ComponentPageChanged(int page);
  void LoadItems(int page);
  void ShowComponentRow(int row, int index);
  void SaveItems(int row, int page);
  void SetHmLabelCaption();
  std::optional<int> FirstFreeComponentRow() const;
  int CurrentComponentPage() const;
  void OpenComponentSubstance(int row);
  void LoadHTMLText(int anchored);
  void ShowNameVariants(std::int64_t id);
  int BadConcentrationRow() const;
  // The first component at which the concentrations add up to more than 100 % and the tolerance; -1 for none.
  int ConcentrationSumOver();
  // "2 (Methanol)": the component's number and name, for messages.
  QString ComponentLabel(int index) const;
  // Shows the composition page that holds the component.
  void ShowComponentAt(int index);
  // The checks of a save in their order; false refuses it (the check showed why).
  bool CheckRecord();
  bool CheckItemEntries();
  bool CheckSheetFiles();
  bool CheckNameAndProducer();
  bool CheckPhysicalRanges();
  bool CheckConcentrations();
  bool CheckFieldKinds();
  bool Refuse(int tab, QWidget* focus, class ETolvaException& error);
  void WriteControls();
  void EndSave();
  void CompositionResized();
  void WatchRemoteChanges();
  std::int64_t StoredStamp() const;
  void ShowRemoteChange();
  // Before a save: false stops it (cancelled, or the colleague's version is loaded instead).
  bool ResolveRemoteChange();
  int Unit() const;
  QString Text(const char* key, const char* fallback, const char* column = "t") const;

  std::string schema_;
  std::int64_t recordId_;
  TBasicData* table_;
  bool isMSDS_ = false;
  std::unique_ptr<TJSONData> data_;
  std::vector<TBox> boxes_;
  std::map<QGroupBox*, int> boxRows_;
  std::vector<std::unique_ptr<TEditorField>> fields_;
  std::function<bool(int number)> ask_;
  std::function<bool(const QString& row)> askDelete_;
  TFileUpload sheetUploads_;
  std::vector<std::string> subListFields_;  // the sub-list's columns
  class TFooterTree* subList_ = nullptr;
  bool loading_ = true;
  bool tabChanging_ = false;
  bool modified_ = false;  // Ok and Apply save: a new product, or one the user changed
  bool edited_ = false;    // the user changed a value: closing without saving asks
  bool saved_ = false;
  bool deferredDone_ = false;
  bool closeAfterSave_ = false;
  bool closingAllowed_ = false;
  bool canEdit_ = false;
  bool resizePending_[kItemTabCount] = {false, false, true, false};

  std::array<class QLabel*, 4> adrImages_{};
  std::vector<std::string> adrPictures_;
  TPelNPKInfo exposureLimits_;
  TLabelPanel* panelTop_ = nullptr;
  QTabBar* tabs_ = nullptr;
  QWidget* pages_ = nullptr;
  struct TComponentRow {
    std::array<TEditBtn*, kComponentColumns> cells{};
    QPushButton* button = nullptr;
  };
  TItemInfoRecords components_;
  TItemInfoRecords mixtureComponents_;  // what the mixture rows contributed last time
  QPushButton* mixtureButton_ = nullptr;
  std::array<TComponentRow, kComponentRows> componentRows_{};
  std::array<QLabel*, kComponentColumns> componentHeaders_{};
  QString hmEmptyText_;
  QTabBar* pageTabs_ = nullptr;
  THTMLViewer* overview_ = nullptr;
  int shownPage_ = 0;
  int shownComponent_ = -1;
  QLabel* readOnlyLabel_ = nullptr;
  QPushButton* btnOk_ = nullptr;
  QPushButton* btnUse_ = nullptr;
  QPushButton* btnCancel_ = nullptr;
  TMessageWindow* messages_ = nullptr;
  QTimer* deferredTimer_ = nullptr;
  QGroupBox* compositionBox_ = nullptr;
  int compositionWidth_ = 0;  // the box's width at its last layout
  std::function<TRemoteConflictAnswer()> askConflict_;
  std::unique_ptr<class TRowWatch> rowWatch_;
  std::int64_t knownStamp_ = 0;  // the stored version this editor started from or saved
  bool remoteChange_ = false;
  bool remoteDeleted_ = false;
  bool rowMessagesSet_ = false;  // the sheets' table announces rows only while the editor is open
};

// Opens the product editor modally; true when a save reached the service.
bool EditProduct(QWidget* owner, TBasicData* table, const std::string& schema, std::int64_t id);

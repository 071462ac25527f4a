// TvtForm: the list window of one register table: a grid bound to the rows
// of the table's query through a grid binder, with the search edit in the
// title strip, the edit strip, the bottom strip (check, order, filter,
// export, Ok / Cancel / Close) and four status panels. It remembers its
// layout per table and full-screen state, checks rows up to a limit and
// narrows its rows as the user types. The editable list and the register
// lists derive from it. Main thread.
#pragma once

#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/window_messages.h"
#include "records/translator_rows.h"
#include "store/columns_info.h"
#include "ui/grid/active_node.h"
#include "ui/base_form.h"
#include "ui/grid/list_layout.h"
#include "ui/lists/list_templates.h"
#include "ui/export_controller.h"

class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class QAction;
class TBasicData;
class TAllData;
class TGridView;
class TGridTextFiller;
class TLabelPanel;
class TMessageWindow;
class TSQLTolvaTableDB;
class TTolvaGlowButton;
class TVgWrap;
class ICellTextProvider;
class TvtForm;
struct TExtendedSortRecord;
struct TThreadProgressInfo;

// What an opener (or a descendant) sets before the window fills itself.
struct TvtFormOptions {
  std::uint16_t queryOptions = 0;
  int checkMode = 1;          // 1 rows carry check boxes, -1 they do not
  int multiCheck = 0;         // 1 several rows, -1 one row, 0 the table's flag decides
  std::string layoutSuffix;   // "_I" for lists embedded in the settings hub
  std::string placementKey;   // empty: the table's name + suffix
  ICellTextProvider* provider = nullptr;  // the cells' shown texts (default: as stored)
  bool dragCopy = false;      // rows dragged onto the list are copied (btn_copy)

  // Dialog hooks, set by the opener; a command whose hook is unset stays disabled.
  // sortDialog: the search popup's sort item. Gets the binder's current sort
  // rules to edit; true (Ok) makes the window sort by the edited rules.
  std::function<bool(TvtForm& form, std::vector<TExtendedSortRecord>& rules)> sortDialog;
  // filterDialog: the filter button (btn_filter) of the bottom strip.
  std::function<void(TvtForm& form)> filterDialog;
  // orderChecked: the order button (btn_sortresult), orders the checked rows.
  std::function<void(TvtForm& form)> orderChecked;
};

class TvtForm : public TAdvToolBarFormPatched {
  Q_OBJECT
 public:
  TvtForm(QWidget* owner, TBasicData* data, TvtFormOptions options = {});
  ~TvtForm() override;

  static constexpr std::int32_t kNoLimit = 2147483647;
  // Header box: rows checked at most by one click.
  static constexpr int kHeaderCheckLimit = 15000;
  // Lists above this size fill their texts in the background.
  static constexpr int kBackgroundFillRows = 10000;
  // The status panel of progress and hints.
  static constexpr int kProgressPanel = 3;
  // WaitState values.
  static constexpr std::uint8_t kWaitDone = 0, kWaiting = 1, kWaitCancelled = 2, kWaitFailed = 3,
                                kWaitRefused = 4;

  bool CreateOK() const { return createOK_; }
  TVgWrap* Binder() const { return wrap_; }
  TGridView* Tree() const { return vt_; }
  QLineEdit* SearchEdit() const { return edt_search_; }
  TTolvaGlowButton* ExportButton() const { return btn_export_; }
  QMenu* SearchPopup() const { return searchPopup_; }
  TSQLTolvaTableDB* Rows() const { return rows_.get(); }
  const TLastTableSetting& Layout() const { return layout_; }
  // The export templates prepared when the window was created.
  const TListTemplates& Templates() const { return templates_; }
  // Stores the grid's arrangement as the table's layout (done when the window closes).
  void StoreLayout();
  // Arranges the grid by the table's layout stored under another name; false when there is none.
  bool ApplyNamedLayout(const std::string& layoutName);

  // --- check mode
  void SetCheckLimit(std::int32_t limit);
  std::int32_t CheckLimit() const { return checkLimit_; }
  void OnCheck(bool& allowed, Qt::CheckState newState);
  bool IsCheckMode() const { return options_.checkMode == 1; }
  // Rows carry check boxes (or not) from now on; the check and order buttons follow.
  void SetCheckMode(bool on);
  void UpdateCheckState();
  // The checked rows (the caller owns the table).
  std::unique_ptr<TSQLTolvaTableDB> VTGetValues() const;
  void SetRowsHidden(const std::vector<std::int64_t>& ids, bool hide);
  // Rows of the header check box click: uncheck all, or check up to the limit.
  void HeaderCheckClick();

  // --- search
  // Whole words only (the search popup's switch).
  bool WordSearch() const { return wordSearch_; }
  void edt_filterChange();
  void chck_wordsClick(QAction* item);
  // A column item (or "all") of the search popup was clicked.
  void ChangeSearchColumns(QAction* item);
  void ClearSearch();
  // The search popup's sort item: the sort dialog hook on the binder's rules.
  void popup_sortClick();

  // Status panels 0 to 2 from the counts; found is -1 for plain lists.
  void OnSearchResult(int shown, int visible, int found, int checked);
  QString StatusText(int panel) const;

  // Column widths follow the window's width.
  bool ScaleColumns() const { return scaleColumns_; }
  void SetScaleColumns(bool on) { scaleColumns_ = on; }
  // The edit strip is shown at the first activation.
  bool EditPanelWanted() const { return editPanelWanted_; }
  void SetEditPanelWanted(bool wanted) { editPanelWanted_ = wanted; }
  // One Close button instead of Ok and Cancel.
  void SetCloseOnly(bool closeOnly);
  bool CloseOnly() const { return closeOnly_; }
  // Started (300 ms) by a descendant after a double click opened a row; when
  // it fires, the search edit has the focus again.
  QTimer* DoubleClickTimer() const { return dblclicktimer_; }

  // The row the user works with (focused, dragged, under the menu).
  const TActiveNode& ActiveNode() const { return activeNode_; }
  // Whether a drag of the row may start (a descendant binds it to the tree's
  // DragAllowed): needs the edit right and no right button held.
  bool vtDragAllowed(int tableRow);

  QMenu* PopupMenu() const { return vtPopup_; }
  // Before the popup shows: the cell under the pointer becomes the active
  // node and the menu's copy entry offers its text.
  void vtPopupPopup(const QPoint& viewportPos);

  bool DataReady() const { return dataReady_; }

  // --- what the record commands of a descendant share with the window
  // The record whose sub-list the window shows (set by openers).
  std::int32_t OwnerID() const { return ownerId_; }
  void SetOwnerID(std::int32_t id) { ownerId_ = id; }
  // A background check of a record command (kWaitDone ... kWaitRefused); a
  // close of the window turns a waiting check into a cancelled one.
  std::uint8_t WaitState() const { return waitState_; }
  void SetWaitState(std::uint8_t state) { waitState_ = state; }
  // Re-entry guards: a record command runs; a filter command runs.
  bool Busy() const { return busy_; }
  bool FilterBusy() const { return filterBusy_; }
  void SetFilterBusy(bool busy) { filterBusy_ = busy; }

 signals:
  // An item of the window's popup menu was clicked (the copy-cell entry is
  // tagged kCopyItemTag and holds the text as its hint).
  void popupItemClicked(QAction* item);
  // The background fill of a large list ended.
  void dataReady();

 public:

  // --- messages of background work (posted to Handle() from any thread)
  TWindowHandle Handle() const;
  // WM_TASK_PROGRESS and WM_SERVICE_PROGRESS: a progress record shown in status panel 3 by its kind.
  void ReportProgressNotification(const TThreadProgressInfo& info);
  // WM_GRID_PASS from the background pass: lParam 100 repaints; any other value
  // means the texts are ready (dataReady, ready flag, cursors back).
  void InfoNotification(std::int64_t lParam);
  // WM_ROW_UPDATE (a row changed by the update pull): handed on unchanged to the
  // program's main window while there is one.
  void WMMainNotification(const TWindowMessage& message);

  // --- the rest of the window
  void ApplyColours() override;
  // The first activation shows the edit strip as wanted and focuses the
  // search; later ones give the focus back to the window's control.
  void FormActivate();
  bool FirstActivationPending() const { return firstActivation_; }
  // Cancel and Close: a waiting check is cancelled, the window closes.
  void btn_cancelClick();
  // The strip of the active filters and its "X", which switches them off.
  TLabelPanel* FilterPanel() const { return panelFilter_; }
  void btn_filtercloseClick();
  // The add button's menu (basic or user record).
  QMenu* AddPopup() const { return edtAddPopup_; }

 protected:
  void SetBusy(bool busy) { busy_ = busy; }
  TActiveNode& ActiveNodeToSet() { return activeNode_; }
  // A double click on a row flips its check directly (no veto); a
  // descendant that opens rows instead overrides it.
  virtual void vtNodeDblClick(int tableRow);
  // Return on a row: true when the window opened it (an edit list); else the
  // focus goes on to Ok or Close.
  virtual bool OpenRowByKey() { return false; }
  // The window's messages; a descendant handles its own and passes the rest here.
  virtual void HandleMessage(TWindowMessage& message);
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TActiveNode activeNode_;
  bool wordSearch_ = false;
  bool scaleColumns_ = true;
  bool editPanelWanted_ = false;
  std::int32_t ownerId_ = 0;
  std::uint8_t waitState_ = kWaitDone;
  bool busy_ = false;
  bool filterBusy_ = false;
  // The shown columns' captions and grid settings, in column order.
  struct TVisibleColumns {
    std::vector<QString> captions;
    std::vector<std::uint8_t> sortTypes;
    std::vector<int> widths;
    std::vector<std::uint8_t> alignments;
  };
  void BuildControls();
  void BuildTopPanel();
  QWidget* BuildEditPanel(QWidget* group);
  QWidget* BuildFilterPanel(QWidget* group);
  void BuildBottomPanel();
  void BuildStatusBar();
  void BuildPopups();
  void BuildGridPopup();
  void FormCreate();
  bool ReadVisibleColumns(const TColumnsInfo& cols, TVisibleColumns& shown);
  void ReadTexts();
  // The list as the report builder's document for the chosen output, handed to build.
  void ExportList(const TReportOutPut& output, const std::function<void(const TListReportCall&)>& build);
  void LoadLayout(const TColumnsInfo& cols);
  void BindGrid(const TColumnsInfo& cols, const TVisibleColumns& shown);
  void ConnectGrid();
  void ConnectButtons();
  std::unique_ptr<TSQLTolvaTableDB> LoadRows();
  void FillSearchPopup();
  bool TreeKey(QKeyEvent* event);
  bool ButtonKey(QWidget* button, QKeyEvent* event);
  void ClearProgressPanel();
  void MouseOverSurface(QWidget* surface, const QMouseEvent* event);
  void TreeWheel();
  std::string Text(std::string_view key, int column = 1) const;
  int WindowMode() const;

  TvtFormOptions options_;
  TBasicData* data_;
  TAllData* allData_ = nullptr;
  std::unique_ptr<TSQLTolvaTableDB> rows_;
  TTranslationRows texts_;
  std::unique_ptr<ICellTextProvider> ownProvider_;  // the cells' texts unless the opener gave its own
  TVgWrap* wrap_ = nullptr;                 // owned by the table, or by ownWrap_
  std::unique_ptr<TVgWrap> ownWrap_;        // a table that keeps no binders
  TGridTextFiller* filler_ = nullptr;
  TLastTableSetting layout_;
  TListTemplates templates_;
  std::string layoutName_;
  std::vector<std::string> visibleNames_;
  std::int32_t checkLimit_ = kNoLimit;
  std::array<QString, 3> checkTexts_;
  int checkState_ = 0;
  bool createOK_ = false;
  bool dataReady_ = true;
  bool destroying_ = false;
  bool closeOnly_ = false;
  bool firstActivation_ = true;
  int scaleWidth_ = 0;  // the width the column widths were made for

  TLabelPanel* panelTop_ = nullptr;
  QLineEdit* edt_search_ = nullptr;
  std::map<std::string, std::uint8_t> alignmentOf_;  // shown fields' alignment (0 left, 1 right, 2 centre)
  TGridView* vt_ = nullptr;
  TLabelPanel* panelFilter_ = nullptr;
  QWidget* panelEdit_ = nullptr;
  TTolvaGlowButton* btn_check_ = nullptr;
  TTolvaGlowButton* btn_sortresult_ = nullptr;
  TTolvaGlowButton* btn_filter_ = nullptr;
  TTolvaGlowButton* btn_export_ = nullptr;
  TTolvaGlowButton* addButton_ = nullptr;
  QAction* searchButton_ = nullptr;
  TTolvaGlowButton* btn_exportfast_ = nullptr;
  std::unique_ptr<IExportController> exporter_;  // drives btn_export and btn_exportfast
  QPushButton* btn_ok_ = nullptr;
  QPushButton* btn_cancel_ = nullptr;
  QPushButton* btn_close_ = nullptr;
  QMenu* vtPopup_ = nullptr;
  QMenu* searchPopup_ = nullptr;
  QMenu* edtAddPopup_ = nullptr;
  QWidget* panelBottom_ = nullptr;
  QWidget* groupBox_ = nullptr;
  QWidget* btn_filterclose_ = nullptr;
  TMessageWindow* messages_ = nullptr;
  QAction* popupSelect_ = nullptr;
  QTimer* dblclicktimer_ = nullptr;
};

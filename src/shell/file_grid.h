// TFileGrid: the working window of one open data file, docked under its tab
// on the main window's data page. A grid over the file's items table shows
// the current view's columns, narrowed to one workplace or all; the main
// window's search box, view and workplace selectors serve the active grid.
// Rows follow the update pull through the grid binder; deleted or changed
// company, file, view and workplace rows reach it as RemoteUpdate. Its popup
// menu runs the grid's commands; the ones whose windows are not built yet
// are disabled with a hint. Main thread.
#pragma once

#include <QModelIndex>
#include <QPointer>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/update_record.h"
#include "shell/copy_item_form.h"
#include "store/register_files.h"
#include "ui/base_form.h"
#include "ui/grid/list_layout.h"

class IExportController;
class QAction;
class QMenu;
class TAdvFilterForm;
class TAllData;
class TBasicData;
class TGridView;
class TLabelPanel;
class TRegisterCellTexts;
class TSQLTolvaTableDB;
class TTolvaGlowButton;
class TVgWrap;
struct TListReportCall;
struct TReportOutPut;

// Identifiers of the workplace filter: none set yet, all workplaces.
inline constexpr std::int64_t kNoAou = -1;
inline constexpr std::int64_t kAllAou = -2;
inline constexpr std::int64_t kNoView = -1;

// Tags of the grid's popup commands.
enum TFileGridCommand : int {
  fgAdd = 0, fgEdit = 1, fgDelete = 2, fgCopy = 3, fgMove = 4, fgFilter = 5, fgFilterCell = 6,
  fgFilterCancel = 7, fgHistory = 8, fgExport = 9, fgSearch = 10, fgAnchor = 11, fgMark = 12,
  fgFilterMarked = 13, fgFilterBozp = 14, fgSafetyCard = 15, fgChes = 16, fgAdrForm = 17, fgCmr = 18,
  fgLabel = 19, fgExpScenario = 20, fgCopyCell = 200000
};
// The module sub-code of a "Funkce" command (15 to 20); -1 for any other tag.
int ModuleOfGridCommand(int tag);

// The columns whose cells open something: add-ons, the safety data sheet, its address.
bool IsLinkField(std::string_view field);
// Whether pos lies on a link cell's text: its width placed as the cell aligns
// it (margin: the view's text margin), within half the text's height of the
// row's middle.
bool LinkTextHit(const QRect& cell, int textWidth, int textHeight, Qt::Alignment alignment, int margin,
                 const QPoint& pos);
// The cell text as a web address to open: only http(s), no blanks or control
// characters; empty for anything else.
std::string LinkCellAddress(std::string_view text);

// The copy-to-clipboard item's caption: the prefix, three blanks and the
// text, cut to 27 characters and "..." when it is longer than 30.
QString CopyCellCaption(const QString& prefix, const QString& text);

// The checks of the search-column menu: one per grid column and "all".
struct TSearchColumnChecks {
  std::vector<bool> columns;
  bool all = true;
};
// The checks after a click on a column item (its index) or on "all" (-1):
// unchecking one column while all are checked searches that column alone;
// none checked checks the first; "all" follows the column count.
TSearchColumnChecks ChangeSearchColumns(TSearchColumnChecks checks, int clicked);
// The binder's search columns of the checks; none means every column.
std::optional<std::vector<int>> SearchColumnsOf(const TSearchColumnChecks& checks);

// The line under a grid document's title, in the document's language: the
// workplace shown (when not all), then the active filters, else the search text.
std::string FileGridReportSubtitle(TAllData& data, const std::string& language, const std::string& aou,
                                   const std::string& filterNames, const std::string& searchText);

// What the captions of the main window show for the active grid.
struct TFileGridCaptions {
  QString company, file, view, aou;
  int shown = 0, total = 0;
};

class TFileGrid : public TAdvToolBarFormPatched {
  Q_OBJECT
 public:
  TFileGrid(std::int64_t fileId, const TFileSlots& fileSlots, QWidget* parent = nullptr);
  ~TFileGrid() override;

  // Builds and binds the grid on the remembered view and all workplaces;
  // false when it cannot (the error is shown or logged), the caller then
  // releases the slots.
  bool Open();
  // Lets go of the grid before the file's tables are dropped; stores the layout.
  void Release();

  std::int64_t FileID() const { return fileId_; }
  const TFileSlots& Slots() const { return slots_; }
  std::int64_t CompanyID() const { return companyId_; }
  TBasicData* Items() const { return items_; }
  TGridView* Tree() const { return vt_; }
  TVgWrap* Binder() const { return wrap_; }
  QMenu* Popup() const { return vtPopup_; }
  // The file's display name (its "name" in the files table).
  const QString& FileName() const { return fileName_; }

  // -1 none; the identifier of the view shown.
  std::int64_t CurrentView() const;
  // -1 none, -2 all, else the workplace shown.
  std::int64_t CurrentAou() const;
  // Applies a view: -1 the remembered one (else the first by name).
  void SelectView(std::int64_t viewId);
  // Applies a workplace filter (-2 all); nothing when unchanged unless forced.
  enum class TAouReselect { IfChanged, Always };
  void SelectAou(std::int64_t aouId, TAouReselect reselect = TAouReselect::IfChanged);
  // The search text of the main window's box (leading blanks and controls dropped).
  void SetSearchText(const QString& text);
  // The text to put back into the search box when this grid becomes active again.
  const QString& RememberedSearch() const { return rememberedSearch_; }
  void RememberSearch(const QString& text) { rememberedSearch_ = text; }
  // The identifier of the focused row; -1 without one.
  std::int64_t FocusedRowID() const;
  // Opens the product editor on a new item (add) or the focused row.
  void UpdateItem(bool add);
  // Deletes the focused product after asking.
  void Delete();
  // Copies or moves the focused product into a data file of the user's choice.
  void Copy(TItemTransfer transfer);
  // Toggles the mark of a row (table row from 1) and saves it as "mark" 1 or 0.
  void SetMarkedRow(int tableRow);
  // The mark the last SetMarkedRow sent.
  int LastMarkSent() const { return lastMarkSent_; }
  // The row being dragged (its identifier; -1 none).
  void SetDraggedRow(std::int64_t id) { draggedId_ = id; }
  std::int64_t DraggedRow() const { return draggedId_; }
  // Copies (or moves) the dragged row into target (null: this grid's file).
  bool CopyDraggedRow(TItemTransfer transfer, TBasicData* target);

  // The grid is still being filled (opened).
  bool Filling() const { return opening_; }

  TFileGridCaptions Captions() const;
  // A company, file, view or workplace row changed or went on the service;
  // false when this grid must close (its company or file is gone).
  bool RemoteUpdate(LoadData ld, const TUpdateRecord& record);
  using TAdvToolBarFormPatched::RemoteUpdate;

  // Refreshes the popup for the focused node (visibility, captions, submenus).
  void vtPopupPopup();
  // Runs a command by its tag (the popup's timer calls it after the menu closed).
  void RunCommand(int tag);
  // Rebuilds the search-column menu: the columns, "all" and the word search (Ctrl+W).
  void FillSearchPopup(QMenu* menu);
  // Toggles the word search and applies the search again.
  void ToggleWordSearch();
  // Fills a menu with the views (checked: the current one) or the workplaces and "all".
  void FillSelectMenu(QMenu* menu, bool views);
  // The filter dialog on the items table's rules; a preset ("<#Row>", "<#BOZP>"
  // or a cell's text) is applied without showing it when the dialog takes it.
  void Filter(const std::string& preset = {});
  // Filters by the focused cell: its stored value, else its shown text.
  void FilterByCell();
  // Every filter rule off; the filter strip hides.
  void FilterCancel();
  // The sort dialog on the binder's rules.
  void Sort();
  // The filter strip's text ("" while no rule is active).
  QString FilterStripText() const;
  // Runs the filter dialog; window tests answer it themselves.
  void SetFilterDialogRunner(std::function<int(TAdvFilterForm&)> runner) { runFilterDialog_ = std::move(runner); }
  IExportController* Exporter() const { return exporter_.get(); }

 signals:
  // Captions or counts changed: the main window's status panels and selectors follow.
  void captionsChanged();
  // The main window's search box is to take the focus.
  void searchRequested();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  // Over the grid: the hand cursor on a link's text, and its click.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void BuildFilterPanel();
  void BuildExporter();
  // The grid as a document: shown rows and columns, the subtitle of its workplace, filters or search.
  void FileGridExport(const TReportOutPut& output, const std::function<void(const TListReportCall&)>& build);
  void BuildPopup();
  QAction* AddPopupItem(QMenu* menu, const char* name, const char* caption, int tag, const QKeySequence& keys);
  bool QueryAndBind(bool opening);
  void UnbindGrid();
  void StoreLayout();
  void ToggleAnchor();
  void ApplyCommandStates();
  void RunModuleCommand(int tag);
  void ConnectDrag();
  // The copy-to-clipboard item of the focused cell (Tag 200000), renewed as the popup opens.
  void AddCopyItemMenu();
  // The link cell under pos (an invalid index when the mouse is not on its text).
  QModelIndex LinkHitTest(const QPoint& pos) const;
  // Opens what a link cell names: the address, the add-ons or the safety data sheet.
  void OpenLinkCell(const QModelIndex& index);

  std::int64_t fileId_;
  TFileSlots slots_;
  std::int64_t companyId_ = 0;
  QString fileName_;
  TBasicData* items_ = nullptr;
  TBasicData* aous_ = nullptr;
  TGridView* vt_ = nullptr;
  TVgWrap* wrap_ = nullptr;  // owned by the items table
  std::unique_ptr<TSQLTolvaTableDB> rows_;
  std::unique_ptr<TRegisterCellTexts> cellTexts_;
  TColViewItems viewColumns_;
  TLastTableSetting layout_;
  QMenu* vtPopup_ = nullptr;
  QMenu* viewMenu_ = nullptr;
  QMenu* aouMenu_ = nullptr;
  QString rememberedSearch_;
  bool opening_ = true;
  TSearchColumnChecks searchChecks_;
  int lastMarkSent_ = -1;
  std::int64_t draggedId_ = -1;
  bool closing_ = false;
  bool filterBusy_ = false;
  bool linkCursor_ = false;
  TLabelPanel* panelFilter_ = nullptr;
  std::function<int(TAdvFilterForm&)> runFilterDialog_;
  std::unique_ptr<IExportController> exporter_;
};

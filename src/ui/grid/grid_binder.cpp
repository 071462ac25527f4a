// The grid binder. Search and row-change passes run on the main thread
// without pumping events, so neither can start inside the other; a pass
// asked for while one runs (say from a message box the check veto showed)
// is deferred and runs as soon as the running one ends.
#include "ui/grid/grid_binder.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QMetaMethod>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "foundation/log.h"
#include "foundation/text_conversion.h"
#include "store/result_table.h"
#include "ui/theme/color_utils.h"
#include "ui/controls/drag_images.h"
#include "ui/grid/grid_row_heights.h"
#include "ui/grid/grid_search.h"
#include "ui/grid/grid_view.h"
#include "ui/theme/theme_sheet.h"
#include "ui/theme/tolva_colors.h"

namespace {
constexpr int kSearchTickMs = 25;
}  // namespace

// Ties model, view and search timer together but gives the model no table yet; BuildHeader or
// Refresh does that. Both bounds of userTable_ are exclusive, so it holds for kinds 83 to 132.
TVgWrap::TVgWrap(QWidget* ownerForm, LoadData kind, TSQLTolvaTableDB* table, TGridView* tree)
    : owner_(ownerForm),
      kind_(kind),
      userTable_(kind > 82 && kind < 133),
      table_(table),
      tree_(tree),
      model_(new TGridModel(this)) {
  tree_->SetGridModel(model_);
  model_->SetCheckRequest([this](int row, Qt::CheckState state) { RequestCheck(row, state); });
  // Answers 0 while measuring is off; SetMeasuring lays the rows out again once it is turned on.
  model_->SetMeasure([this](int row) { return measuring_ ? MeasureRow(row) : 0; });
  // Single shot, so each SetSearchText starts the wait anew and quick typing ends in one search,
  // not one for each key.
  searchTimer_.setSingleShot(true);
  searchTimer_.setInterval(kSearchTickMs);
  connect(&searchTimer_, &QTimer::timeout, this, &TVgWrap::SearchTick);
  connect(tree_->header(), &QHeaderView::sectionClicked, this, [this](int column) {
    if (!sortingEnabled_ || column < 0 || column >= static_cast<int>(sortTypes_.size()) ||
        sortTypes_[static_cast<std::size_t>(column)] == soNoSort)
      return;
    // Only a second click on a column sorted upwards turns it downwards; a click on another column
    // starts upwards again.
    const Qt::SortOrder order =
        (column == sortColumn_ && sortOrder_ == Qt::AscendingOrder) ? Qt::DescendingOrder : Qt::AscendingOrder;
    SortByColumn(column, order);
  });
  connect(tree_->GridHeader(), &TGridHeader::sortRemoved, this, &TVgWrap::ClearSortColumn);
  // Sections resized while the header is hidden report no widths and cause no new layout.
  connect(tree_->header(), &QHeaderView::sectionResized, this, [this](int logical, int, int) {
    if (tree_->header()->isVisible() && !tree_->header()->signalsBlocked()) ColumnWidthChanged(logical);
  });
  SetColors(CurrentTheme());
}

TVgWrap::~TVgWrap() {
  searchTimer_.stop();
  // The view asks for row heights while it lets go of the model: nothing to measure any more.
  measuring_ = false;
  if (model_) model_->SetMeasure({});
  if (tree_) {
    // The drag handlers capture this object, so they must be off the view before it goes.
    SetEndDragHandler(false);
    tree_->SetGridModel(nullptr);
  }
}

// Only notes the table; the model gets it with the next BuildHeader or Refresh. A null keeps the
// present table, so emptying the grid is left to Unbind.
void TVgWrap::Bind(TSQLTolvaTableDB* table) {
  if (table) table_ = table;
}

void TVgWrap::SetFieldNames(std::vector<std::string> fields) {
  fields_ = std::move(fields);
  tree_->Delegate()->State().fields = fields_;
}

void TVgWrap::SetCaptions(std::vector<QString> captions) { captions_ = std::move(captions); }

void TVgWrap::SetSortTypes(std::vector<std::uint8_t> sortTypes) { sortTypes_ = std::move(sortTypes); }

void TVgWrap::SetAlignments(std::vector<std::uint8_t> alignments) {
  alignments_ = alignments;
  model_->SetAlignments(std::move(alignments));
}

void TVgWrap::SetColors(const TTolvaColors& theme) {
  TGridColors& c = tree_->Delegate()->State().colors;
  c.fixed = ToQColor(theme.vtFixed);
  c.firstLine = ToQColor(theme.vtFirstLine);
  c.secondLine = ToQColor(theme.vtSecondLine);
  c.selected = ToQColor(theme.vtSelected);
  c.search = ToQColor(theme.vtSearch);
  c.header = ToQColor(theme.vtHeader);
  c.marked = ToQColor(theme.vtMarked);
  c.line = ToQColor(theme.vtLine);
  c.markedFont = ToQColor(theme.vtMarkedFont);
  c.font = c.font2 = c.font3 = ToQColor(theme.vtFont);
  c.selectedFont = ToQColor(theme.vtSelectedFont);
  c.searchFont = ToQColor(theme.vtSearchFont);
  c.headerFont = ToQColor(theme.vtHeaderFont);
  QPalette palette = tree_->palette();
  palette.setColor(QPalette::Base, c.firstLine);
  palette.setColor(QPalette::AlternateBase, c.secondLine);
  palette.setColor(QPalette::Highlight, c.selected);
  palette.setColor(QPalette::HighlightedText, c.selectedFont);
  palette.setColor(QPalette::Text, c.font);
  palette.setColor(QPalette::Button, c.header);
  palette.setColor(QPalette::ButtonText, c.headerFont);
  palette.setColor(QPalette::Window, c.header);
  palette.setColor(QPalette::WindowText, c.headerFont);
  tree_->setPalette(palette);
  tree_->header()->setPalette(palette);
  tree_->viewport()->update();
}

int TVgWrap::HeaderTextWidth(int column) const {
  return QFontMetrics(tree_->header()->font()).horizontalAdvance(captions_[static_cast<std::size_t>(column)]);
}

// A stored width above 0 wins; otherwise a caption 80 pixels wide gets a column of 145. Captions,
// fields and table must be set before, since they go to the model here.
void TVgWrap::BuildHeader() {
  model_->SetTable(table_, kind_, fields_, captions_);
  QHeaderView* header = tree_->header();
  header->setStretchLastSection(false);
  // Without the blocker each resizeSection would reach ColumnWidthChanged, which overwrites
  // widths_ while this loop still reads it.
  QSignalBlocker block(header);
  for (int c = 0; c < ColumnCount(); ++c) {
    const int stored = c < static_cast<int>(widths_.size()) ? widths_[static_cast<std::size_t>(c)] : 0;
    header->resizeSection(c, stored > 0 ? stored : HeaderTextWidth(c) + 65);
  }
  // Starts on the first column if it can be sorted. Only the mark is set here; Refresh does the
  // sorting.
  sortColumn_ = -1;
  if (sortingEnabled_ && !sortTypes_.empty() && sortTypes_[0] != soNoSort) sortColumn_ = 0;
  if (sortColumn_ >= 0) header->setSortIndicator(sortColumn_, sortOrder_);
  header->setSortIndicatorShown(sortColumn_ >= 0);
}

void TVgWrap::Refresh() {
  // The header is rebuilt only for another table or column count, so widths and the sorted column
  // last through a refresh of the same table.
  if (model_->Table() != table_ || model_->columnCount() != ColumnCount()) BuildHeader();
  else model_->SetTable(table_, kind_, fields_, captions_);
  // An empty list here means that no columns were chosen, and all of them are searched.
  SetSearchColumns(searchColumns_.empty() ? std::nullopt : std::optional(searchColumns_));
  if (RowCount() == 0) {
    for (int c = 0; c < ColumnCount(); ++c) {
      // An empty list has no rows to give the columns their width, so the captions get generous
      // room.
      const int wanted = HeaderTextWidth(c) + 100;
      if (tree_->columnWidth(c) < wanted) tree_->setColumnWidth(c, wanted);
    }
  }
  SetColumnSizing(sizingMode_);
  if (sortColumn_ >= 0) SortByColumn(sortColumn_, sortOrder_);
  SetSearchDelay();
  ReportCounts();
}

// Stops the timer so that no waiting search runs on the emptied model. table_ is kept, so a later
// Refresh binds the same table again.
void TVgWrap::Unbind() {
  searchTimer_.stop();
  model_->SetTable(nullptr, kind_, {}, {});
}

// --- sorting

void TVgWrap::SortByColumn(int column, Qt::SortOrder order) {
  if (column < 0 || column >= ColumnCount()) return;
  sortColumn_ = column;
  sortOrder_ = order;
  tree_->header()->setSortIndicatorShown(true);
  tree_->header()->setSortIndicator(column, order);
  // A column without a sort type of its own is compared as a string.
  const std::uint8_t type = column < static_cast<int>(sortTypes_.size()) ? sortTypes_[static_cast<std::size_t>(column)] : std::uint8_t{soString};
  model_->SortRows({TExtendedSortRecord{column, order == Qt::DescendingOrder ? 1 : 0, type}});
}

void TVgWrap::SetExtendedSort(const TExtendedSort& rules) {
  extendedSort_ = rules;
  // With several rules no single column is the sorted one. Refresh then runs no column sort of its
  // own, as it does so only for sortColumn_ of 0 or more.
  sortColumn_ = -1;
  tree_->header()->setSortIndicatorShown(false);
  model_->SortRows(rules);
}

// Marks the column as sorted without calling the model's SortRows, unlike SortByColumn. A column
// out of range takes the mark away.
void TVgWrap::SetSortColumn(int column, Qt::SortOrder order) {
  if (column < 0 || column >= ColumnCount()) return ClearSortColumn();
  sortColumn_ = column;
  sortOrder_ = order;
  tree_->header()->setSortIndicatorShown(true);
  tree_->header()->setSortIndicator(column, order);
}

void TVgWrap::ClearSortColumn() {
  sortColumn_ = -1;
  tree_->header()->setSortIndicatorShown(false);
}

// --- cells and rows

QString TVgWrap::GetCellText(int tableRow, int column) const { return model_->CellString(tableRow, column); }

// Takes a row of the view, counted from 0, while SelectNode takes a table row, counted from 1.
// Mixing them selects the wrong row.
void TVgWrap::SelectIndex(int visibleRow) {
  if (visibleRow < 0 || visibleRow >= model_->rowCount()) return;
  const QModelIndex i = model_->index(visibleRow, 0);
  tree_->setCurrentIndex(i);
  tree_->scrollTo(i, QAbstractItemView::PositionAtCenter);
}

void TVgWrap::SelectNode(int tableRow) {
  // A row that is filtered out or hidden has no place in the view; the selection then stays where
  // it was.
  const int v = model_->VisibleRowOf(tableRow);
  if (v < 0) return;
  // Heights are renewed before the scroll, because the row's position depends on the heights above
  // it.
  RemeasureAround(tableRow, 8);
  SelectIndex(v);
}

int TVgWrap::FocusedRow() const {
  const QModelIndexList rows = tree_->selectionModel() ? tree_->selectionModel()->selectedRows() : QModelIndexList{};
  // Goes by the selection, not by the view's current index; with several rows selected the first
  // of the list counts.
  if (rows.isEmpty()) return -1;
  return model_->TableRowOf(rows.front().row());
}

std::int64_t TVgWrap::FocusedID() const {
  const int r = FocusedRow();
  return r < 1 ? -1 : model_->RowID(r);
}

void TVgWrap::ReportCounts(int progress) {
  UpdateHeaderCheck();
  // A progress of -1 means the pass is done and the count of shown rows is reported. During a pass
  // that count goes out as 0, since visibility is applied only at the end.
  emit CountsChanged(RowCount() - HiddenCount(), progress == -1 ? model_->rowCount() : 0, model_->CheckedCount(),
                     progress);
}

void TVgWrap::UpdateHeaderCheck() {
  TGridHeader* header = tree_->GridHeader();
  const int checked = model_->CheckedCount();
  // Zero is tested first, so an empty list reads as unchecked and not as fully checked. With 10
  // rows and 2 hidden, 8 checks fill the box and 3 show it as partial.
  if (checked == 0) header->SetCheckState(Qt::Unchecked);
  else if (checked >= RowCount() - HiddenCount()) header->SetCheckState(Qt::Checked);
  else header->SetCheckState(Qt::PartiallyChecked);
}

// --- search

void TVgWrap::SetSearchColumns(std::optional<std::vector<int>> columns) {
  // No list means every column. A list loses its columns out of range, and if none is left
  // SetSearchText ignores what is typed.
  std::vector<int> chosen;
  if (columns) {
    for (int c : *columns)
      if (c >= 0 && c < ColumnCount()) chosen.push_back(c);
  } else {
    for (int c = 0; c < ColumnCount(); ++c) chosen.push_back(c);
  }
  searchColumns_ = chosen;
  tree_->Delegate()->State().searchColumns = chosen;
  if (model_->SearchColumns() != chosen) model_->SetSearchColumns(std::move(chosen));
}

void TVgWrap::SetSearchText(const QString& text) {
  if (searchColumns_.empty()) return;
  // Only the text is kept here; SearchTick hands it to Filter when the timer runs out.
  searchText_ = SearchTextOf(StrToUTF8(text));
  searchTimer_.start();
}

// Holds back searches typed right after a refresh, for a time that depends on the number of rows
// shown.
void TVgWrap::SetSearchDelay() {
  searchNotBefore_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(SearchDelayMs(model_->rowCount()));
}

void TVgWrap::SearchTick() {
  // A default time point means no wait is set. Otherwise the timer is started again every 25 ms
  // until the time has come, and likewise below until the running pass has ended.
  if (searchNotBefore_ != std::chrono::steady_clock::time_point{} && std::chrono::steady_clock::now() < searchNotBefore_) {
    searchTimer_.start();
    return;
  }
  searchNotBefore_ = {};
  if (!idle_) {
    searchTimer_.start();
    return;
  }
  Filter(searchText_, wordSearch_, searchColumns_);
}

// Skips the typing pause and the delay after a refresh, but a running pass still defers the search
// inside Filter.
void TVgWrap::FlushSearch() {
  searchTimer_.stop();
  searchNotBefore_ = {};
  Filter(searchText_, wordSearch_, searchColumns_);
}

void TVgWrap::Filter(const std::string& text, bool word, const std::vector<int>& columns) {
  if (!idle_) {
    // The arguments are not kept: RunDeferred filters with the members as they stand by then, so
    // several deferred searches become one with the latest text.
    searchDeferred_ = true;
    return;
  }
  idle_ = false;
  tree_->Delegate()->State().searchText = text;
  tree_->Delegate()->State().wordSearch = word;
  if (columns != searchColumns_) SetSearchColumns(columns);
  // Narrowing: a longer text that holds the last one can only leave out more rows.
  const bool narrowing = !word && !lastSearchText_.empty() && text.size() > lastSearchText_.size() &&
                         text.find(lastSearchText_) != std::string::npos;
  lastSearchText_ = text;
  try {
    model_->Search(text, word ? TGridModel::TSearchMatch::WholeWord : TGridModel::TSearchMatch::Substring,
                   narrowing ? TGridModel::TSearchPass::Narrowing : TGridModel::TSearchPass::AllRows);
  } catch (const std::exception& e) {
    // A failed search is logged and the method goes on, so that idle_ is set again and later
    // passes are not deferred for good.
    TTolvaLog::Write(TLogLevel::Error, "TVgWrap", std::string(".Filter: ") + e.what());
  }
  model_->ApplyVisibility();
  tree_->viewport()->update();
  ReportCounts();
  idle_ = true;
  RunDeferred();
}

// Judges one changed or reshown row without a pass over the whole list. It sets only the row's
// mark, so the caller must call ApplyVisibility afterwards. With no search text the mark stays as
// it is.
void TVgWrap::TestRowAgainstSearch(int tableRow) {
  if (searchText_.empty() || model_->Deleted(tableRow)) return;
  const std::string_view hay = model_->Haystack(tableRow);
  bool keep = model_->CheckState(tableRow) == Qt::Checked || hay.find(searchText_) != std::string_view::npos;
  if (keep && wordSearch_) keep = WordMatches(hay, searchText_, TWordSpace::AnyWhiteSpace);
  model_->SetSearchFiltered(tableRow, !keep);
}

void TVgWrap::RunDeferred() {
  // The zero timers fire from the event loop, after the caller has returned. The flag is cleared
  // first, so a search deferred again sets it anew.
  if (searchDeferred_) {
    searchDeferred_ = false;
    QTimer::singleShot(0, this, [this] { Filter(searchText_, wordSearch_, searchColumns_); });
  }
  if (!deferredUpdates_.empty()) {
    QTimer::singleShot(0, this, [this] {
      // The list is swapped out before use: if another pass is running by then, ApplyRowUpdates
      // puts the changes back into the empty list and none is doubled.
      TUpdateRecordArray changes;
      changes.swap(deferredUpdates_);
      ApplyRowUpdates(changes);
    });
  }
}

// --- hiding

void TVgWrap::HideIDs(const std::vector<std::int64_t>& ids) {
  // IDs without a row are passed over. All marks are set first and the view is filtered once after
  // them.
  for (std::int64_t id : ids) {
    const int r = model_->TableRowOfID(id);
    if (r > 0) model_->SetHidden(r, true);
  }
  model_->ApplyVisibility();
  ReportCounts();
}

void TVgWrap::HideIDsOfTable(const TSQLTolvaTableDB& table) {
  std::vector<std::int64_t> ids;
  table.GetIDs(ids);
  HideIDs(ids);
}

void TVgWrap::ShowIDs(const std::vector<std::int64_t>& ids) {
  // An empty list means every row, not none.
  if (ids.empty()) {
    for (int r : model_->OrderedRows()) model_->SetHidden(r, false);
  } else {
    for (std::int64_t id : ids) {
      const int r = model_->TableRowOfID(id);
      if (r > 0) model_->SetHidden(r, false);
    }
  }
  // Rows shown again must meet the search text like every other row.
  for (std::int64_t id : ids) {
    const int r = model_->TableRowOfID(id);
    if (r > 0) TestRowAgainstSearch(r);
  }
  if (ids.empty())
    for (int r : model_->OrderedRows()) TestRowAgainstSearch(r);
  model_->ApplyVisibility();
  ReportCounts();
}

void TVgWrap::ShowIDsOfTable(const TSQLTolvaTableDB& table) {
  std::vector<std::int64_t> ids;
  table.GetIDs(ids);
  // An empty table must not reach ShowIDs, which would take its empty list as a call to show every
  // row.
  if (!ids.empty()) ShowIDs(ids);
}

// --- checks

void TVgWrap::SetCheckSupport(bool on) {
  model_->SetCheckSupport(on);
  // The header's box checks many rows at once, so it appears only where several checks are
  // allowed.
  tree_->GridHeader()->SetCheckBox(on && multiCheck_);
}

void TVgWrap::RequestCheck(int tableRow, Qt::CheckState state) {
  // Drops a request that arrives while the marks below are being set, for instance from clearing
  // the other rows.
  if (inCheck_) return;
  bool allowed = true;
  // The handler vetoes by setting allowed to false; without a handler every check is allowed. It
  // is asked before any mark changes, so a veto leaves the old check in place.
  if (checkQuery_) checkQuery_(allowed, state);
  if (!allowed) return;
  inCheck_ = true;
  // With single checks the other rows are cleared first, so at most one stays checked.
  if (!multiCheck_) {
    for (int r : model_->OrderedRows()) {
      if (r != tableRow && model_->CheckState(r) != Qt::Unchecked) model_->SetCheckState(r, Qt::Unchecked);
    }
  }
  model_->SetCheckState(tableRow, state);
  if (!multiCheck_) SelectNode(tableRow);
  // A remembered order no longer fits once the checks change; CheckedToTable then keeps the order
  // of the list.
  checkedOrder_.clear();
  inCheck_ = false;
  ReportCounts();
}

// Does not ask checkQuery_, which only RequestCheck does.
void TVgWrap::UncheckAll() {
  for (int r : model_->OrderedRows()) {
    if (model_->CheckState(r) == Qt::Checked) model_->SetCheckState(r, Qt::Unchecked);
  }
  checkedOrder_.clear();
  ReportCounts();
}

int TVgWrap::CheckRows(TCheckTo to, int limit, TCheckScope scope) {
  const bool skipFiltered = scope == TCheckScope::ShownRows;
  int changed = 0;
  int first = -1;
  for (int r : model_->OrderedRows()) {
    if (skipFiltered && (model_->SearchFiltered(r) || model_->RuleFiltered(r) || model_->Hidden(r))) continue;
    // A row whose check is disabled cannot be newly checked here, but one already checked can
    // still be cleared.
    if (model_->CheckDisabled(r) && model_->CheckState(r) == Qt::Unchecked) continue;
    const Qt::CheckState target = to == TCheckTo::Unchecked ? Qt::Unchecked : Qt::Checked;
    if (model_->CheckState(r) == target) continue;
    model_->SetCheckState(r, target);
    if (first < 0) first = r;
    ++changed;
    // The limit counts rows changed by this call, not all checked rows: with 3 checked and a limit
    // of 5 there may be 8 afterwards. A negative limit means none, and unchecking ignores it.
    if (to == TCheckTo::Checked && limit >= 0 && changed >= limit) break;
  }
  checkedOrder_.clear();
  if (first > 0) SelectNode(first);
  ReportCounts();
  return changed;
}

// Columns are named by caption but filled by field name, so captions_ and fields_ must run in the
// same order. A field the table lacks gives a null cell. table_ must be set.
std::unique_ptr<TSQLTolvaTableDB> TVgWrap::CheckedToTable() const {
  std::vector<std::string> names;
  for (const QString& caption : captions_) names.push_back(StrToUTF8(caption));
  std::vector<std::int64_t> ids;
  std::vector<std::vector<std::optional<std::string>>> rows;
  for (int r : model_->OrderedRows()) {
    if (model_->CheckState(r) != Qt::Checked) continue;
    ids.push_back(model_->RowID(r));
    std::vector<std::optional<std::string>> cells;
    for (const std::string& field : fields_) {
      const int tc = table_->FieldIndex(field);
      if (tc < 0 || table_->IsNull(r, tc)) cells.emplace_back(std::nullopt);
      else cells.emplace_back(std::string(table_->GetU(r, tc)));
    }
    rows.push_back(std::move(cells));
  }
  auto result = TSQLTolvaTableDB::CreateForRows(std::move(names), ids, rows);
  if (!checkedOrder_.empty()) result->SortByIDOrder(checkedOrder_);
  return result;
}

// --- heights and columns

void TVgWrap::SetColumnSizing(int mode) {
  // Mode 2 stretches the last column, mode 0 fits the columns to the view, and other modes leave
  // the widths alone.
  sizingMode_ = mode;
  QHeaderView* header = tree_->header();
  if (mode == 2) {
    header->setStretchLastSection(true);
  } else {
    header->setStretchLastSection(false);
    if (mode == 0) FitColumns();
  }
}

void TVgWrap::FitColumns() {
  if (sizingMode_ != 0 || ColumnCount() == 0) return;
  QHeaderView* header = tree_->header();
  const int client = tree_->viewport()->width();
  int sum = 0;
  // The user may have moved columns, so first and last go by their place on screen and are turned
  // into logical indexes.
  const int last = header->logicalIndex(ColumnCount() - 1);
  for (int visual = 0; visual + 1 < ColumnCount(); ++visual) sum += header->sectionSize(header->logicalIndex(visual));
  int needed = HeaderTextWidth(last) + 55;
  if (fields_[static_cast<std::size_t>(last)] == "bl") needed = static_cast<int>(std::lround(needed * 1.5));
  const int room = client - sum;
  const int seventy = static_cast<int>(std::lround(needed * 0.7));
  // True when the last column is less than 10 pixels short of 70 % of its wanted width. With a
  // view of 500, other columns of 420 and 120 wanted, the room of 80 is under 84, but 420 + 84 -
  // 10 = 494 fits. The first column gives up 10.
  if (room < seventy && sum + seventy - 10 < client) {
    const int firstCol = header->logicalIndex(0);
    header->resizeSection(firstCol, std::max(10, header->sectionSize(firstCol) - 10));
    header->resizeSection(last, needed);
  } else {
    sum += needed;
  }
  // Columns wider than the view keep their widths. Otherwise the last one takes the rest if there
  // are rows; in an empty list each column gets at least 90.
  if (sum > client) {
    header->setStretchLastSection(false);
  } else if (RowCount() > 0) {
    header->setStretchLastSection(true);
  } else {
    for (int c = 0; c < ColumnCount(); ++c)
      if (header->sectionSize(c) < 90) header->resizeSection(c, 90);
  }
}

void TVgWrap::ColumnWidthChanged(int column) {
  if (column < 0) return;
  // A column of 1000 is treated as column 0 but leaves the row marks and the fitting alone; header
  // and row heights are still renewed.
  const int col = column == 1000 ? 0 : column;
  if (col >= ColumnCount()) return;
  // The widths are read back only when someone listens. BuildHeader takes its stored widths from
  // the same list.
  if (isSignalConnected(QMetaMethod::fromSignal(&TVgWrap::ColumnWidthsChanged))) {
    widths_.clear();
    for (int c = 0; c < ColumnCount(); ++c) widths_.push_back(tree_->columnWidth(c));
    emit ColumnWidthsChanged(widths_);
  }
  UpdateCharsPerLine(col);
  // A caption too wide for its column wraps onto a taller header.
  const int defaultHeight = tree_->DefaultHeight();
  int height = defaultHeight;
  for (int c = 0; c < ColumnCount(); ++c) {
    // The sorted column needs more room beside its caption: one of 80 pixels wraps below 110 there
    // and below 95 elsewhere.
    const int extra = c == sortColumn_ ? 30 : 15;
    if (tree_->columnWidth(c) < HeaderTextWidth(c) + extra) height = defaultHeight + 20;
  }
  if (tree_->header()->minimumHeight() != height) tree_->header()->setMinimumHeight(height);
  if (column != 1000) {
    if (userTable_) {
      const std::string& field = fields_[static_cast<std::size_t>(col)];
      const bool pictures = field == "ghs" || field == "adr";
      // For columns other than ghs and adr the mask takes out rmUserHeight, so MeasureRow works
      // the height out again instead of returning the stored one.
      model_->KeepMarks(pictures ? std::uint8_t{0x0F} : static_cast<std::uint8_t>(~rmUserHeight));
    }
    if (sizingMode_ == 0) FitColumns();
  }
  // Old heights go first, so that the new layout does not reuse them.
  model_->ClearHeights();
  tree_->RelayoutRows();
}

void TVgWrap::UpdateCharsPerLine(int column) {
  // Smaller lists are measured exactly in MeasureRow and need no estimate.
  if (RowCount() < 5000) return;
  if (charsPerLine_.size() != captions_.size()) charsPerLine_.assign(captions_.size(), 1);
  if (column < 0 || column >= ColumnCount()) return;
  // Two letters serve as the measure: if they take 16 pixels, a column of 200 holds 200 / 16 = 12
  // pairs, or 24 characters. The lower bound of 1 keeps the division valid.
  const int xy = std::max(1, QFontMetrics(tree_->font()).horizontalAdvance(QStringLiteral("Xy")));
  for (int c = 0; c < ColumnCount(); ++c)
    charsPerLine_[static_cast<std::size_t>(c)] = std::max(1, tree_->columnWidth(c) / xy * 2);
}

int TVgWrap::MeasureTextHeight(const QString& text, int column) const {
  const int margin = TGridDelegate::TextMargin();
  // A negative column measures across the whole view.
  int right = column < 0 ? tree_->viewport()->width() : tree_->columnWidth(column) - 2 * margin;
  // The check box takes its room from the text of its column.
  if (column >= 0 && model_->CheckSupport() && column == model_->CheckColumn()) right -= TGridDelegate::CheckRoom();
  // The great height leaves the text free to wrap downwards, and the width stays at least 1 for
  // very narrow columns.
  const QRect rect(6, 0, std::max(1, right - 6), 100000);
  return QFontMetrics(tree_->font()).boundingRect(rect, Qt::TextWordWrap, text).height();
}

// Starts from the default height or the one its flags ask for, and raises it to the tallest text.
// Work per row falls as the list grows: up to 5000 rows every shown column is measured, up to
// 10000 each is estimated, and beyond that only the last column on screen.
int TVgWrap::MeasureRow(int tableRow) const {
  const int h = tree_->DefaultHeight();
  int start = h;
  model_->FillRowTexts(tableRow);
  if (userTable_) {
    const std::uint8_t marks = model_->Marks(tableRow);
    // A height set by the user wins over pictures and text.
    if ((marks & rmUserHeight) && model_->StoredHeight(tableRow) > 0) return model_->StoredHeight(tableRow);
    std::uint8_t flags = marks;
    if (pictureRows_) {
      int rows = 0;
      for (int c = 0; c < ColumnCount(); ++c) {
        const std::string& field = fields_[static_cast<std::size_t>(c)];
        if (tree_->isColumnHidden(c) || (field != "ghs" && field != "adr")) continue;
        // Hazard pictograms overlap a little, transport labels stand side by side.
        rows = std::max(rows, PictureRowsInCell(model_->PictureCount(tableRow, c), tree_->columnWidth(c),
                                                kCellPictureSize, field == "ghs" ? -4 : 0));
      }
      // The old picture flags are cleared before the new one is set; otherwise a row whose
      // pictures now need fewer lines would keep the taller flag too.
      flags = static_cast<std::uint8_t>((marks & ~(rmPicture53 | rmPicture94 | rmPicture139)) | PictureFlagOfRows(rows));
      if (flags != marks) model_->SetMarks(tableRow, flags);
    }
    start = RowHeightForFlags(flags, h, fields_);
  }
  const int rows = RowCount();
  int height = start;
  // Guesses from the text length and measures only tall results. With 24 characters a line and a
  // height of 20, 100 characters give 4 lines or 80, taken as it is; 130 give 5 lines or 100,
  // which is over 90 and is measured.
  auto estimate = [&](int c) {
    if (c < 0) return h;
    const QString text = model_->CellString(tableRow, c);
    if (charsPerLine_.size() != captions_.size()) const_cast<TVgWrap*>(this)->UpdateCharsPerLine(0);
    const int chars = c < static_cast<int>(charsPerLine_.size()) ? charsPerLine_[static_cast<std::size_t>(c)] : 1;
    if (text.size() < chars) return h;
    const int e = static_cast<int>(std::lround(static_cast<double>(text.size()) / chars)) * h;
    return e > 90 ? MeasureTextHeight(text, c) + 3 : e;
  };
  try {
    if (rows <= 5000) {
      for (int c = 0; c < ColumnCount(); ++c) {
        if (!tree_->isColumnHidden(c)) height = std::max(height, MeasureTextHeight(model_->CellString(tableRow, c), c) + 3);
      }
    } else if (rows <= 10000) {
      for (int c = 0; c < ColumnCount(); ++c) height = std::max(height, estimate(c));
    } else if (ColumnCount() > 0) {
      height = std::max(height, estimate(tree_->header()->logicalIndex(ColumnCount() - 1)));
    }
  } catch (const std::exception& e) {
    // After a failure the row keeps the height reached so far.
    TTolvaLog::Write(TLogLevel::Warning, "TVgWrap", std::string(".MeasureRow: ") + e.what());
  }
  return height;
}

void TVgWrap::RemeasureAround(int tableRow, int count) {
  const int v = model_->VisibleRowOf(tableRow);
  if (v < 0) return;
  // A count of 1 renews just this row. A count of 8 at view row 20 covers rows 12 to 27. Heights
  // set by the user are kept.
  const int from = count == 1 ? v : std::max(0, v - count);
  const int to = std::min(model_->rowCount() - 1, v + count - 1);
  for (int i = from; i <= to; ++i) {
    const int r = model_->TableRowOf(i);
    if (!(model_->Marks(r) & rmUserHeight)) model_->SetStoredHeight(r, 0);
  }
  tree_->RelayoutRows();
}

void TVgWrap::SetMeasuring(bool on) {
  if (measuring_ == on) return;
  measuring_ = on;
  // Rows laid out at the default height meanwhile are measured now.
  if (on) tree_->RelayoutRows();
}

// --- row changes

void TVgWrap::SetRowQuery(std::optional<TGridRowQuery> query) {
  // The lock guards the query as well as the pending rows; RowQuery returns a copy taken under it.
  std::lock_guard lock(pendingLock_);
  rowQuery_ = std::move(query);
}

std::optional<TGridRowQuery> TVgWrap::RowQuery() const {
  std::lock_guard lock(pendingLock_);
  return rowQuery_;
}

void TVgWrap::MergeRows(const TSQLTolvaTableDB& rows) {
  // Copied before the lock is taken, to hold it only briefly. The rows wait in pendingRows_ until
  // the next ApplyRowUpdates merges them into the table.
  auto copy = TSQLTolvaTableDB::CreateCopy(rows);
  std::lock_guard lock(pendingLock_);
  pendingRows_.push_back(std::move(copy));
}

void TVgWrap::TakePendingRows() {
  std::vector<std::unique_ptr<TSQLTolvaTableDB>> pending;
  {
    // Only the swap is under the lock, so MergeRows need not wait for the merging.
    std::lock_guard lock(pendingLock_);
    pending.swap(pendingRows_);
  }
  if (!table_) return;
  for (const auto& rows : pending) table_->MergeByID(*rows);
  model_->TakeAppendedRows();
}

void TVgWrap::ApplyRowUpdates(const TUpdateRecordArray& changes) {
  if (!idle_) {
    deferredUpdates_.insert(deferredUpdates_.end(), changes.begin(), changes.end());
    return;
  }
  idle_ = false;
  try {
    // Must come before the changes: an added row is looked up by its ID and is found only once it
    // is in the table.
    TakePendingRows();
    const int n = static_cast<int>(changes.size()) - 1;
    int step = static_cast<int>(std::lround(n / 10.0));
    // Progress goes out about ten times: 250 changes give a step of 25. Lists under 96 changes
    // would get a step below 10 and take 1000 instead, so they report only at the end.
    if (step < 10) step = 1000;
    for (int i = 0; i <= n; ++i) {
      const TUpdateRecord& change = changes[static_cast<std::size_t>(i)];
      switch (change.Action) {
        case uaAdded: AddOrUpdateRow(change.ID); break;
        case uaDeleted: DeleteRow(change.ID); break;
        case uaUpdated: RefreshRow(change.ID); break;
        default: break;
      }
      if (i > 0 && i % step == 0) ReportCounts(i);
    }
  } catch (const std::exception& e) {
    // The first failure ends the loop and leaves the later changes out, but the steps below still
    // run.
    TTolvaLog::Write(TLogLevel::Error, "TVgWrap", std::string(".ApplyRowUpdates: ") + e.what());
  }
  model_->ApplyVisibility();
  // Set before the report, so a listener asking for another pass gets it at once.
  idle_ = true;
  ReportCounts(-1);
  RunDeferred();
}

void TVgWrap::AddOrUpdateRow(std::int64_t id) {
  int r = model_->TableRowOfID(id);
  if (r < 0 && table_) {
    // A row taken out earlier and re-read since (its table row was replaced).
    for (int row = 1; row <= model_->TableRowCount(); ++row) {
      if (model_->Deleted(row) && table_->IDColumnHiddenValue(row) == id) r = row;
    }
  }
  // An ID found neither among the live rows nor among those taken out is ignored.
  if (r < 0) return;
  model_->RefreshRow(r);
  // The order matters: the search test needs the refreshed texts, and SelectNode needs the new
  // visibility. A row the search leaves out is not selected.
  TestRowAgainstSearch(r);
  model_->ApplyVisibility();
  SelectNode(r);
}

void TVgWrap::DeleteRow(std::int64_t id) {
  const int r = model_->TableRowOfID(id);
  if (r < 0) return;
  // Read before the row goes, as afterwards it has no place in the view.
  const int v = model_->VisibleRowOf(r);
  model_->DeleteRow(r);
  if (model_->rowCount() == 0) return;
  // Selects the row above the deleted one: view row 5 gives 4. The first row, or one that was not
  // shown, gives 0.
  SelectIndex(v > 0 ? v - 1 : 0);
}

void TVgWrap::RefreshRow(std::int64_t id) {
  const int r = model_->TableRowOfID(id);
  if (r < 0) return;
  model_->RefreshRow(r);
  TestRowAgainstSearch(r);
  model_->ApplyVisibility();
  // A changed row becomes the selected one, as an added row does.
  SelectNode(r);
}

// --- dragging

void TVgWrap::SetPictureRows(bool on) {
  pictureRows_ = on;
  tree_->Delegate()->State().cellPictures = on;
  // Row heights include the picture lines, so they are worked out again.
  model_->ClearHeights();
  tree_->RelayoutRows();
}

void TVgWrap::SetDragSource(int tableRow, const QString& text) {
  dragNode_ = tableRow;
  dragText_ = text;
}

TVTDragObject* TVgWrap::BeginDrag() {
  // The binder owns the drag object. The pointer returned is valid until EndDrag or the next
  // BeginDrag replaces it.
  dragObject_ = std::make_unique<TVTDragObject>(tree_, TVTDragObject::kHotSpot, dragText_);
  dragObject_->SetDropAllowed(copyModeState_);
  return dragObject_.get();
}

void TVgWrap::SetDropAllowed(bool copy) {
  // Outside a drag the call changes nothing, not even the state the next drag starts with.
  if (!dragObject_) return;
  dragObject_->SetDropAllowed(copy);
  copyModeState_ = copy;
}

void TVgWrap::SetEndDragHandler(bool on) {
  if (on) {
    tree_->DragPicture = [this] { return BeginDrag(); };
    tree_->EndDrag = [this] {
      dragObject_.reset();
      // The next drag starts with dropping allowed, whatever the last one ended on.
      copyModeState_ = true;
    };
  } else {
    // Turning the handlers off also clears DragAllowed, which turning them on does not set.
    tree_->DragAllowed = nullptr;
    tree_->DragPicture = nullptr;
    tree_->EndDrag = nullptr;
  }
}

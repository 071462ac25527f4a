// TVgWrap: binds one list grid (TGridView over a TGridModel) to one result
// table: builds the header from the captions, gives cells their shown texts
// through a provider, sorts by one column or by several rules, narrows the
// rows by the typed search text, hides rows by ID, manages the checks, fits
// row heights and columns, and applies the rows that the update pull changed.
// Registered with its table (TVisualData) so the update pull can reach it.
//
// Threads: everything on the main thread, except MergeRows (update thread),
// which only queues the re-read rows; the table itself is changed on the
// main thread. A search pass and a row-change pass never nest: one asked for
// while the other runs is deferred until it ends.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "store/visual_data.h"
#include "ui/grid/grid_delegate.h"
#include "ui/grid/grid_model.h"

class TGridView;
class TVTDragObject;
class TSQLTolvaTableDB;
struct TTolvaColors;

class TVgWrap : public QObject, public TGridBinding {
  Q_OBJECT
 public:
  using TCheckQuery = std::function<void(bool& allowed, Qt::CheckState newState)>;

  TVgWrap(QWidget* ownerForm, LoadData kind, TSQLTolvaTableDB* table, TGridView* tree);
  ~TVgWrap() override;

  // --- binding and header
  void Bind(TSQLTolvaTableDB* table);
  void SetFieldNames(std::vector<std::string> fields);
  void SetCaptions(std::vector<QString> captions);
  void SetSortTypes(std::vector<std::uint8_t> sortTypes);
  void SetWidths(std::vector<int> widths) { widths_ = std::move(widths); }
  void SetAlignments(std::vector<std::uint8_t> alignments);
  void SetProvider(ICellTextProvider* provider) { model_->SetProvider(provider); }
  void BuildHeader();
  // Fills the grid from the bound table and sets the search delay.
  void Refresh();
  void Unbind();
  // Theme colours of the list.
  void SetColors(const TTolvaColors& theme);

  TGridModel* Model() const { return model_; }
  TGridView* Tree() const { return tree_; }
  LoadData TableKind() const { return kind_; }
  bool UserTable() const { return userTable_; }
  int RowCount() const { return model_->LiveRowCount(); }
  int ColumnCount() const { return static_cast<int>(captions_.size()); }
  const std::vector<QString>& Captions() const { return captions_; }
  const std::vector<std::string>& FieldNames() const { return fields_; }
  const std::vector<std::uint8_t>& SortTypes() const { return sortTypes_; }
  bool Idle() const { return idle_; }

  // --- sorting
  bool SortingEnabled() const { return sortingEnabled_; }
  void SetSortingEnabled(bool on) { sortingEnabled_ = on; }
  // Sorts by a column (its own sort kind) in a direction; shows the indicator.
  void SortByColumn(int column, Qt::SortOrder order);
  // Sorts by the rules: the second rule only among rows equal by the first.
  void SetExtendedSort(const TExtendedSort& rules);
  const TExtendedSort& ExtendedSort() const { return extendedSort_; }
  int SortColumn() const { return sortColumn_; }
  Qt::SortOrder SortOrder() const { return sortOrder_; }
  void ClearSortColumn();
  // Records the sort column and direction (shown in the header); the next
  // Refresh sorts by it.
  void SetSortColumn(int column, Qt::SortOrder order);

  // --- cells and rows (tableRow from 1; -1 / none when missing)
  QString GetCellText(int tableRow, int column) const;
  void SelectIndex(int visibleRow);
  void SelectNode(int tableRow);
  std::int64_t FocusedID() const;
  int FocusedRow() const;
  std::int64_t RowID(int tableRow) const { return model_->RowID(tableRow); }
  int NodeOfID(std::int64_t id) const { return model_->TableRowOfID(id); }
  void ReportCounts(int progress = -1);

  // --- search (folded text, word mode, columns)
  bool WordSearch() const { return wordSearch_; }
  void SetWordSearch(bool on) { wordSearch_ = on; }
  void SetSearchColumns(std::optional<std::vector<int>> columns);
  void SetSearchText(const QString& text);
  const std::string& SearchText() const { return searchText_; }
  void ResetLastFilter() { lastSearchText_.clear(); }
  void SetSearchDelay();
  // Runs a search pass that the timer still holds back, now.
  void FlushSearch();
  // One search pass.
  void Filter(const std::string& text, bool word, const std::vector<int>& columns);

  // --- hiding by ID
  void HideIDs(const std::vector<std::int64_t>& ids) override;
  void HideIDsOfTable(const TSQLTolvaTableDB& table);
  // An empty list shows every row.
  void ShowIDs(const std::vector<std::int64_t>& ids) override;
  void ShowIDsOfTable(const TSQLTolvaTableDB& table);
  int HiddenCount() const { return model_->HiddenCount(); }

  // --- checks
  bool MultiCheck() const { return multiCheck_; }
  void SetMultiCheck(bool on) { multiCheck_ = on; }
  // The order the checked rows are given in (IDs); empty keeps tree order.
  const std::vector<std::int64_t>& CheckedOrder() const { return checkedOrder_; }
  void SetCheckedOrder(std::vector<std::int64_t> ids) { checkedOrder_ = std::move(ids); }
  void SetCheckSupport(bool on);
  bool CheckSupport() const { return model_->CheckSupport(); }
  void SetCheckQuery(TCheckQuery query) { checkQuery_ = std::move(query); }
  // A check change as the user makes it (veto, single-check rule).
  void RequestCheck(int tableRow, Qt::CheckState state);
  void UncheckAll();
  // Checks (or unchecks) rows in tree order; returns the number changed.
  enum class TCheckTo { Checked, Unchecked };
  enum class TCheckScope { AllRows, ShownRows };
  int CheckRows(TCheckTo to, int limit, TCheckScope scope);
  int CheckedCount() const { return model_->CheckedCount(); }
  // The checked rows: hidden ID, then one text column per caption; ordered by CheckedOrder.
  std::unique_ptr<TSQLTolvaTableDB> CheckedToTable() const;

  // --- heights and columns
  int SizingMode() const { return sizingMode_; }
  void SetColumnSizing(int mode);
  void FitColumns();
  void ColumnWidthChanged(int column);
  void UpdateCharsPerLine(int column);
  int MeasureTextHeight(const QString& text, int column) const;
  int MeasureRow(int tableRow) const;
  void RemeasureAround(int tableRow, int count);
  // Off: rows not measured yet take the default height and are measured
  // once it is on again (Home and End in big lists turn it off).
  void SetMeasuring(bool on);
  bool Measuring() const { return measuring_; }

  // --- row changes
  void ApplyRowUpdates(const TUpdateRecordArray& changes) override;
  void AddOrUpdateRow(std::int64_t id);
  void DeleteRow(std::int64_t id);
  void RefreshRow(std::int64_t id);

  // --- TGridBinding
  void SetRowQuery(std::optional<TGridRowQuery> query);
  std::optional<TGridRowQuery> RowQuery() const override;
  void MergeRows(const TSQLTolvaTableDB& rows) override;
  // The table's filter rules (grid_filters.cpp).
  void ApplyFilterRules(TVisualData& table) override;

  // --- dragging rows
  // The owner names the row being dragged and its picture's text before a drag starts.
  void SetDragSource(int tableRow, const QString& text);
  // Picture columns ("ghs", "adr") lay their pictures out in up to three rows
  // of kCellPictureSize and the row takes the height of its picture rows.
  void SetPictureRows(bool on);
  bool PictureRows() const { return pictureRows_; }
  const QString& DragText() const { return dragText_; }
  int DragNode() const { return dragNode_; }
  bool CopyModeState() const { return copyModeState_; }
  TVTDragObject* DragObject() const { return dragObject_.get(); }
  // The drag pictures of a drag of the tree: hot spot (10, 70), DragText.
  TVTDragObject* BeginDrag();
  // Copy or move version while the tree drags.
  void SetDropAllowed(bool copy);
  // On: the tree's drags show the binder's pictures and their end resets the
  // drag state; off: the tree's drag hooks are removed.
  void SetEndDragHandler(bool on);

signals:
  // Rows shown after hiding and search, rows in the grid, checked rows, and
  // the progress of a fill (-1 when none runs).
  void CountsChanged(int shown, int visible, int checked, int progress);
  void ColumnWidthsChanged(const std::vector<int>& widths);

 private:
  void SearchTick();
  void RunDeferred();
  void TestRowAgainstSearch(int tableRow);
  void UpdateHeaderCheck();
  void TakePendingRows();
  int HeaderTextWidth(int column) const;

  QPointer<QWidget> owner_;
  bool sortingEnabled_ = true;
  bool wordSearch_ = false;
  bool multiCheck_ = false;
  std::vector<std::int64_t> checkedOrder_;
  int sizingMode_ = 2;
  QString dragText_;
  int dragNode_ = -1;  // table row being dragged
  bool copyModeState_ = true;
  LoadData kind_;
  bool userTable_;
  TSQLTolvaTableDB* table_;
  TGridView* tree_;
  TGridModel* model_;
  std::vector<std::string> fields_;
  std::vector<QString> captions_;
  std::vector<std::uint8_t> sortTypes_;
  std::vector<int> widths_;
  std::vector<std::uint8_t> alignments_;
  std::vector<int> charsPerLine_;
  TExtendedSort extendedSort_;
  int sortColumn_ = -1;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;

  std::string searchText_;
  std::string lastSearchText_;
  std::vector<int> searchColumns_;
  QTimer searchTimer_;
  std::chrono::steady_clock::time_point searchNotBefore_{};
  bool idle_ = true;
  bool measuring_ = true;
  bool searchDeferred_ = false;
  TUpdateRecordArray deferredUpdates_;

  TCheckQuery checkQuery_;
  bool inCheck_ = false;

  mutable std::mutex pendingLock_;
  std::vector<std::unique_ptr<TSQLTolvaTableDB>> pendingRows_;
  std::optional<TGridRowQuery> rowQuery_;
  std::unique_ptr<TVTDragObject> dragObject_;
  bool pictureRows_ = false;
};

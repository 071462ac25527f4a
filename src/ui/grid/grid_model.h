// TGridModel: the one model of a list grid, straight over a result table
// (no proxy model). It keeps per table row the display-text cache, the
// folded search text, the row height, the row marks and the check state,
// and a vector of the rows shown in their sorted order. The grid binder
// (TVgWrap) decides what is shown and sorted; the model does the work
// and tells the views. Main thread only, the table included.
#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/load_data.h"
#include "ui/grid/cell_text_provider.h"
#include "ui/grid/grid_compare.h"
#include "ui/grid/grid_text_block.h"

class TSQLTolvaTableDB;

// Row marks (one byte per row).
enum TRowMark : std::uint8_t {
  rmComputed = 0x01,   // marks were computed
  rmDoubleHeight = 0x02,
  rmMarked = 0x08,     // shown in the marked colours
  rmPicture53 = 0x10,
  rmPicture94 = 0x20,
  rmUserHeight = 0x40, // height set by the user
  rmPicture139 = 0x80,
};

// One multi-column sort rule.
struct TExtendedSortRecord {
  int column = 0;
  int direction = 0;  // 0 ascending, 1 descending
  std::uint8_t sortType = soString;
};
using TExtendedSort = std::vector<TExtendedSortRecord>;

class TGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Role {
    PicturesRole = Qt::UserRole + 1,  // QStringList of picture names
    LinkRole,                         // bool
    StrikeRole,                       // bool
    MarksRole,                        // int
    TableRowRole,                     // int, from 1
  };

  explicit TGridModel(QObject* parent = nullptr);
  ~TGridModel() override;

  // Binds a table (not owned) with the grid's columns (field names of the
  // table; a missing field shows empty cells). All row state starts anew.
  void SetTable(TSQLTolvaTableDB* table, LoadData kind, std::vector<std::string> fields,
                std::vector<QString> captions);
  TSQLTolvaTableDB* Table() const { return table_; }
  LoadData Kind() const { return kind_; }
  void SetProvider(ICellTextProvider* provider) { provider_ = provider; }
  const std::vector<std::string>& Fields() const { return fields_; }
  const std::vector<QString>& Captions() const { return captions_; }
  void SetAlignments(std::vector<std::uint8_t> alignments) { alignments_ = std::move(alignments); }
  void SetCheckSupport(bool on);
  bool CheckSupport() const { return checks_; }
  // The column that carries the check boxes (the first one shown).
  void SetCheckColumn(int column);
  int CheckColumn() const { return checkColumn_; }
  // Asked before a check change from the view; true lets it happen.
  using TCheckRequest = std::function<void(int tableRow, Qt::CheckState state)>;
  void SetCheckRequest(TCheckRequest request) { checkRequest_ = std::move(request); }
  // Asked for the height of a row that has none yet; 0 leaves it unmeasured.
  using TMeasure = std::function<int(int tableRow)>;
  void SetMeasure(TMeasure measure) { measure_ = std::move(measure); }

  // --- Qt model
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // --- rows of the table (tableRow from 1)
  int TableRowCount() const { return static_cast<int>(rows_.size()); }
  // Rows not deleted by a row change.
  int LiveRowCount() const { return liveRows_; }
  int TableRowOf(int visibleRow) const { return visible_[static_cast<std::size_t>(visibleRow)]; }
  // Visible position of a table row; -1 when not shown.
  int VisibleRowOf(int tableRow) const;
  std::int64_t RowID(int tableRow) const;
  // Table row of an ID; -1 when no live row has it.
  int TableRowOfID(std::int64_t id) const;
  const std::vector<int>& VisibleRows() const { return visible_; }
  // Table rows in sorted order, the hidden and filtered ones included.
  const std::vector<int>& OrderedRows() const { return order_; }

  // Display text of a cell (fills the row's cache when it has none). Valid
  // until the row or the table changes, or the model is bound anew.
  std::string_view CellText(int tableRow, int column) const;
  QString CellString(int tableRow, int column) const;
  // How many pictures a cell shows (0 for a text cell).
  int PictureCount(int tableRow, int column) const;
  bool HasCachedTexts(int tableRow) const;
  // Fills the display-text cache of a row; false when it was filled already.
  bool FillRowTexts(int tableRow) const;
  // The folded search text of a row over the columns: " " + t1 + " " + t2 ... + " ".
  // Valid until the row changes or the model is bound anew.
  std::string_view Haystack(int tableRow) const;
  void SetSearchColumns(std::vector<int> columns);
  const std::vector<int>& SearchColumns() const { return searchColumns_; }

  // --- row state
  std::uint8_t Marks(int tableRow) const;
  void SetMarks(int tableRow, std::uint8_t marks);
  // Every row keeps only the mark bits in mask (one repaint).
  void KeepMarks(std::uint8_t mask);
  int StoredHeight(int tableRow) const;
  // The row's height, measured on first use.
  int RowHeight(int tableRow) const;
  void SetStoredHeight(int tableRow, int height);
  void ClearHeights();
  Qt::CheckState CheckState(int tableRow) const;
  // Sets a check state without asking anyone; keeps the checked count.
  void SetCheckState(int tableRow, Qt::CheckState state);
  int CheckedCount() const { return checkedCount_; }
  bool CheckDisabled(int tableRow) const;
  void SetCheckDisabled(int tableRow, bool disabled);
  bool Hidden(int tableRow) const;
  void SetHidden(int tableRow, bool hidden);
  int HiddenCount() const { return hiddenCount_; }
  bool SearchFiltered(int tableRow) const;
  void SetSearchFiltered(int tableRow, bool filtered);
  bool RuleFiltered(int tableRow) const;
  void SetRuleFiltered(int tableRow, bool filtered);
  bool Deleted(int tableRow) const;

  // Rebuilds the visible rows from the sorted order and the row states and
  // tells the views (selection and current row are kept).
  void ApplyVisibility();
  // Marks the rows the folded search text leaves out (not shown yet: see
  // ApplyVisibility). Checked rows pass the substring test; in word mode
  // every row must also hold it as a word. Narrowing tests only the rows
  // shown; hidden rows are never tested.
  enum class TSearchMatch { Substring, WholeWord };
  enum class TSearchPass { AllRows, Narrowing };
  void Search(const std::string& text, TSearchMatch match, TSearchPass pass);

  // Sorts all rows by the rules (stable: rows equal by every rule keep their
  // order) and shows them in that order.
  void SortRows(const TExtendedSort& rules);
  // The sort key of a cell (built once and kept until the row changes).
  TSortKey SortKey(int tableRow, int column, std::uint8_t sortType) const;

  // --- row changes (the table has changed already)
  // Rows appended to the table since the last call become new rows at the end.
  void TakeAppendedRows();
  // Forgets the caches of a row (texts, search text, keys, marks, height).
  void RefreshRow(int tableRow);
  // Takes a row out (it stays in the table, marked deleted).
  void DeleteRow(int tableRow);

  // Repaints a row in every view.
  void RepaintRow(int tableRow);

 private:
  // State of one table row; its texts are packed in texts_ (see the .cpp).
  // Cells shown as stored (rawMask) are read from the table, not copied.
  struct RowState {
    TTextBlock::Ref show;
    std::uint32_t linkMask = 0;
    std::uint32_t strikeMask = 0;
    std::uint32_t rawMask = 0;
    std::int16_t height = 0;
    std::uint8_t marks = 0;
    std::uint8_t check = Qt::Unchecked;
  };
  struct KeyColumn;
  KeyColumn& Keys(int column, std::uint8_t sortType) const;
  void BuildKeys(KeyColumn& keys, int tableRow, int column) const;
  RowState& State(int tableRow) const;
  // CellText of one cell, asked of the provider for this cell alone while
  // the row is not filled (a sort before the first paint fills no rows).
  std::string_view SortText(int tableRow, int column, std::string& scratch) const;
  // The cell's entry of the filled row: its text, or the picture mark and names.
  std::string_view ShownText(int tableRow, int column) const;
  std::uint8_t& Flags(int tableRow) const { return flags_[static_cast<std::size_t>(tableRow - 1)]; }
  void InvalidateKeys(int tableRow);
  // Drops a row's texts; once most of the block is dead, it is rebuilt.
  void ForgetTexts(int tableRow);
  TSortKey BuildKey(int tableRow, int column, std::uint8_t sortType) const;
  void BuildIdIndex() const;

  TSQLTolvaTableDB* table_ = nullptr;
  LoadData kind_ = ldNone;
  ICellTextProvider* provider_ = nullptr;
  std::unique_ptr<PlainCellTextProvider> plain_;
  std::vector<std::string> fields_;
  std::vector<int> tableColumns_;
  std::vector<QString> captions_;
  std::vector<std::uint8_t> alignments_;
  std::vector<int> searchColumns_;
  int typmsdsColumn_ = -1;
  mutable std::vector<RowState> rows_;
  // Row flags and folded search texts apart from the rest, so a search pass
  // walks two dense arrays.
  mutable std::vector<std::uint8_t> flags_;
  mutable std::vector<TTextBlock::Ref> folded_;
  // The shown and the folded texts of all rows, in few large chunks.
  mutable TTextBlock texts_;
  std::vector<int> order_;
  std::vector<int> visible_;
  mutable std::vector<int> visibleOf_;  // per table row: position in visible_, -1 when not shown
  mutable bool visibleOfValid_ = false;
  mutable std::vector<std::unique_ptr<KeyColumn>> keys_;
  mutable std::unordered_map<std::int64_t, int> rowOfId_;
  mutable bool idIndexValid_ = false;
  TCollationKeys collation_;
  bool checks_ = false;
  int checkColumn_ = 0;
  int checkedCount_ = 0;
  int hiddenCount_ = 0;
  int liveRows_ = 0;
  TCheckRequest checkRequest_;
  TMeasure measure_;
};

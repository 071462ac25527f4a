// The grid model. Display texts of a row are kept packed in one string (each
// text ended by a zero byte; a picture cell as "\x01" + names separated by
// ";"; a cell shown as stored as an empty text, read from the table), which
// keeps a 100 000-row list small; sort keys are kept per column.
#include "ui/grid/grid_model.h"

#include <QLocale>
#include <QSize>
#include <cmath>
#include <algorithm>

#include "foundation/log.h"
#include "foundation/search_folding.h"
#include "foundation/text_conversion.h"
#include "store/msds_files.h"
#include "store/result_table.h"
#include "ui/grid/grid_search.h"

namespace {
// Serves the rows of a result table to Qt views, with sorting, search, filters, check marks and
// row heights. Table rows count from 1 and keep their number; order_ lists them in sort order, and
// visible_ is the part of it that no flag excludes, which is what the views see. Texts are asked
// from the provider when first needed, cached in texts_ and dropped when a row changes. Setting a
// hide or filter flag moves nothing until ApplyVisibility rebuilds visible_. The row and cell
// caches are filled from const methods too.
constexpr char kPictureMark = '\x01';
constexpr std::uint8_t kHidden = 0x01, kSearchFiltered = 0x02, kRuleFiltered = 0x04, kCheckDisabled = 0x08,
                       kDeleted = 0x10, kFilled = 0x20, kFoldedValid = 0x40;

// Finds a column by counting terminators. In "ab\0\0c\0" column 0 is "ab", column 1 is empty and
// column 2 is "c"; column 3 has no terminator and gives an empty view. The result points into
// packed.
std::string_view NthText(std::string_view packed, int column) {
  std::size_t start = 0;
  for (int i = 0; i < column; ++i) {
    const std::size_t end = packed.find('\0', start);
    if (end == std::string_view::npos) return {};
    start = end + 1;
  }
  const std::size_t end = packed.find('\0', start);
  if (end == std::string_view::npos) return {};
  return packed.substr(start, end - start);
}
}  // namespace

// The sort keys of one column, dense: per row only the members its kind
// compares by, the texts (collation keys, code texts) in one block.
struct TGridModel::KeyColumn {
  std::uint8_t sortType = soString;
  std::vector<bool> valid;
  std::vector<bool> last;               // soDateMSDS, soVersionMSDS
  std::vector<double> numbers;          // number, date, code, sum kinds
  std::vector<std::int64_t> integers;   // soHP, soDateLinux
  std::vector<TTextBlock::Ref> texts;   // collation keys; soKod: text of a non-code
  TTextBlock block;

  static bool UsesNumbers(std::uint8_t t) {
    // soKod appears here and in UsesTexts: codes compare by number, and the text decides between
    // values that are no code.
    return t == soInt || t == soDate || t == soMFloat || t == soDateMSDS || t == soVersionMSDS || t == soKod;
  }
  static bool UsesIntegers(std::uint8_t t) { return t == soHP || t == soDateLinux; }
  static bool UsesTexts(std::uint8_t t) { return IsCollationSort(t) || t == soKod; }
  static bool UsesLast(std::uint8_t t) { return t == soDateMSDS || t == soVersionMSDS; }

  // Grows just the arrays this sort type uses; new entries are invalid until a key is stored.
  // sortType must be set before the first call.
  void Resize(std::size_t n) {
    valid.resize(n, false);
    if (UsesLast(sortType)) last.resize(n, false);
    if (UsesNumbers(sortType)) numbers.resize(n, 0);
    if (UsesIntegers(sortType)) integers.resize(n, 0);
    if (UsesTexts(sortType)) texts.resize(n);
  }
  void Store(std::size_t i, const TSortKey& key) {
    if (UsesLast(sortType)) last[i] = key.last;
    if (UsesNumbers(sortType)) numbers[i] = key.number;
    if (UsesIntegers(sortType)) integers[i] = key.integer;
    if (UsesTexts(sortType)) {
      // The view may point to a temporary string that lives until the end of this statement, so
      // Add has to be called within it.
      texts[i] = block.Add(IsCollationSort(sortType) ? std::string_view(key.collation ? *key.collation : std::string())
                                                     : std::string_view(key.text));
    }
    valid[i] = true;
  }
  void Invalidate(std::size_t i) {
    // Rows appended since the last Resize have no entry yet.
    if (i >= valid.size() || !valid[i]) return;
    // Cleared before the block may be rebuilt, so the loop below does not copy the dead key.
    valid[i] = false;
    if (!UsesTexts(sortType)) return;
    block.Forget(texts[i]);
    texts[i] = {};
    // Keys of rows that change again and again: once the dead ones outweigh
    // the live ones, the live keys move to a new block.
    if (block.DeadBytes() < (std::size_t{1} << 20) || block.DeadBytes() < block.LiveBytes()) return;
    // Reached with at least 1 << 20 = 1048576 dead bytes that also equal or exceed the live ones:
    // 1 MiB dead beside 3 MiB live changes nothing. Refs belong to the block they came from, so
    // each valid one is replaced before the blocks are swapped.
    TTextBlock fresh;
    for (std::size_t r = 0; r < texts.size(); ++r)
      if (valid[r]) texts[r] = fresh.Add(block.View(texts[r]));
    block = std::move(fresh);
  }
  TSortKey Load(std::size_t i) const {
    // Members the sort type does not use keep their default values.
    TSortKey key;
    if (UsesLast(sortType)) key.last = last[i];
    if (UsesNumbers(sortType)) key.number = numbers[i];
    if (UsesIntegers(sortType)) key.integer = integers[i];
    if (IsCollationSort(sortType)) key.collation = std::string(block.View(texts[i]));
    else if (sortType == soKod) key.text = std::string(block.View(texts[i]));
    return key;
  }
  // As CompareSortKeys on the keys of rows a and b (indexes from 0).
  int Compare(std::size_t a, std::size_t b, bool descending) const {
    // Decided before the direction is applied, so rows marked last stay at the end in descending
    // order too.
    if (UsesLast(sortType) && last[a] != last[b]) return last[a] ? 1 : -1;
    int r = 0;
    if (IsCollationSort(sortType)) {
      r = block.View(texts[a]).compare(block.View(texts[b]));
    } else if (UsesIntegers(sortType)) {
      r = integers[a] < integers[b] ? -1 : (integers[a] > integers[b] ? 1 : 0);
    } else {
      r = numbers[a] < numbers[b] ? -1 : (numbers[a] > numbers[b] ? 1 : 0);
      // Equal numbers mean that both rows are kNotACode here, so both have a text to compare.
      if (r == 0 && sortType == soKod && numbers[a] == kNotACode) r = block.View(texts[a]).compare(block.View(texts[b]));
    }
    // A text comparison may return any int; brought to -1, 0 or 1, it can be negated without
    // overflow.
    r = r < 0 ? -1 : (r > 0 ? 1 : 0);
    return descending ? -r : r;
  }
};

TGridModel::TGridModel(QObject* parent)
    : QAbstractTableModel(parent), plain_(std::make_unique<PlainCellTextProvider>()) {}

// Defined here because destroying the keys needs the full KeyColumn type, which this source file
// alone declares.
TGridModel::~TGridModel() = default;

// Starts over for another table, which may be null and then gives an empty model. Texts, keys,
// checks, flags and heights of the old rows go; the search columns stay if they all exist in the
// new field list.
void TGridModel::SetTable(TSQLTolvaTableDB* table, LoadData kind, std::vector<std::string> fields,
                          std::vector<QString> captions) {
  beginResetModel();
  table_ = table;
  kind_ = kind;
  fields_ = std::move(fields);
  captions_ = std::move(captions);
  tableColumns_.clear();
  // A field the table lacks gets -1, and its cells show as empty.
  for (const auto& f : fields_) tableColumns_.push_back(table_ ? table_->FieldIndex(f) : -1);
  typmsdsColumn_ = table_ ? table_->FieldIndex("typmsds") : -1;
  const int n = table_ ? table_->RowCount() : 0;
  rows_.assign(static_cast<std::size_t>(n), RowState{});
  flags_.assign(static_cast<std::size_t>(n), 0);
  folded_.assign(static_cast<std::size_t>(n), TTextBlock::Ref{});
  texts_.Clear();
  order_.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) order_[static_cast<std::size_t>(i)] = i + 1;
  // All flags were just cleared, so every row is visible, in table order.
  visible_ = order_;
  visibleOfValid_ = false;
  keys_.clear();
  // Emptied first, as a plain resize would keep the old table's keys for columns of the same
  // number.
  keys_.resize(fields_.size());
  if (checkColumn_ >= static_cast<int>(fields_.size())) checkColumn_ = 0;
  rowOfId_.clear();
  idIndexValid_ = false;
  checkedCount_ = hiddenCount_ = 0;
  liveRows_ = n;
  // One column number past the new fields is enough to fall back to searching all columns.
  if (searchColumns_.empty() || std::any_of(searchColumns_.begin(), searchColumns_.end(),
                                            [this](int c) { return c >= static_cast<int>(fields_.size()); })) {
    searchColumns_.clear();
    for (int c = 0; c < static_cast<int>(fields_.size()); ++c) searchColumns_.push_back(c);
  }
  endResetModel();
}

void TGridModel::SetCheckSupport(bool on) {
  if (checks_ == on) return;
  checks_ = on;
  // Without visible rows, rowCount() - 1 would be -1 and give an invalid index.
  if (!visible_.empty() && checkColumn_ < columnCount())
    emit dataChanged(index(0, checkColumn_), index(rowCount() - 1, checkColumn_), {Qt::CheckStateRole});
}

void TGridModel::SetCheckColumn(int column) {
  // A column beyond the present ones is accepted, as the columns may be set later; the loop below
  // skips it when repainting.
  if (column < 0 || column == checkColumn_) return;
  const int old = checkColumn_;
  checkColumn_ = column;
  if (visible_.empty()) return;
  for (int c : {old, column})
    if (c < columnCount()) emit dataChanged(index(0, c), index(rowCount() - 1, c), {Qt::CheckStateRole});
}

int TGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(visible_.size());
}

int TGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(fields_.size());
}

// Takes a table row from 1 to TableRowCount() without checking it. A const method may change the
// result, which is how heights and masks are cached.
TGridModel::RowState& TGridModel::State(int tableRow) const { return rows_[static_cast<std::size_t>(tableRow - 1)]; }

std::int64_t TGridModel::RowID(int tableRow) const {
  if (!table_ || tableRow < 1 || tableRow > TableRowCount()) return -1;
  return table_->IDColumnHiddenValue(tableRow);
}

void TGridModel::BuildIdIndex() const {
  rowOfId_.clear();
  for (int r = 1; r <= TableRowCount(); ++r) {
    // Deleted rows keep their place in the table but must not be found by id any more.
    if (Flags(r) & kDeleted) continue;
    rowOfId_.emplace(table_->IDColumnHiddenValue(r), r);
  }
  idIndexValid_ = true;
}

int TGridModel::TableRowOfID(std::int64_t id) const {
  if (!table_) return -1;
  // Built on the first request after a change, so a run of deletions costs one rebuild instead of
  // one for each.
  if (!idIndexValid_) BuildIdIndex();
  auto it = rowOfId_.find(id);
  return it == rowOfId_.end() ? -1 : it->second;
}

int TGridModel::VisibleRowOf(int tableRow) const {
  if (tableRow < 1 || tableRow > TableRowCount()) return -1;
  if (!visibleOfValid_) {
    // One entry more than there are rows, since table rows count from 1; entry 0 stays unused.
    // Rows that are not shown keep -1.
    visibleOf_.assign(rows_.size() + 1, -1);
    for (std::size_t v = 0; v < visible_.size(); ++v) visibleOf_[static_cast<std::size_t>(visible_[v])] = static_cast<int>(v);
    visibleOfValid_ = true;
  }
  return visibleOf_[static_cast<std::size_t>(tableRow)];
}

// Asks the provider for the row's marks and all its cells and packs them into one string. Returns
// true if it did the work now, false if the texts were cached already. A provider that throws
// costs one cell its display form, not the whole row.
bool TGridModel::FillRowTexts(int tableRow) const {
  RowState& st = State(tableRow);
  if (Flags(tableRow) & kFilled) return false;
  ICellTextProvider* provider = provider_ ? provider_ : plain_.get();
  std::string packed;
  const std::int64_t id = table_->IDColumnHiddenValue(tableRow);
  // rmComputed records that the provider was asked, even when it failed, so marks set earlier with
  // that bit survive a refill of the texts.
  if (!(st.marks & rmComputed)) {
    try {
      st.marks = static_cast<std::uint8_t>(provider->RowMarks(*table_, tableRow) | rmComputed);
    } catch (const std::exception&) {
      st.marks = rmComputed;
    }
  }
  for (int c = 0; c < static_cast<int>(fields_.size()); ++c) {
    const int tc = tableColumns_[static_cast<std::size_t>(c)];
    if (tc >= 0 && !table_->IsNull(tableRow, tc)) {
      try {
        TCellDisplay shown = provider->CellDisplay(TCellRef{*table_, tableRow, tc, c, kind_, fields_[static_cast<std::size_t>(c)], id});
        if (!shown.pictures.empty()) {
          // Pictures "a" and "b" are kept as "\x01a;b"; the leading byte tells them from a text.
          packed += kPictureMark;
          for (std::size_t i = 0; i < shown.pictures.size(); ++i) packed += (i ? ";" : "") + shown.pictures[i];
        } else {
          // A zero byte inside a text would end it early and shift all later columns by one.
          shown.text.erase(std::remove(shown.text.begin(), shown.text.end(), '\0'), shown.text.end());
          // A text equal to the stored one is not copied; its bit in rawMask sends ShownText to
          // the table. The masks have 32 bits, so columns from 32 on are packed in full and carry
          // neither link nor strike.
          if (c < 32 && shown.text == table_->GetU(tableRow, tc)) {
            st.rawMask |= 1u << c;
          } else {
            packed += shown.text;
          }
        }
        if (c < 32 && shown.link) st.linkMask |= 1u << c;
        if (c < 32 && shown.strike) st.strikeMask |= 1u << c;
      } catch (const std::exception&) {
        // A provider that fails shows the stored text.
        const std::string_view stored = table_->GetU(tableRow, tc);
        if (c < 32 && stored.find('\0') == std::string_view::npos) {
          st.rawMask |= 1u << c;
        } else {
          packed += stored;
        }
      }
    }
    // Written for empty, null and raw cells too, because NthText finds a column by counting these
    // bytes.
    packed += '\0';
  }
  st.show = texts_.Add(packed);
  Flags(tableRow) |= kFilled;
  return true;
}

bool TGridModel::HasCachedTexts(int tableRow) const { return (Flags(tableRow) & kFilled) != 0; }

std::string_view TGridModel::ShownText(int tableRow, int column) const {
  // Must come first: it sets rawMask and st.show, which are read below.
  FillRowTexts(tableRow);
  const RowState& st = State(tableRow);
  // The raw bit is set for cells with a table column alone, so the index is not -1 here. The
  // returned view points into the table or texts_ and must be used before the row's texts change.
  if (column >= 0 && column < 32 && (st.rawMask & (1u << column)))
    return table_->GetU(tableRow, tableColumns_[static_cast<std::size_t>(column)]);
  return NthText(texts_.View(st.show), column);
}

std::string_view TGridModel::CellText(int tableRow, int column) const {
  const std::string_view text = ShownText(tableRow, column);
  // Picture cells read as empty for display, search and sorting; their names are reached through
  // PicturesRole.
  return (!text.empty() && text.front() == kPictureMark) ? std::string_view{} : text;
}

QString TGridModel::CellString(int tableRow, int column) const { return UTF8ToStr(CellText(tableRow, column)); }

int TGridModel::PictureCount(int tableRow, int column) const {
  FillRowTexts(tableRow);
  const std::string_view text = ShownText(tableRow, column);
  if (text.empty() || text.front() != kPictureMark) return 0;
  int count = 0;
  bool inName = false;
  for (char ch : text.substr(1)) {
    // Counts names rather than separators: "\x01a;;b" gives 2, the same number that PicturesRole
    // returns.
    if (ch == ';') inName = false;
    else if (!inName) inName = true, ++count;
  }
  return count;
}

// Gives the text to sort by without filling the whole row, so sorting one column does not cache
// the texts of all. The view may point into scratch, which the caller has to keep alive and
// unchanged while using it.
std::string_view TGridModel::SortText(int tableRow, int column, std::string& scratch) const {
  if (Flags(tableRow) & kFilled) return CellText(tableRow, column);
  const int tc = tableColumns_[static_cast<std::size_t>(column)];
  if (tc < 0 || table_->IsNull(tableRow, tc)) return {};
  ICellTextProvider* provider = provider_ ? provider_ : plain_.get();
  try {
    TCellDisplay shown = provider->CellDisplay(TCellRef{*table_, tableRow, tc, column, kind_,
                                                        fields_[static_cast<std::size_t>(column)],
                                                        table_->IDColumnHiddenValue(tableRow)});
    // The same answer as CellText gives for a picture cell, so the key does not depend on whether
    // the row was cached.
    if (!shown.pictures.empty()) return {};
    shown.text.erase(std::remove(shown.text.begin(), shown.text.end(), '\0'), shown.text.end());
    scratch = std::move(shown.text);
    return scratch;
  } catch (const std::exception&) {
    // What the row shows when its provider fails.
    return CellText(tableRow, column);
  }
}

std::string_view TGridModel::Haystack(int tableRow) const {
  TTextBlock::Ref& ref = folded_[static_cast<std::size_t>(tableRow - 1)];
  // A row is folded once; later searches read the cached text until the row or the search columns
  // change.
  if (Flags(tableRow) & kFoldedValid) return texts_.View(ref);
  FillRowTexts(tableRow);
  thread_local std::string folded;
  folded.clear();
  // Blanks enclose each column's text: "ab" and "cd" become " ab cd ", so a word test finds a
  // border on both sides of every column.
  folded += ' ';
  for (int c : searchColumns_) {
    AppendFoldedText(folded, CellText(tableRow, c));
    folded += ' ';
  }
  ref = texts_.Add(folded);
  Flags(tableRow) |= kFoldedValid;
  return texts_.View(ref);
}

void TGridModel::SetSearchColumns(std::vector<int> columns) {
  searchColumns_ = std::move(columns);
  for (std::size_t i = 0; i < flags_.size(); ++i) {
    // Just the folded texts depend on the search columns; the shown texts stay cached.
    if (flags_[i] & kFoldedValid) texts_.Forget(folded_[i]);
    folded_[i] = {};
    flags_[i] &= static_cast<std::uint8_t>(~kFoldedValid);
  }
}

void TGridModel::ForgetTexts(int tableRow) {
  const auto i = static_cast<std::size_t>(tableRow - 1);
  // The flags tell which refs are in use, so they are read before being cleared. The link, strike
  // and raw masks are left alone; RefreshRow clears them, as the next fill only adds bits.
  if (flags_[i] & kFilled) texts_.Forget(rows_[i].show);
  if (flags_[i] & kFoldedValid) texts_.Forget(folded_[i]);
  rows_[i].show = {};
  folded_[i] = {};
  flags_[i] &= static_cast<std::uint8_t>(~(kFilled | kFoldedValid));
  // Rows that change again and again leave dead texts behind: once they
  // outweigh the live ones, the live texts move to a new block.
  if (texts_.DeadBytes() < (std::size_t{1} << 20) || texts_.DeadBytes() < texts_.LiveBytes()) return;
  // Both kinds of text share texts_, so both sets of refs move before the old block goes. The
  // sizes are those of KeyColumn::Invalidate: at least 1 MiB dead and no fewer bytes than live.
  TTextBlock fresh;
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    if (flags_[r] & kFilled) rows_[r].show = fresh.Add(texts_.View(rows_[r].show));
    if (flags_[r] & kFoldedValid) folded_[r] = fresh.Add(texts_.View(folded_[r]));
  }
  texts_ = std::move(fresh);
}

std::uint8_t TGridModel::Marks(int tableRow) const { return State(tableRow).marks; }
void TGridModel::SetMarks(int tableRow, std::uint8_t marks) {
  // Replaces all bits. Marks given without rmComputed are asked from the provider again when the
  // row's texts are next filled.
  State(tableRow).marks = marks;
  RepaintRow(tableRow);
}

void TGridModel::KeepMarks(std::uint8_t mask) {
  bool changed = false;
  for (auto& st : rows_) {
    changed = changed || (st.marks & ~mask) != 0;
    st.marks &= mask;
  }
  // Only when a mark went: telling the view of every row costs it a walk over
  // all rows of differing heights, and a column resize comes here each time.
  if (changed && !visible_.empty() && columnCount() > 0)
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int TGridModel::StoredHeight(int tableRow) const { return State(tableRow).height; }

int TGridModel::RowHeight(int tableRow) const {
  RowState& st = State(tableRow);
  // Measured when first asked for and then kept. The bounds fit the 16 bit field, and the lower
  // one keeps a measured row from getting 0, which means not measured.
  if (st.height == 0 && measure_) {
    // 0: not measured now; the row shows at the default height until it is.
    const int measured = measure_(tableRow);
    if (measured > 0) st.height = static_cast<std::int16_t>(std::clamp(measured, 4, 32000));
  }
  return st.height > 0 ? st.height : 23;
}

void TGridModel::SetStoredHeight(int tableRow, int height) {
  // A height of 0 is allowed here and makes RowHeight measure the row again.
  State(tableRow).height = static_cast<std::int16_t>(std::clamp(height, 0, 32000));
}

// Forgets measured heights, for instance after a change of width, but keeps those marked
// rmUserHeight. The views are not told.
void TGridModel::ClearHeights() {
  for (auto& st : rows_)
    if (!(st.marks & rmUserHeight)) st.height = 0;
}

Qt::CheckState TGridModel::CheckState(int tableRow) const { return static_cast<Qt::CheckState>(State(tableRow).check); }

void TGridModel::SetCheckState(int tableRow, Qt::CheckState state) {
  RowState& st = State(tableRow);
  if (st.check == state) return;
  // The count has to follow each change, since Search looks at the check states only while it is
  // above 0.
  if (st.check == Qt::Checked) --checkedCount_;
  if (state == Qt::Checked) ++checkedCount_;
  st.check = static_cast<std::uint8_t>(state);
  const int v = VisibleRowOf(tableRow);
  // A row that is filtered out changes its state too, but there is no index to report for it.
  if (v >= 0 && checkColumn_ < columnCount()) emit dataChanged(index(v, checkColumn_), index(v, checkColumn_), {Qt::CheckStateRole});
}

bool TGridModel::CheckDisabled(int tableRow) const { return Flags(tableRow) & kCheckDisabled; }
void TGridModel::SetCheckDisabled(int tableRow, bool disabled) {
  auto& f = Flags(tableRow);
  f = disabled ? (f | kCheckDisabled) : (f & static_cast<std::uint8_t>(~kCheckDisabled));
}

bool TGridModel::Hidden(int tableRow) const { return Flags(tableRow) & kHidden; }
void TGridModel::SetHidden(int tableRow, bool hidden) {
  auto& f = Flags(tableRow);
  // Equal states are skipped so that hiddenCount_ is not counted twice, and deleted rows because
  // DeleteRow has already taken them out of it.
  if (((f & kHidden) != 0) == hidden || (f & kDeleted)) return;
  hiddenCount_ += hidden ? 1 : -1;
  f = hidden ? (f | kHidden) : (f & static_cast<std::uint8_t>(~kHidden));
}

bool TGridModel::SearchFiltered(int tableRow) const { return Flags(tableRow) & kSearchFiltered; }
void TGridModel::SetSearchFiltered(int tableRow, bool filtered) {
  auto& f = Flags(tableRow);
  f = filtered ? (f | kSearchFiltered) : (f & static_cast<std::uint8_t>(~kSearchFiltered));
}

bool TGridModel::RuleFiltered(int tableRow) const { return Flags(tableRow) & kRuleFiltered; }
void TGridModel::SetRuleFiltered(int tableRow, bool filtered) {
  auto& f = Flags(tableRow);
  f = filtered ? (f | kRuleFiltered) : (f & static_cast<std::uint8_t>(~kRuleFiltered));
}

bool TGridModel::Deleted(int tableRow) const { return Flags(tableRow) & kDeleted; }

// Rebuilds visible_ from order_ and the flags and moves the views' persistent indexes along, so
// the current and selected rows stay on the same table row. Call it once after a batch of flag
// changes.
void TGridModel::ApplyVisibility() {
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList before = persistentIndexList();
  std::vector<int> rowsBefore;
  rowsBefore.reserve(static_cast<std::size_t>(before.size()));
  // Remembered as table rows before visible_ changes; afterwards the old positions would name
  // other rows.
  for (const QModelIndex& i : before) rowsBefore.push_back(TableRowOf(i.row()));
  constexpr std::uint8_t out = kHidden | kSearchFiltered | kRuleFiltered | kDeleted;
  visible_.clear();
  for (int r : order_)
    if (!(flags_[static_cast<std::size_t>(r - 1)] & out)) visible_.push_back(r);
  visibleOfValid_ = false;
  // The views keep only a few indexes (current, selected row): finding them
  // costs less than indexing every row.
  auto newRow = [&](int tableRow) {
    if (before.size() > 16) return VisibleRowOf(tableRow);
    const auto it = std::find(visible_.begin(), visible_.end(), tableRow);
    return it == visible_.end() ? -1 : static_cast<int>(it - visible_.begin());
  };
  QModelIndexList after;
  after.reserve(before.size());
  for (int i = 0; i < before.size(); ++i) {
    const int v = newRow(rowsBefore[static_cast<std::size_t>(i)]);
    // Created after visible_ is rebuilt, because index() checks the row against the new count. A
    // row no longer shown gets an invalid index, so the views let go of it.
    after.push_back(v < 0 ? QModelIndex() : index(v, before[i].column()));
  }
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Sets or clears the search flag and leaves visible_ as it is, so ApplyVisibility must follow. The
// text has to be folded already, as it is compared with folded row texts.
void TGridModel::Search(const std::string& text, TSearchMatch match, TSearchPass pass) {
  const bool word = match == TSearchMatch::WholeWord;
  constexpr std::uint8_t kFiltered = kSearchFiltered;
  if (text.empty()) {
    for (auto& f : flags_) f &= static_cast<std::uint8_t>(~kFiltered);
    return;
  }
  auto test = [&](std::size_t i) {
    // A reference, because Haystack sets cache bits in the same byte; writing back an older copy
    // would lose them.
    std::uint8_t& f = flags_[i];
    const std::string_view hay = (f & kFoldedValid) ? texts_.View(folded_[i]) : Haystack(static_cast<int>(i) + 1);
    // A checked row passes this test without a hit.
    bool keep = hay.find(text) != std::string_view::npos || (checkedCount_ > 0 && rows_[i].check == Qt::Checked);
    if (keep && word) keep = WordMatches(hay, text, TWordSpace::AnyWhiteSpace);
    f = keep ? static_cast<std::uint8_t>(f & ~kFiltered) : static_cast<std::uint8_t>(f | kFiltered);
  };
  if (pass == TSearchPass::Narrowing) {
    // A longer text that holds the last one can only leave out more rows.
    for (int r : visible_) test(static_cast<std::size_t>(r - 1));
    return;
  }
  // In table order: the texts lie in memory as they were filled.
  for (std::size_t i = 0; i < flags_.size(); ++i)
    if (!(flags_[i] & (kHidden | kDeleted))) test(i);
}

// Reads the value as the sort type demands. Values that cannot be read count as 0 for the number
// kinds.
TSortKey TGridModel::BuildKey(int tableRow, int column, std::uint8_t sortType) const {
  TSortKey key;
  const int tc = tableColumns_[static_cast<std::size_t>(column)];
  const std::string_view raw = tc >= 0 ? table_->GetU(tableRow, tc) : std::string_view{};
  std::string scratch;
  switch (sortType) {
    case soInt: {
      double v = 0;
      // Infinity and NaN become 0 as well; NaN compares false with everything and would break the
      // order std::stable_sort needs.
      key.number = TryUTF8ToFloatAny(raw, v) && std::isfinite(v) ? v : 0;
      break;
    }
    case soDate:
      if (kind_ == ldMSDS) {
        // A sheet row holds its file list: the stored date of its current sheet counts.
        key.number = DataDateReading(MSDSCurrentSheetStoredDate(raw));
      } else if (IsDataFileTable(kind_)) {
        const std::string_view shown = SortText(tableRow, column, scratch);
        // Only the first line of the shown text holds the date; without a line break find gives
        // npos and the whole text is read.
        key.number = ScreenDateReading(shown.substr(0, shown.find('\n')));
      } else {
        key.number = DataDateReading(raw);
      }
      break;
    case soDateLinux:
    case soHP: {
      std::int64_t v = 0;
      key.integer = sortType == soHP ? HPNumber(raw) : (TryTextToInt64(raw, v) ? v : 0);
      break;
    }
    case soKod:
      key.number = CodeNumber(raw);
      if (key.number == kNotACode) {
        // All such rows share the number kNotACode, so they stand together and are ordered by this
        // text, ignoring the case of A to Z.
        key.text.assign(raw);
        for (char& c : key.text)
          if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      }
      break;
    case soMFloat: key.number = ListSum(SortText(tableRow, column, scratch)); break;
    case soDateMSDS:
    case soVersionMSDS: {
      if (sortType == soDateMSDS) {
        key.number = DataDateReading(raw);
      } else {
        double v = 0;
        key.number = TryUTF8ToFloatAny(raw, v) && std::isfinite(v) ? v : 0;
      }
      // Rows whose typmsds is 2 go to the end whatever the direction, see KeyColumn::Compare.
      if (typmsdsColumn_ >= 0) key.last = UTF8ToInt64Def(table_->GetU(tableRow, typmsdsColumn_), 0) == 2;
      break;
    }
    default: key.collation = collation_.Key(UTF8ToStr(SortText(tableRow, column, scratch))); break;
  }
  return key;
}

TGridModel::KeyColumn& TGridModel::Keys(int column, std::uint8_t sortType) const {
  auto& slot = keys_[static_cast<std::size_t>(column)];
  // A column keeps the keys of one sort type at a time. Asking for another type destroys the old
  // keys, and references to them with it.
  if (!slot || slot->sortType != sortType) {
    slot = std::make_unique<KeyColumn>();
    slot->sortType = sortType;
  }
  // Appended rows get room here, when the keys are next used, and are invalid until built.
  if (slot->valid.size() < rows_.size()) slot->Resize(rows_.size());
  return *slot;
}

void TGridModel::BuildKeys(KeyColumn& keys, int tableRow, int column) const {
  const auto i = static_cast<std::size_t>(tableRow - 1);
  if (keys.valid[i]) return;
  // The other kinds go through a TSortKey, which Store splits over the arrays in use.
  if (!IsCollationSort(keys.sortType)) return keys.Store(i, BuildKey(tableRow, column, keys.sortType));
  // The common kind without a key object: the text and its key in buffers kept for the next row.
  thread_local std::string text, key;
  collation_.Key(UTF8ToStr(SortText(tableRow, column, text)), key);
  keys.texts[i] = keys.block.Add(key);
  keys.valid[i] = true;
}

TSortKey TGridModel::SortKey(int tableRow, int column, std::uint8_t sortType) const {
  KeyColumn& keys = Keys(column, sortType);
  BuildKeys(keys, tableRow, column);
  return keys.Load(static_cast<std::size_t>(tableRow - 1));
}

void TGridModel::InvalidateKeys(int tableRow) {
  const auto i = static_cast<std::size_t>(tableRow - 1);
  // Keys of other rows stay valid, so the next sort after one row changed builds a single key per
  // sorted column.
  for (auto& slot : keys_) {
    if (slot) slot->Invalidate(i);
  }
}

// Sorts all rows in order_, the filtered ones too, so a row that shows again is already in its
// place. Rules without an existing column or with soNoSort are dropped; if none is left, the order
// stays.
void TGridModel::SortRows(const TExtendedSort& rules) {
  std::vector<TExtendedSortRecord> used;
  for (const auto& rule : rules) {
    if (rule.column >= 0 && rule.column < columnCount() && rule.sortType != soNoSort) used.push_back(rule);
  }
  if (used.empty() || !table_) return;
  // Every key is built before sorting, so comparisons only read.
  std::vector<const KeyColumn*> columns;
  for (const auto& rule : used) {
    KeyColumn& keys = Keys(rule.column, rule.sortType);
    for (int r : order_) BuildKeys(keys, r, rule.column);
    columns.push_back(&keys);
  }
  if (used.size() == 1) {
    const KeyColumn& keys = *columns[0];
    // A direction of 1 means descending; any other value sorts ascending.
    const bool descending = used[0].direction == 1;
    // Stable, so rows with equal keys keep the order they had: sorting by name and then by date
    // leaves equal dates in name order.
    std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
      return keys.Compare(static_cast<std::size_t>(a - 1), static_cast<std::size_t>(b - 1), descending) < 0;
    });
    ApplyVisibility();
    return;
  }
  std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
    for (std::size_t k = 0; k < used.size(); ++k) {
      // Later rules count only where all earlier ones are equal; rows equal in every rule keep
      // their order.
      const int r = columns[k]->Compare(static_cast<std::size_t>(a - 1), static_cast<std::size_t>(b - 1),
                                        used[k].direction == 1);
      if (r != 0) return r < 0;
    }
    return false;
  });
  ApplyVisibility();
}

void TGridModel::TakeAppendedRows() {
  if (!table_) return;
  const int n = table_->RowCount();
  const int old = TableRowCount();
  // Takes in growth alone. Rows that were deleted keep their entries, so the two counts stay
  // comparable.
  if (n <= old) return;
  rows_.resize(static_cast<std::size_t>(n));
  flags_.resize(static_cast<std::size_t>(n), 0);
  folded_.resize(static_cast<std::size_t>(n));
  visibleOfValid_ = false;
  for (int r = old + 1; r <= n; ++r) {
    // New rows go to the end, whatever the sorting, until SortRows runs again.
    order_.push_back(r);
    ++liveRows_;
  }
  idIndexValid_ = false;
  ApplyVisibility();
}

// To be called after a row's stored values changed. Texts, masks, marks, height and sort keys are
// dropped and made again on demand; check state and filter flags stay, as does the row's place
// until the next sort.
void TGridModel::RefreshRow(int tableRow) {
  ForgetTexts(tableRow);
  RowState& st = State(tableRow);
  st.linkMask = st.strikeMask = st.rawMask = 0;
  st.height = 0;
  st.marks = 0;
  std::uint8_t& flags = Flags(tableRow);
  if (flags & kDeleted) {
    // A deleted row that came back.
    flags &= static_cast<std::uint8_t>(~kDeleted);
    ++liveRows_;
    // The row is in order_ again but gets into visible_ with the next ApplyVisibility; until then
    // the repaint below finds nothing to report.
    if (std::find(order_.begin(), order_.end(), tableRow) == order_.end()) order_.push_back(tableRow);
    idIndexValid_ = false;
  }
  InvalidateKeys(tableRow);
  RepaintRow(tableRow);
}

// Takes the row out of the order but leaves its entries in rows_ and flags_, since removing them
// would change the number of every later table row.
void TGridModel::DeleteRow(int tableRow) {
  RowState& st = State(tableRow);
  std::uint8_t& flags = Flags(tableRow);
  if (flags & kDeleted) return;
  // The counts are corrected while the old state and flags can still be read.
  if (st.check == Qt::Checked) --checkedCount_;
  if (flags & kHidden) --hiddenCount_;
  // Must come before state and flags are reset, as it needs both to release the row's texts.
  ForgetTexts(tableRow);
  st = RowState{};
  flags = kDeleted;
  --liveRows_;
  order_.erase(std::remove(order_.begin(), order_.end(), tableRow), order_.end());
  idIndexValid_ = false;
  ApplyVisibility();
}

void TGridModel::RepaintRow(int tableRow) {
  const int v = VisibleRowOf(tableRow);
  // Rows that are not shown have no index and need no repaint.
  if (v >= 0 && columnCount() > 0) emit dataChanged(index(v, 0), index(v, columnCount() - 1));
}

QVariant TGridModel::data(const QModelIndex& idx, int role) const {
  if (!idx.isValid() || !table_ || idx.row() >= rowCount()) return {};
  const int r = TableRowOf(idx.row());
  const int c = idx.column();
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: return CellString(r, c);
    case Qt::CheckStateRole:
      // An invalid value, not Unchecked, means that the cell has no box; the delegate draws none
      // then.
      if (!checks_ || c != checkColumn_) return {};
      return static_cast<int>(CheckState(r));
    case Qt::TextAlignmentRole: {
      const std::uint8_t a = c < static_cast<int>(alignments_.size()) ? alignments_[static_cast<std::size_t>(c)] : 0;
      // Code 1 is right, 2 is centred, and anything else, or a column without a code, is left.
      const Qt::Alignment h = a == 1 ? Qt::AlignRight : (a == 2 ? Qt::AlignHCenter : Qt::AlignLeft);
      return static_cast<int>(h | Qt::AlignVCenter);
    }
    // The width is left open with -1; the call may measure the row if its height is not known yet.
    case Qt::SizeHintRole: return QSize(-1, RowHeight(r));
    case PicturesRole: {
      const std::string_view text = ShownText(r, c);
      if (text.empty() || text.front() != kPictureMark) return {};
      return UTF8ToStr(text.substr(1)).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
    // The masks are valid only after the row was filled, so the fill comes first here and in the
    // next two roles.
    case LinkRole: FillRowTexts(r); return c < 32 && (State(r).linkMask & (1u << c));
    case StrikeRole: FillRowTexts(r); return c < 32 && (State(r).strikeMask & (1u << c));
    case MarksRole: FillRowTexts(r); return State(r).marks;
    case TableRowRole: return r;
    default: return {};
  }
}

bool TGridModel::setData(const QModelIndex& idx, const QVariant& value, int role) {
  if (!idx.isValid() || role != Qt::CheckStateRole || !checks_ || idx.column() != checkColumn_) return false;
  const int r = TableRowOf(idx.row());
  const auto state = static_cast<Qt::CheckState>(value.toInt());
  // With checkRequest_ set, the owner decides and calls SetCheckState itself if it agrees. The
  // result is true either way, so it does not prove that the state changed.
  if (checkRequest_) {
    checkRequest_(r, state);
  } else {
    SetCheckState(r, state);
  }
  return true;
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Captions and fields are separate lists, so a section is checked against the captions.
  if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(captions_.size())) return {};
  if (role == Qt::DisplayRole) return captions_[static_cast<std::size_t>(section)];
  if (role == Qt::TextAlignmentRole) {
    const std::uint8_t a =
        section < static_cast<int>(alignments_.size()) ? alignments_[static_cast<std::size_t>(section)] : 0;
    return static_cast<int>((a == 1 ? Qt::AlignRight : (a == 2 ? Qt::AlignHCenter : Qt::AlignLeft)) | Qt::AlignVCenter);
  }
  return {};
}

Qt::ItemFlags TGridModel::flags(const QModelIndex& idx) const {
  if (!idx.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
  // A disabled box keeps its check state and is still drawn, but without this flag the delegate
  // greys it and ignores clicks.
  if (checks_ && idx.column() == checkColumn_ && !CheckDisabled(TableRowOf(idx.row()))) f |= Qt::ItemIsUserCheckable;
  return f;
}

// Sheet: cell values and formats, sizes, merges, pictures.
#include "workbook/sheet.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

#include "foundation/tolva_exception.h"
#include "workbook/cell_store.h"
#include "workbook/number_format.h"
#include "workbook/sheet_copier.h"
#include "workbook/units.h"
#include "workbook/workbook_data.h"

namespace workbook {

using detail::CellSlot;
using detail::RowSlot;

namespace {
// Stores a sheet as rows in ascending order, each holding slots in ascending columns, with entries
// only where something was set. A slot carries a kind, a style id and a number or a reference; the
// texts and styles meant by those ids lie in the workbook's data, shared through data_. Setters
// check the position, get the slot from slotFor and fill it, while readers turn slots back into
// values. Formats fall back from cell to row to column, and copyContentFrom translates the ids
// when content moves between sheets.
constexpr double kMaxRowHeight = 409.5;
constexpr double kMaxColumnWidth = 255;

// The other coordinate is given as 1, which is in range, so only the row can fail the check.
void checkRow(int row) { checkCell(row, 1); }
void checkColumn(int column) { checkCell(1, column); }
}  // namespace

// The workbook's data is held by plain pointer and not owned, so it must outlive every use of the
// sheet.
Sheet::Sheet(detail::WorkbookData* data, std::string name)
    : data_(data), name_(std::move(name)), cells_(std::make_unique<detail::CellStore>()) {}

Sheet::~Sheet() = default;

// --- Values

CellValue Sheet::value(int row, int column) const {
  checkCell(row, column);
  const CellSlot* s = cells_->find(row, column);
  return s ? detail::slotValue(*data_, *s) : CellValue();
}

// Empty is the answer both for a cell that was never made and for one kept only for its format;
// hasCell tells them apart.
CellKind Sheet::kind(int row, int column) const {
  checkCell(row, column);
  const CellSlot* s = cells_->find(row, column);
  return s ? s->kind : CellKind::Empty;
}

std::string Sheet::text(int row, int column) const {
  checkCell(row, column);
  const CellSlot* s = cells_->find(row, column);
  if (!s) return {};
  // Plain texts are read straight from the table, without building a CellValue first.
  if (s->kind == CellKind::Text) return std::string(data_->strings.at(s->ref));
  return detail::slotValue(*data_, *s).toText();
}

namespace {
// The slot of a cell, made with the format the cell shows so far.
CellSlot& slotFor(detail::CellStore& cells, const Sheet& sheet, int row, int column) {
  if (CellSlot* s = cells.find(row, column)) return *s;
  // Read before the slot is made: afterwards cellStyle would find the new slot and return its own
  // style instead of the row's or column's.
  StyleId inherited = sheet.cellStyle(row, column);
  CellSlot& s = cells.cell(row, column);
  s.style = inherited;
  return s;
}
}  // namespace

void Sheet::setValue(int row, int column, const CellValue& value) {
  // A date also needs a format that shows it as one, which setDate sees to.
  if (value.kind() == CellKind::Date) return setDate(row, column, value.number());
  checkCell(row, column);
  detail::storeValue(*data_, slotFor(*cells_, *this, row, column), value);
}

void Sheet::setNumber(int row, int column, double value) {
  checkCell(row, column);
  CellSlot& s = slotFor(*cells_, *this, row, column);
  // Infinity and NaN cannot be kept as numbers; the cell becomes the error "#NUM!" instead.
  s.kind = std::isfinite(value) ? CellKind::Number : CellKind::Error;
  if (s.kind == CellKind::Number)
    s.number = value;
  else
    s.ref = data_->strings.intern("#NUM!");
}

void Sheet::setText(int row, int column, std::string_view text) {
  checkCell(row, column);
  CellSlot& s = slotFor(*cells_, *this, row, column);
  s.kind = CellKind::Text;
  s.ref = data_->strings.intern(text);
}

void Sheet::setBoolean(int row, int column, bool value) {
  checkCell(row, column);
  CellSlot& s = slotFor(*cells_, *this, row, column);
  s.kind = CellKind::Boolean;
  // The truth value is kept in ref as 1 or 0, not in number.
  s.number = 0;
  s.ref = value ? 1 : 0;
}

void Sheet::setDate(int row, int column, double serial) {
  checkCell(row, column);
  CellSlot& s = slotFor(*cells_, *this, row, column);
  s.kind = CellKind::Date;
  s.number = serial;
  // A format that already shows dates is left as it is; otherwise the number would appear as a
  // bare serial.
  if (isDateFormat(data_->styles.at(s.style).numberFormat)) return;
  // dateStyleOf remembers the dated twin of each style. The first date in a cell of style 7 adds a
  // copy of it with the default date format; later dates in style 7 take the same id, so a long
  // column of dates adds one style.
  auto it = data_->dateStyleOf.find(s.style);
  if (it == data_->dateStyleOf.end()) {
    Style dated = data_->styles.at(s.style);
    dated.numberFormat = std::string(kDefaultDateFormat);
    it = data_->dateStyleOf.emplace(s.style, data_->styles.add(dated)).first;
  }
  s.style = it->second;
}

void Sheet::setError(int row, int column, std::string_view code) {
  checkCell(row, column);
  CellSlot& s = slotFor(*cells_, *this, row, column);
  s.kind = CellKind::Error;
  s.ref = data_->strings.intern(code);
}

void Sheet::setRichText(int row, int column, const RichText& text) {
  setValue(row, column, CellValue::fromRichText(text));
}

void Sheet::setFormula(int row, int column, std::string_view expression, const CellValue& cached) {
  setValue(row, column, CellValue::fromFormula(std::string(expression), cached));
}

// Removes the content but keeps a format other than the default, for which the slot stays behind
// with kind Empty.
void Sheet::clearValue(int row, int column) {
  checkCell(row, column);
  CellSlot* s = cells_->find(row, column);
  if (!s) return;
  if (s->style == kDefaultStyle) return cells_->erase(row, column);
  s->kind = CellKind::Empty;
  s->number = 0;
}

// Drops the format with the value, so the cell shows its row's or column's format again.
void Sheet::clearCell(int row, int column) {
  checkCell(row, column);
  cells_->erase(row, column);
}

// Removes the cells of the columns from every row; the columns' own widths and formats stay. A
// first column after the last one removes nothing.
void Sheet::clearColumns(int firstColumn, int lastColumn) {
  checkCell(1, firstColumn);
  checkCell(1, lastColumn);
  auto& rows = cells_->rows();
  std::vector<int> emptied;
  for (auto& r : rows) {
    const auto removed = std::erase_if(r.cells, [&](const detail::CellSlot& c) {
      return c.column >= firstColumn && c.column <= lastColumn;
    });
    // Only rows emptied by this call are noted, not those that had no cells before. The rows are
    // walked in ascending order, which leaves the list sorted as the binary search below needs.
    if (removed > 0 && r.cells.empty() && !r.hasFormat()) emptied.push_back(r.index);
  }
  // As clearCell, a row left with neither cells nor a format of its own goes.
  if (!emptied.empty())
    std::erase_if(rows, [&](const RowSlot& r) {
      return r.cells.empty() && !r.hasFormat() && std::binary_search(emptied.begin(), emptied.end(), r.index);
    });
}

// True also for a cell that holds only a format.
bool Sheet::hasCell(int row, int column) const {
  checkCell(row, column);
  return cells_->find(row, column) != nullptr;
}

// --- Formats

StyleId Sheet::cellStyle(int row, int column) const {
  checkCell(row, column);
  const RowSlot* r = cells_->findRow(row);
  if (r) {
    if (const CellSlot* s = cells_->find(row, column)) return s->style;
    // The row's format wins over the column's. With column style 5 and row style 8, a cell without
    // a slot shows 8.
    if (r->hasStyle) return r->style;
  }
  const ColumnInfo* c = findColumn(column);
  return c ? c->style : kDefaultStyle;
}

const Style& Sheet::style(int row, int column) const { return data_->styles.at(cellStyle(row, column)); }

void Sheet::setCellStyle(int row, int column, StyleId style) {
  checkCell(row, column);
  // Checked before slotFor, so that an unknown id does not leave a new slot behind.
  if (style >= data_->styles.size())
    throw ETolvaException(TError::Err_invalid_value, {"Unknown style " + std::to_string(style)});
  slotFor(*cells_, *this, row, column).style = style;
}

// Offers each existing cell of the column from firstRow down to the callback and stores the style
// it returns; no cells are created. If a returned id is unknown, the rows already done keep their
// new styles.
void Sheet::restyleColumn(int column, int firstRow, const std::function<StyleId(CellKind, StyleId)>& restyle) {
  // A firstRow below 1 is accepted and means from the top.
  checkCell(std::max(firstRow, 1), column);
  for (RowSlot& r : cells_->rows()) {
    if (r.index < firstRow) continue;
    // The binary search relies on the cells of a row being in ascending column order.
    const auto at = std::lower_bound(r.cells.begin(), r.cells.end(), column,
                                     [](const CellSlot& c, int col) { return c.column < col; });
    if (at == r.cells.end() || at->column != column) continue;
    const StyleId style = restyle(at->kind, at->style);
    if (style >= data_->styles.size())
      throw ETolvaException(TError::Err_invalid_value, {"Unknown style " + std::to_string(style)});
    at->style = style;
  }
}

void Sheet::setStyle(int row, int column, const Style& style) {
  setCellStyle(row, column, data_->styles.add(style));
}

// Every cell of the range gets a slot, even where it was empty: 1000 rows by 20 columns make 20000
// slots.
void Sheet::setRangeStyle(const CellRange& range, StyleId style) {
  checkRange(range);
  for (int r = range.firstRow; r <= range.lastRow; ++r)
    for (int c = range.firstColumn; c <= range.lastColumn; ++c) setCellStyle(r, c, style);
}

// Also serves as the check of a style id, called just for its exception.
const Style& Sheet::styleOf(StyleId style) const {
  if (style >= data_->styles.size())
    throw ETolvaException(TError::Err_invalid_value, {"Unknown style " + std::to_string(style)});
  return data_->styles.at(style);
}

StyleId Sheet::addStyle(const Style& style) { return data_->styles.add(style); }

// --- Extent

int Sheet::lastRow() const { return cells_->rows().empty() ? 0 : cells_->rows().back().index; }

// The last cell of a row is its rightmost, so one look per row is enough. Gives 0 for a sheet
// without cells.
int Sheet::lastColumn() const {
  int last = 0;
  for (const auto& r : cells_->rows())
    if (!r.cells.empty()) last = std::max(last, static_cast<int>(r.cells.back().column));
  return last;
}

int Sheet::lastColumnOfRow(int row) const {
  checkRow(row);
  const RowSlot* r = cells_->findRow(row);
  return r && !r->cells.empty() ? r->cells.back().column : 0;
}

std::optional<CellRange> Sheet::usedRange() const {
  // Starts inside out, so the first cell met sets all four edges. Cells at B3 and D10 give rows 3
  // to 10 and columns 2 to 4; cells with only a format count, rows without cells do not.
  CellRange range{kMaxRows, kMaxColumns, 0, 0};
  bool any = false;
  for (const auto& r : cells_->rows()) {
    if (r.cells.empty()) continue;
    any = true;
    range.firstRow = std::min(range.firstRow, r.index);
    range.lastRow = std::max(range.lastRow, r.index);
    range.firstColumn = std::min(range.firstColumn, static_cast<int>(r.cells.front().column));
    range.lastColumn = std::max(range.lastColumn, static_cast<int>(r.cells.back().column));
  }
  if (!any) return std::nullopt;
  return range;
}

std::size_t Sheet::cellCount() const { return cells_->cellCount(); }

// Goes row by row and left to right over the stored slots themselves, including those with only a
// format. The visitor must not add or remove cells of this sheet, as that would invalidate the
// loops.
void Sheet::forEachCell(
    const std::function<void(int, int, const CellValue&, StyleId)>& visit) const {
  for (const auto& r : cells_->rows())
    for (const auto& c : r.cells) visit(r.index, c.column, detail::slotValue(*data_, c), c.style);
}

void Sheet::forEachCellInRow(int row,
                             const std::function<void(int, const CellValue&, StyleId)>& visit) const {
  checkRow(row);
  const RowSlot* r = cells_->findRow(row);
  if (!r) return;
  for (const auto& c : r->cells) visit(c.column, detail::slotValue(*data_, c), c.style);
}

// --- Rows and columns

void Sheet::setDefaultRowHeight(double points) {
  defaultRowHeight_ = std::clamp(points, 0.0, kMaxRowHeight);
}

void Sheet::setDefaultColumnWidth(double characters) {
  defaultColumnWidth_ = std::clamp(characters, 0.0, kMaxColumnWidth);
}

double Sheet::rowHeight(int row) const {
  checkRow(row);
  const RowSlot* r = cells_->findRow(row);
  if (!r) return defaultRowHeight_;
  if (r->hidden) return 0;
  // A negative height means that the row has none of its own.
  return r->height >= 0 ? r->height : defaultRowHeight_;
}

// A negative height or NaN returns the row to the default height and shows it; 0 hides it;
// anything else is stored up to the maximum and shows it.
void Sheet::setRowHeight(int row, double points) {
  checkRow(row);
  if (std::isnan(points)) points = -1;
  RowSlot& r = cells_->row(row);
  if (points < 0) {
    r.height = -1;
    r.hidden = false;
  } else if (points == 0) {
    // The height is left alone, so showing the row again brings back its former size.
    r.hidden = true;
  } else {
    r.height = static_cast<float>(std::min(points, kMaxRowHeight));
    r.hidden = false;
  }
  // row() may have made this row just for a change that leaves nothing to keep. The reference r
  // must not be used after this call.
  cells_->dropEmptyRow(row);
}

bool Sheet::hasCustomRowHeight(int row) const {
  checkRow(row);
  const RowSlot* r = cells_->findRow(row);
  return r && (r->height >= 0 || r->hidden);
}

bool Sheet::isRowHidden(int row) const {
  checkRow(row);
  const RowSlot* r = cells_->findRow(row);
  return r && r->hidden;
}

void Sheet::setRowHidden(int row, bool hidden) {
  checkRow(row);
  cells_->row(row).hidden = hidden;
  cells_->dropEmptyRow(row);
}

StyleId Sheet::rowStyle(int row) const {
  checkRow(row);
  const RowSlot* r = cells_->findRow(row);
  return r && r->hasStyle ? r->style : kDefaultStyle;
}

void Sheet::setRowStyle(int row, StyleId style) {
  checkRow(row);
  // Called for its exception only, before a row is made for an unknown style.
  styleOf(style);
  RowSlot& r = cells_->row(row);
  r.style = style;
  // The default style counts as no row format, so that cellStyle goes on to the column's.
  r.hasStyle = style != kDefaultStyle;
  cells_->dropEmptyRow(row);
}

const Sheet::ColumnInfo* Sheet::findColumn(int column) const { return columns_.find(column); }

void Sheet::updateColumn(int column, const std::function<void(ColumnInfo&)>& change) {
  checkColumn(column);
  columns_.update(column, column, change);
}

double Sheet::columnWidth(int column) const {
  checkColumn(column);
  const ColumnInfo* c = findColumn(column);
  if (!c) return defaultColumnWidth_;
  if (c->hidden) return 0;
  return c->width >= 0 ? c->width : defaultColumnWidth_;
}

// The width a column has when it is not hidden. For a hidden column 12 characters wide columnWidth
// gives 0 and this gives 12.
double Sheet::shownColumnWidth(int column) const {
  checkColumn(column);
  const ColumnInfo* c = findColumn(column);
  return c && c->width >= 0 ? c->width : defaultColumnWidth_;
}

// Follows the convention of setRowHeight: negative or NaN for the default, 0 to hide while the
// stored width is kept.
void Sheet::setColumnWidth(int column, double characters) {
  if (std::isnan(characters)) characters = -1;
  updateColumn(column, [&](ColumnInfo& c) {
    if (characters < 0) {
      c.width = -1;
      c.hidden = false;
    } else if (characters == 0) {
      c.hidden = true;
    } else {
      c.width = std::min(characters, kMaxColumnWidth);
      c.hidden = false;
    }
  });
}

bool Sheet::hasCustomColumnWidth(int column) const {
  checkColumn(column);
  const ColumnInfo* c = findColumn(column);
  return c && (c->width >= 0 || c->hidden);
}

bool Sheet::isColumnHidden(int column) const {
  checkColumn(column);
  const ColumnInfo* c = findColumn(column);
  return c && c->hidden;
}

void Sheet::setColumnHidden(int column, bool hidden) {
  updateColumn(column, [&](ColumnInfo& c) { c.hidden = hidden; });
}

StyleId Sheet::columnStyle(int column) const {
  checkColumn(column);
  const ColumnInfo* c = findColumn(column);
  return c ? c->style : kDefaultStyle;
}

void Sheet::setColumnStyle(int column, StyleId style) {
  styleOf(style);
  updateColumn(column, [&](ColumnInfo& c) { c.style = style; });
}

int Sheet::lastFormattedColumn() const { return columns_.lastFormatted(); }

int Sheet::columnWidthPixels(int column) const { return columnWidthToPixels(columnWidth(column)); }

int Sheet::rowHeightPixels(int row) const { return rowHeightToPixels(rowHeight(row)); }

// --- Merges

CellRange Sheet::mergeCells(const CellRange& range) {
  checkRange(range);
  if (range.isSingleCell()) return range;
  CellRange grown = range;
  bool changed = true;
  // Growing may reach merges that the range did not touch at first, so the search starts over
  // after each one taken in. Merging A1:B2 beside B2:C4 and A4:A5 grows to A1:C4, which now
  // touches A4:A5, and ends as A1:C5.
  while (changed) {
    changed = false;
    for (auto it = merges_.begin(); it != merges_.end(); ++it) {
      if (!it->intersects(grown)) continue;
      grown.firstRow = std::min(grown.firstRow, it->firstRow);
      grown.firstColumn = std::min(grown.firstColumn, it->firstColumn);
      grown.lastRow = std::max(grown.lastRow, it->lastRow);
      grown.lastColumn = std::max(grown.lastColumn, it->lastColumn);
      merges_.erase(it);
      changed = true;
      // The erase has invalidated the iterator, so the loop must be left here.
      break;
    }
  }
  // The binary search for the insertion place needs the list in order of first row, and inserting
  // there keeps it so.
  sortMerges();
  auto at = std::upper_bound(merges_.begin(), merges_.end(), grown.firstRow,
                             [](int row, const CellRange& m) { return row < m.firstRow; });
  merges_.insert(at, grown);
  tallestMerge_ = std::max(tallestMerge_, grown.lastRow - grown.firstRow + 1);
  return grown;
}

void Sheet::sortMerges() {
  if (mergesSorted_) return;
  std::stable_sort(merges_.begin(), merges_.end(),
                   [](const CellRange& a, const CellRange& b) { return a.firstRow < b.firstRow; });
  // Worked out afresh from all merges, in rows: a merge of rows 3 to 7 counts 5, and without
  // merges it is 1.
  tallestMerge_ = 1;
  for (const auto& m : merges_) tallestMerge_ = std::max(tallestMerge_, m.lastRow - m.firstRow + 1);
  mergesSorted_ = true;
}

// Any cell of the merge will do, not only its top-left one. The remaining merges keep their order,
// and tallestMerge_ is not lowered.
bool Sheet::unmergeCells(int row, int column) {
  checkCell(row, column);
  auto it = std::find_if(merges_.begin(), merges_.end(),
                         [&](const CellRange& m) { return m.contains(row, column); });
  if (it == merges_.end()) return false;
  merges_.erase(it);
  return true;
}

std::optional<CellRange> Sheet::mergedRangeAt(int row, int column) const {
  checkCell(row, column);
  for (const auto& m : merges_)
    if (m.contains(row, column)) return m;
  return std::nullopt;
}

// --- Pictures

void Sheet::addPicture(Picture picture) {
  checkCell(picture.row, picture.column);
  if (!picture.bytes || picture.bytes->empty())
    throw ETolvaException(TError::Err_invalid_value, {"Picture without image data"});
  if (picture.width < 0 || picture.height < 0)
    throw ETolvaException(TError::Err_invalid_value, {"Picture with a negative size"});
  // Numbered after the pictures already there: the third one added without a name becomes "Picture
  // 3".
  if (picture.name.empty()) picture.name = "Picture " + std::to_string(pictures_.size() + 1);
  pictures_.push_back(std::move(picture));
}

void Sheet::removePicture(std::size_t index) {
  if (index >= pictures_.size())
    throw ETolvaException(TError::Err_Invalid_range, {"No picture " + std::to_string(index)});
  // The pictures after it move down by one, so indexes held by a caller shift.
  pictures_.erase(pictures_.begin() + static_cast<std::ptrdiff_t>(index));
}

void Sheet::setZoom(int percent) { zoom_ = std::clamp(percent, 10, 400); }

// --- Copy of a whole sheet

namespace {

// The copy of a pivot table names a copy of its cache: that becomes one of the
// workbook's caches, under an id free there, which the pivot table is given.
bool adoptCopiedPivotCache(KeptBookParts& book, int pivot) {
  auto& part = book.parts[static_cast<std::size_t>(pivot)];
  const auto link = std::find_if(part.links.begin(), part.links.end(),
                                 [](const KeptPartLink& l) { return l.type.ends_with("/pivotCacheDefinition") && l.part >= 0; });
  // Without a cache the pivot table cannot be taken over; the caller drops it on false.
  if (link == part.links.end()) return false;
  std::string id;
  long long largest = 0;
  for (const auto& c : book.pivotCaches) {
    // The cache may be registered already, as when two pivot tables share it; its id is then used
    // again.
    if (c.part == link->part) id = c.cacheId;
    long long n = 0;
    // An id that is not a number leaves n at 0 and does not count. Ids 4 and 9 make the next one
    // 10.
    std::from_chars(c.cacheId.data(), c.cacheId.data() + c.cacheId.size(), n);
    largest = std::max(largest, n);
  }
  if (id.empty()) {
    id = std::to_string(largest + 1);
    book.pivotCaches.push_back({id, link->part});
  }
  pugi::xml_document doc;
  if (!doc.load_buffer(part.bytes.data(), part.bytes.size())) return false;
  pugi::xml_node root = doc.document_element();
  (root.attribute("cacheId") ? root.attribute("cacheId") : root.append_attribute("cacheId")).set_value(id.c_str());
  std::ostringstream out;
  doc.save(out, "", pugi::format_raw);
  part.bytes = out.str();
  return true;
}

}  // namespace

// Replaces this sheet's content with the source's. The source must be another sheet, because the
// rows here are cleared before its rows are read.
void Sheet::copyContentFrom(const Sheet& source) {
  // Style ids and text references mean something only within their own workbook, so each one
  // passes through the copier, which maps it to this workbook's tables.
  detail::SlotCopier copier(*source.data_, *data_);
  copier.keepTextNumbers();
  auto& rows = cells_->rows();
  rows.clear();
  rows.reserve(source.cells_->rows().size());
  for (const auto& r : source.cells_->rows()) {
    RowSlot copy = r;
    copy.style = copier.style(r.style);
    for (auto& c : copy.cells) c = copier.slot(c);
    // Appended in the source's order, so the rows stay ascending without a sort.
    rows.push_back(std::move(copy));
  }
  columns_ = source.columns_;
  columns_.forEach([&](ColumnInfo& c) { c.style = copier.style(c.style); });
  // The flag and the tallest height describe this very list, so the three are copied together.
  merges_ = source.merges_;
  mergesSorted_ = source.mergesSorted_;
  tallestMerge_ = source.tallestMerge_;
  pictures_ = source.pictures_;
  pageSetup_ = source.pageSetup_;
  headerFooter_ = source.headerFooter_;
  names_ = source.names_;
  // The macro project names each sheet once: a copy takes no code name. Tables, whose
  // names are unique in a workbook, are the workbook's to give (Workbook::copySheet).
  kept_.pane = source.kept_.pane;
  kept_.validations = source.kept_.validations;
  kept_.comments = source.kept_.comments;
  // Charts and shapes take copies of their parts: each drawing names parts of its own.
  std::map<int, int> copiedParts;
  kept_.anchors = source.kept_.anchors;
  kept_.largestShapeId = source.kept_.largestShapeId;
  // The same map goes on to the pivot tables below, carrying the parts copied so far from call to
  // call.
  for (KeptAnchor& a : kept_.anchors) copyKeptPartLinks(a.links, source.data_->kept, data_->kept, copiedParts);
  kept_.pivotTables.clear();
  for (const KeptPartLink& p : source.kept_.pivotTables) {
    std::vector<KeptPartLink> one{p};
    copyKeptPartLinks(one, source.data_->kept, data_->kept, copiedParts);
    // A pivot table is kept only when its part was copied and its cache found a place in this
    // workbook; otherwise the copy goes without it.
    if (!one.empty() && adoptCopiedPivotCache(data_->kept, one.front().part)) kept_.pivotTables.push_back(one.front());
  }
  // Conditional formats name formats of their workbook: a copy elsewhere takes them along.
  kept_.conditionalFormats = source.kept_.conditionalFormats;
  // Within one workbook the names already fit, and the formats can be used as they are.
  if (source.data_ != data_)
    for (KeptRangedElement& e : kept_.conditionalFormats) e.rest = xmlWithFormatsCopied(e.rest, source.data_->kept, data_->kept, e.name);
  defaultRowHeight_ = source.defaultRowHeight_;
  defaultColumnWidth_ = source.defaultColumnWidth_;
  visibility_ = source.visibility_;
  showGridLines_ = source.showGridLines_;
  zoom_ = source.zoom_;
}

}  // namespace workbook

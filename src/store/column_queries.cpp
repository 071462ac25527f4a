/*
 * Answers lookups on a list of column definitions by linear search and turns type texts into the
 * codes that LoadColumnsInfo stores in each column. A type text becomes its position in a table,
 * and that position then picks the value kind and alignment from parallel tables. Single-column
 * queries build on the two index searches, and the list queries share one filtering template.
 * Table-level values live in the first element, so their accessors check for an empty list before
 * touching it.
 */
#include "store/column_queries.h"

#include <algorithm>
#include <array>

namespace {
// The position is the type code and matches TColumnType, so a new text goes at the end, with an
// entry in both tables below. For example, "cfe" is at 7, which gives value kind 4 and alignment 1
// (right).
constexpr std::array<std::string_view, 14> kTypeTexts = {"", "c", "m", "l", "ci", "cb", "cf",
                                                         "cfe", "cm", "d", "jl", "jli", "cal", "cfen"};
constexpr std::array<std::uint8_t, 14> kValueKinds = {0, 0, 0, 0, 1, 2, 3, 4, 0, 5, 0, 1, 0, 4};
constexpr std::array<std::uint8_t, 14> kAlignments = {0, 0, 0, 0, 1, 2, 1, 1, 0, 2, 0, 0, 0, 1};

template <class T, class F>
std::vector<T> Collect(const TColumnsInfo& cols, TColumnSet columns, F take) {
  std::vector<T> out;
  for (const TColumnInfo& c : cols)
    if (columns == TColumnSet::All || c.Visible) out.push_back(take(c));
  return out;
}
}  // namespace

std::uint8_t ParseTypeCode(std::string_view typeText) {
  for (std::size_t i = 0; i < kTypeTexts.size(); ++i)
    if (kTypeTexts[i] == typeText) return static_cast<std::uint8_t>(i);
  return 255;
}

// Code 255 from an unknown text masks to 127, which lies past the table and yields kind 0.
std::uint8_t EditKindOfType(std::uint8_t code) {
  const std::uint8_t low = code & 0x7F;
  return low < kValueKinds.size() ? kValueKinds[low] : 0;
}

std::uint8_t AlignmentOfType(std::uint8_t code) { return code < kAlignments.size() ? kAlignments[code] : 0; }

// With duplicate field names the first one wins; -1 means not found.
int IndexOfColumn(const TColumnsInfo& cols, std::string_view fieldName) {
  for (std::size_t i = 0; i < cols.size(); ++i)
    if (cols[i].FieldName == fieldName) return static_cast<int>(i);
  return -1;
}

int IndexOfCaption(const TColumnsInfo& cols, std::string_view caption) {
  for (std::size_t i = 0; i < cols.size(); ++i)
    if (cols[i].Caption == caption) return static_cast<int>(i);
  return -1;
}

// Returns a copy, so changing it leaves the list as it was; an unknown field gives a default
// definition with an empty caption.
TColumnInfo GetColumnInfo(const TColumnsInfo& cols, std::string_view fieldName) {
  const int i = IndexOfColumn(cols, fieldName);
  return i < 0 ? TColumnInfo{} : cols[static_cast<std::size_t>(i)];
}

TColumnInfo GetColumnInfoByCaption(const TColumnsInfo& cols, std::string_view caption) {
  const int i = IndexOfCaption(cols, caption);
  return i < 0 ? TColumnInfo{} : cols[static_cast<std::size_t>(i)];
}

std::string GetColumnCaption(const TColumnsInfo& cols, std::string_view fieldName) {
  return GetColumnInfo(cols, fieldName).Caption;
}

std::vector<std::string> ColumnNames(const TColumnsInfo& cols, TColumnSet columns) {
  return Collect<std::string>(cols, columns, [](const TColumnInfo& c) { return c.FieldName; });
}
std::vector<std::string> ColumnCaptions(const TColumnsInfo& cols, TColumnSet columns) {
  return Collect<std::string>(cols, columns, [](const TColumnInfo& c) { return c.Caption; });
}
std::vector<std::int32_t> ColumnWidths(const TColumnsInfo& cols, TColumnSet columns) {
  return Collect<std::int32_t>(cols, columns, [](const TColumnInfo& c) { return c.Width; });
}
std::vector<std::uint8_t> ColumnSortTypes(const TColumnsInfo& cols, TColumnSet columns) {
  return Collect<std::uint8_t>(cols, columns, [](const TColumnInfo& c) { return c.SortType; });
}
std::vector<std::uint8_t> VisibleAlignments(const TColumnsInfo& cols) {
  return Collect<std::uint8_t>(cols, TColumnSet::Visible, [](const TColumnInfo& c) { return c.Alignment; });
}

// Overwrites the flag of every column, so an empty list hides them all; names without a column are
// ignored and the order stays.
void MarkVisibleColumns(TColumnsInfo& cols, const std::vector<std::string>& fieldNames) {
  for (TColumnInfo& c : cols)
    c.Visible = std::find(fieldNames.begin(), fieldNames.end(), c.FieldName) != fieldNames.end();
}

// The search runs on the growing list, so a field that other holds twice is added once. If cols
// starts empty, the first element of other brings its table-level values along.
void AddMissingColumns(TColumnsInfo& cols, const TColumnsInfo& other) {
  for (const TColumnInfo& c : other)
    if (IndexOfColumn(cols, c.FieldName) < 0) cols.push_back(c);
}

void DeleteColumnInfo(TColumnsInfo& cols, std::string_view fieldName) {
  const int i = IndexOfColumn(cols, fieldName);
  if (i >= 0) cols.erase(cols.begin() + i);
}

void SetColumnsTitle(TColumnsInfo& cols, const std::string& title) {
  if (!cols.empty()) cols.front().Title = title;
}
std::string GetColumnsTitle(const TColumnsInfo& cols) { return cols.empty() ? std::string() : cols.front().Title; }

void SetColumnsFilter(TColumnsInfo& cols, std::vector<std::string> fields, std::vector<std::string> values) {
  if (cols.empty()) return;
  cols.front().FilterFields = std::move(fields);
  cols.front().FilterValues = std::move(values);
}
std::vector<std::string> GetColumnsFilterFields(const TColumnsInfo& cols) {
  return cols.empty() ? std::vector<std::string>{} : cols.front().FilterFields;
}
std::vector<std::string> GetColumnsFilterValues(const TColumnsInfo& cols) {
  return cols.empty() ? std::vector<std::string>{} : cols.front().FilterValues;
}
// An empty list reads false, while LoadColumnsInfo sets true when the stored flag is null or
// empty.
bool GetColumnsTableFlag(const TColumnsInfo& cols) { return !cols.empty() && cols.front().TableFlag; }

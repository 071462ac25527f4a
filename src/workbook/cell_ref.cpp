// Cell addresses in A1 form.
#include "workbook/cell_ref.h"

#include <cctype>

#include "foundation/tolva_exception.h"

namespace workbook {

// Converts cell coordinates to A1 text and back, and checks them against the sheet limits.
// Formatting builds up from columnName through cellName to rangeName. Parsing goes the other way:
// parseRangeName tries parseCellName first, and both rest on two readers that cut what they
// understood off the front of the caller's view, so an empty remainder proves that the whole text
// matched. Parsers report a failure as 0 or nullopt, while the check functions throw.
bool isValidCell(int row, int column) {
  return row >= 1 && row <= kMaxRows && column >= 1 && column <= kMaxColumns;
}

bool CellRange::isValid() const {
  return isValidCell(firstRow, firstColumn) && isValidCell(lastRow, lastColumn) &&
         firstRow <= lastRow && firstColumn <= lastColumn;
}

std::string columnName(int column) {
  if (column < 1 || column > kMaxColumns) return {};
  std::string letters;
  while (column > 0) {
    // The letters are digits from 1 to 26 without a zero, hence the 1 taken off before both the
    // remainder and the division. Column 28 gives rest 1, 'B', then column 1 gives 'A': "AB".
    int rest = (column - 1) % 26;
    letters.insert(letters.begin(), static_cast<char>('A' + rest));
    column = (column - 1) / 26;
  }
  return letters;
}

int columnNumber(std::string_view letters) {
  // Three letters are enough for the last column, 16384 or "XFD", and the cap keeps n far from
  // overflow.
  if (letters.empty() || letters.size() > 3) return 0;
  int n = 0;
  for (char ch : letters) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (c < 'A' || c > 'Z') return 0;
    n = n * 26 + (c - 'A' + 1);
  }
  return n <= kMaxColumns ? n : 0;
}

std::string cellName(int row, int column, bool absolute) {
  std::string s;
  if (absolute) s += '$';
  s += columnName(column);
  if (absolute) s += '$';
  s += std::to_string(row);
  return s;
}

std::string rangeName(const CellRange& range, bool absolute) {
  std::string s = cellName(range.firstRow, range.firstColumn, absolute);
  if (range.isSingleCell()) return s;
  return s + ':' + cellName(range.lastRow, range.lastColumn, absolute);
}

namespace {

// Reads optional '$', letters; returns the column or 0.
int readColumn(std::string_view& s) {
  if (!s.empty() && s.front() == '$') s.remove_prefix(1);
  std::size_t n = 0;
  while (n < s.size() && std::isalpha(static_cast<unsigned char>(s[n]))) ++n;
  int col = columnNumber(s.substr(0, n));
  // On failure the letters stay in the view, but a leading '$' is already gone.
  if (col) s.remove_prefix(n);
  return col;
}

int readRow(std::string_view& s) {
  if (!s.empty() && s.front() == '$') s.remove_prefix(1);
  std::size_t n = 0;
  long long v = 0;
  while (n < s.size() && std::isdigit(static_cast<unsigned char>(s[n]))) {
    v = v * 10 + (s[n] - '0');
    // Leaving at the first excess keeps v from overflowing, however many digits follow.
    if (v > kMaxRows) return 0;
    ++n;
  }
  if (n == 0 || v < 1) return 0;
  s.remove_prefix(n);
  return static_cast<int>(v);
}

}  // namespace

std::optional<CellRef> parseCellName(std::string_view text) {
  std::string_view s = text;
  int col = readColumn(s);
  if (!col) return std::nullopt;
  int row = readRow(s);
  if (!row || !s.empty()) return std::nullopt;
  return CellRef{row, col};
}

std::optional<CellRange> parseRangeName(std::string_view text) {
  auto colon = text.find(':');
  std::string_view a = text.substr(0, colon);
  // Without a colon both corners are the same text, so "B3" becomes a range of one cell.
  std::string_view b = colon == std::string_view::npos ? a : text.substr(colon + 1);
  CellRange r;
  if (auto ca = parseCellName(a)) {
    auto cb = parseCellName(b);
    if (!cb) return std::nullopt;
    r = {ca->row, ca->column, cb->row, cb->column};
  } else if (colon != std::string_view::npos) {
    std::string_view sa = a, sb = b;
    if (int c1 = readColumn(sa); c1 && sa.empty()) {  // whole columns
      int c2 = readColumn(sb);
      if (!c2 || !sb.empty()) return std::nullopt;
      r = {1, c1, kMaxRows, c2};
    } else {
      // The column attempt may have taken the '$' off sa, so "$2:$5" is read afresh.
      sa = a;
      int r1 = readRow(sa);
      int r2 = readRow(sb);
      if (!r1 || !r2 || !sa.empty() || !sb.empty()) return std::nullopt;
      r = {r1, 1, r2, kMaxColumns};
    }
  } else {
    return std::nullopt;
  }
  // Rows and columns swap independently: "C1:A4" becomes A1:C4.
  if (r.firstRow > r.lastRow) std::swap(r.firstRow, r.lastRow);
  if (r.firstColumn > r.lastColumn) std::swap(r.firstColumn, r.lastColumn);
  return r;
}

void checkCell(int row, int column) {
  if (!isValidCell(row, column))
    throw ETolvaException(TError::Err_Invalid_range,
                          {"Cell outside the sheet: row " + std::to_string(row) + ", column " +
                           std::to_string(column)});
}

void checkRange(const CellRange& range) {
  if (!range.isValid())
    throw ETolvaException(TError::Err_Invalid_range,
                          {"Invalid cell range: rows " + std::to_string(range.firstRow) + "-" +
                           std::to_string(range.lastRow) + ", columns " +
                           std::to_string(range.firstColumn) + "-" +
                           std::to_string(range.lastColumn)});
}

}  // namespace workbook

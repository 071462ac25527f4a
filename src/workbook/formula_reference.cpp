// Parsing and writing of A1 references.
#include "workbook/formula_reference.h"

#include <cctype>

#include "foundation/char_classes.h"

namespace workbook {

namespace {

// One end of a reference: column and/or row with $ markers, read from pos.
struct RefEnd {
  std::optional<int> col, row;
  bool absCol = false, absRow = false;
};

// Changes pos and end only on success. For "$5" it sees the marker but no letters and leaves pos
// alone, so ReadRow can then read the same "$" as the marker of an absolute row.
bool ReadColumn(std::string_view s, size_t& pos, RefEnd& end) {
  size_t p = pos;
  bool abs = p < s.size() && s[p] == '$';
  if (abs) ++p;
  size_t start = p;
  while (p < s.size() && IsAsciiLetter(s[p])) ++p;
  if (p == start || p - start > 3) return false;
  int col = columnNumber(s.substr(start, p - start));
  if (col == 0) return false;
  end.col = col;
  end.absCol = abs;
  pos = p;
  return true;
}

bool ReadRow(std::string_view s, size_t& pos, RefEnd& end) {
  size_t p = pos;
  bool abs = p < s.size() && s[p] == '$';
  if (abs) ++p;
  size_t start = p;
  while (p < s.size() && IsDigit(s[p])) ++p;
  // Seven digits at most keep std::stoi within the range of int; the row limit is checked
  // afterwards.
  if (p == start || p - start > 7) return false;
  int row = std::stoi(std::string(s.substr(start, p - start)));
  if (row < 1 || row > kMaxRows) return false;
  end.row = row;
  end.absRow = abs;
  pos = p;
  return true;
}

// Reads "A1", "A" or "1" forms; which ones are allowed is checked by the caller.
bool ReadEnd(std::string_view s, size_t& pos, RefEnd& end) {
  // Works on copies, so a failed attempt leaves the caller's position and end as they were.
  size_t p = pos;
  RefEnd e;
  bool hasCol = ReadColumn(s, p, e);
  bool hasRow = ReadRow(s, p, e);
  if (!hasCol && !hasRow) return false;
  end = e;
  pos = p;
  return true;
}

// Used for both writing and parsing: a name that quoteSheetName() would quote is refused when it
// stands bare in a reference. An empty name counts as needing quotes.
bool NeedsQuotes(std::string_view name) {
  if (name.empty()) return true;
  if (IsDigit(name.front())) return true;
  for (char c : name) {
    auto u = static_cast<unsigned char>(c);
    if (u >= 0x80) continue;  // letters of other scripts need no quotes
    if (!std::isalnum(u) && c != '_' && c != '.') return true;
  }
  // A name that reads as a cell reference ("AB12") must be quoted too.
  size_t p = 0;
  RefEnd e;
  // ReadEnd also accepts a lone column, so a sheet called "A" is quoted as well as one called
  // "AB12". A name that only begins like a reference, such as "A1_x", is not.
  return ReadEnd(name, p, e) && p == name.size();
}
}  // namespace

std::optional<FormulaRef> parseFormulaRef(std::string_view text) {
  FormulaRef ref;
  size_t pos = 0;
  // The last "!" separates the sheet, because a quoted sheet name may contain one itself: 'a!b'!C1
  // names the sheet a!b.
  auto bang = text.rfind('!');
  if (bang != std::string_view::npos) {
    std::string_view sheet = text.substr(0, bang);
    if (sheet.size() >= 2 && sheet.front() == '\'' && sheet.back() == '\'') {
      std::string name;
      for (size_t i = 1; i + 1 < sheet.size(); ++i) {
        name += sheet[i];
        if (sheet[i] == '\'') {
          // Inside the quotes an apostrophe must be doubled, and the pair stands for one: 'It''s'
          // gives It's. A single one makes the text no reference.
          if (i + 2 >= sheet.size() || sheet[i + 1] != '\'') return std::nullopt;
          ++i;
        }
      }
      ref.sheet = name;
    } else {
      if (sheet.empty() || NeedsQuotes(sheet)) return std::nullopt;
      ref.sheet = std::string(sheet);
    }
    // An empty sheet means the formula's own sheet, so ''!A1 must not slip through as a plain A1.
    if (ref.sheet.empty()) return std::nullopt;
    pos = bang + 1;
  }
  RefEnd a, b;
  if (!ReadEnd(text, pos, a)) return std::nullopt;
  bool range = pos < text.size() && text[pos] == ':';
  if (range) {
    ++pos;
    if (!ReadEnd(text, pos, b)) return std::nullopt;
  }
  // ReadEnd stops at the first character it cannot use. "A0" yields column A with "0" left over,
  // and is refused here.
  if (pos != text.size()) return std::nullopt;
  if (!range) {
    if (!a.col || !a.row) return std::nullopt;
    b = a;
    ref.shape = FormulaRef::Shape::Cell;
  } else if (a.col && a.row && b.col && b.row) {
    ref.shape = FormulaRef::Shape::Range;
  } else if (a.col && !a.row && b.col && !b.row) {
    ref.shape = FormulaRef::Shape::Columns;
    // The open sides are filled with the sheet's limits, so code that loops over rows and columns
    // need not look at the shape. The shape is kept so that the text is written back as "A:C".
    a.row = 1;
    b.row = kMaxRows;
  } else if (!a.col && a.row && !b.col && b.row) {
    ref.shape = FormulaRef::Shape::Rows;
    a.col = 1;
    b.col = kMaxColumns;
  } else {
    // Ends of different forms, such as "A1:B", make no range.
    return std::nullopt;
  }
  // Corners may be written in any order, so rows and columns are sorted separately and each "$"
  // travels with its coordinate. "$B9:A$1" becomes "A$1:$B9". When both ends are equal, the
  // markers keep their written order.
  ref.row1 = std::min(*a.row, *b.row);
  ref.row2 = std::max(*a.row, *b.row);
  ref.col1 = std::min(*a.col, *b.col);
  ref.col2 = std::max(*a.col, *b.col);
  ref.absRow1 = *a.row <= *b.row ? a.absRow : b.absRow;
  ref.absRow2 = *a.row <= *b.row ? b.absRow : a.absRow;
  ref.absCol1 = *a.col <= *b.col ? a.absCol : b.absCol;
  ref.absCol2 = *a.col <= *b.col ? b.absCol : a.absCol;
  return ref;
}

// Doubles each apostrophe inside the quotes, which parseFormulaRef() undoes: It's is written as
// 'It''s'.
std::string quoteSheetName(std::string_view name) {
  if (!NeedsQuotes(name)) return std::string(name);
  std::string s = "'";
  for (char c : name) {
    s += c;
    if (c == '\'') s += '\'';
  }
  return s + "'";
}

// Writes the normalized corners, so the text can differ from the one parsed. Whole columns and
// rows leave out the limits that the parser filled in.
std::string formatFormulaRef(const FormulaRef& ref) {
  std::string s;
  if (!ref.sheet.empty()) s = quoteSheetName(ref.sheet) + "!";
  auto col = [](int c, bool abs) {
    std::string t;
    if (abs) t += '$';
    t += columnName(c);
    return t;
  };
  auto row = [](int r, bool abs) {
    std::string t;
    if (abs) t += '$';
    t += std::to_string(r);
    return t;
  };
  switch (ref.shape) {
    case FormulaRef::Shape::Cell:
      return s + col(ref.col1, ref.absCol1) + row(ref.row1, ref.absRow1);
    case FormulaRef::Shape::Range:
      return s + col(ref.col1, ref.absCol1) + row(ref.row1, ref.absRow1) + ":" +
             col(ref.col2, ref.absCol2) + row(ref.row2, ref.absRow2);
    case FormulaRef::Shape::Columns:
      return s + col(ref.col1, ref.absCol1) + ":" + col(ref.col2, ref.absCol2);
    case FormulaRef::Shape::Rows:
      return s + row(ref.row1, ref.absRow1) + ":" + row(ref.row2, ref.absRow2);
  }
  return s;
}

}  // namespace workbook

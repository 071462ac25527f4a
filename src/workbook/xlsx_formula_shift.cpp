// Moving the relative references of a shared formula to a dependent cell.
#include <cctype>

#include "workbook/cell_ref.h"
#include "workbook/xlsx_read_parts.h"

namespace workbook::detail {

namespace {
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '\\'; }
}  // namespace

// Walks the formula once from left to right, copying everything but cell references, which are
// parsed and written anew. Moving "A1+$B2" by 2 rows and 1 column gives "B3+$B4": a part behind a
// $ stays as it is.
std::string shiftFormula(std::string_view f, int rows, int columns) {
  std::string out;
  out.reserve(f.size() + 8);
  std::size_t i = 0;
  while (i < f.size()) {
    const char c = f[i];
    // Quoted stretches are copied whole so that an "A1" inside them is not shifted. A quote that
    // is not closed runs to the end of the formula.
    if (c == '"' || c == '\'') {  // text literal or quoted sheet name, doubled quotes inside
      std::size_t j = i + 1;
      while (j < f.size()) {
        if (f[j] == c) {
          if (j + 1 < f.size() && f[j + 1] == c) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      j = std::min(j + 1, f.size());
      out.append(f.substr(i, j - i));
      i = j;
      continue;
    }
    // A token cannot start in the middle of a name or number: in 1E5 the E follows a digit, so E5
    // is not taken for a cell.
    const bool startsToken = (std::isalpha(static_cast<unsigned char>(c)) || c == '$') &&
                             (i == 0 || !isNameChar(f[i - 1]));
    if (!startsToken) {
      out.push_back(c);
      ++i;
      continue;
    }
    // Try [$]letters[$]digits as a cell reference.
    std::size_t j = i;
    const bool absCol = f[j] == '$';
    if (absCol) ++j;
    std::size_t letters = j;
    while (j < f.size() && std::isalpha(static_cast<unsigned char>(f[j]))) ++j;
    std::size_t letterCount = j - letters;
    const bool absRow = j < f.size() && f[j] == '$';
    if (absRow) ++j;
    std::size_t digits = j;
    while (j < f.size() && std::isdigit(static_cast<unsigned char>(f[j]))) ++j;
    // What follows decides too: LOG10( is a function and Q1! a sheet name, so both are copied. The
    // limit of seven digits also keeps stoll below within range.
    const bool isRef = letterCount >= 1 && letterCount <= 3 && j > digits && j - digits <= 7 &&
                       (j >= f.size() || (!isNameChar(f[j]) && f[j] != '(' && f[j] != '!')) &&
                       columnNumber(f.substr(letters, letterCount)) != 0;
    if (!isRef) {
      // Copy the whole name so that its digits are not read as a reference.
      std::size_t k = i + (absCol ? 1 : 0);
      while (k < f.size() && isNameChar(f[k])) ++k;
      out.append(f.substr(i, std::max(k, i + 1) - i));
      i = std::max(k, i + 1);
      continue;
    }
    int col = columnNumber(f.substr(letters, letterCount));
    long long row = std::stoll(std::string(f.substr(digits, j - digits)));
    if (!absCol) col += columns;
    if (!absRow) row += rows;
    // Only the reference that left the sheet is replaced; A1 moved up one row becomes #REF! and
    // the rest of the formula stands.
    if (col < 1 || col > kMaxColumns || row < 1 || row > kMaxRows) {
      out += "#REF!";
    } else {
      if (absCol) out.push_back('$');
      out += columnName(col);
      if (absRow) out.push_back('$');
      out += std::to_string(row);
    }
    i = j;
  }
  return out;
}

}  // namespace workbook::detail

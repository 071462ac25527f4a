// Tab-separated text export.
#include "workbook/text_export.h"

#include <QFile>

#include "foundation/text_conversion.h"
#include "foundation/tolva_exception.h"
#include "workbook/sheet.h"

namespace workbook {
namespace {

// Builds the text row by row from the first row with a value and writes it to disk in one go. A
// column counter fills the gaps between visited cells with tabs, so it relies on a row's cells
// being visited from left to right.
bool rowHasValue(const Sheet& sheet, int row) {
  bool found = false;
  sheet.forEachCellInRow(row, [&](int, const CellValue& v, StyleId) { found = found || !v.isEmpty(); });
  return found;
}

}  // namespace

std::string tabSeparatedText(const Sheet& sheet) {
  std::string out = "\xEF\xBB\xBF";
  const int rows = sheet.lastRow();
  // Rows above the first value are layout (a list's width row): no text.
  int first = 1;
  while (first <= rows && !rowHasValue(sheet, first)) ++first;
  for (int r = first; r <= rows; ++r) {
    int column = 1;
    sheet.forEachCellInRow(r, [&](int c, const CellValue& v, StyleId) {
      // Cells in columns 1 and 4 get three tabs between them.
      for (; column < c; ++column) out += '\t';
      out += v.toText();
    });
    // Format-only cells at the end count as cells of the row.
    for (const int last = sheet.lastColumnOfRow(r); column < last; ++column) out += '\t';
    if (r < rows) out += "\r\n";
  }
  return out;
}

void writeTabSeparatedText(const Sheet& sheet, const std::string& path) {
  const std::string text = tabSeparatedText(sheet);
  QFile file(UTF8ToStr(path));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw ETolvaException(TError::Err_report_create, {path, file.errorString().toStdString()});
  if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) || !file.flush()) {
    // The message is taken first, because close and remove can change it.
    const std::string error = file.errorString().toStdString();
    file.close();
    file.remove();
    throw ETolvaException(TError::Err_report_create, {path, error});
  }
}

}  // namespace workbook

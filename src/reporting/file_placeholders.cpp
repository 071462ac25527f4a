// The "#file#" cells of a document filled in for one export and put back after it.
#include "reporting/file_placeholders.h"

#include <filesystem>

#include "workbook/workbook.h"

namespace reporting {
namespace {

// Puts the target's file name into the placeholder cells of a workbook before an export and takes
// it out again afterwards. Filling records sheet, row, old and new text of each changed cell in
// the options it returns. Restoring works from that list, so it needs those returned options and
// the same workbook with its sheets in the same order.
constexpr int kFirstRow = 40;
constexpr int kLastRow = 200;
constexpr int kColumnB = 2;

// For "out/report.pdf" the text is "report.pdf"; with one file per sheet, a sheet "Summary" gives
// "Summary.pdf".
std::string FileText(const workbook::Sheet& sheet, const TPreviewOptions& options) {
  const std::filesystem::path target(options.fileName);
  if (options.oneFilePerSheet) return sheet.name() + target.extension().string();
  return target.filename().string();
}

}  // namespace

TPreviewOptions FillFilePlaceholders(workbook::Workbook& book, const TPreviewOptions& options) {
  TPreviewOptions filled = options;
  // Cells remembered from an earlier filling must not be restored with this one.
  filled.filePlaceholders.clear();
  for (int s = 1; s <= book.sheetCount(); ++s) {
    workbook::Sheet& sheet = book.sheet(s);
    const int last = std::min(kLastRow, sheet.lastRow());
    for (int row = kFirstRow; row <= last; ++row) {
      if (sheet.kind(row, kColumnB) != workbook::CellKind::Text) continue;
      std::string text = sheet.text(row, kColumnB);
      const std::size_t at = text.find(kFilePlaceholder);
      if (at == std::string::npos) continue;
      // The old text is saved before the replacement below changes it.
      TFilePlaceholder cell{s, row, text, {}};
      text.replace(at, std::char_traits<char>::length(kFilePlaceholder), FileText(sheet, options));
      sheet.setText(row, kColumnB, text);
      cell.filled = std::move(text);
      filled.filePlaceholders.push_back(std::move(cell));
    }
  }
  return filled;
}

void RestoreFilePlaceholders(workbook::Workbook& book, const TPreviewOptions& options) {
  for (const TFilePlaceholder& cell : options.filePlaceholders) {
    if (cell.sheet < 1 || cell.sheet > book.sheetCount()) continue;
    workbook::Sheet& sheet = book.sheet(cell.sheet);
    if (sheet.text(cell.row, kColumnB) == cell.filled) sheet.setText(cell.row, kColumnB, cell.original);
  }
}

}  // namespace reporting

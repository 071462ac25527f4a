// THTMLExporter: a document as the program's HTML page (or one page per sheet):
// the fixed head and style block, the sheet menu, a heading with logo, title
// and subtitle, an optional watermark background, and the compacted markup
// written as UTF-8 with a byte-order mark. Any thread; the workbook is only
// read (its first sheet's top margin is widened while a logo is shown and put
// back afterwards).
#pragma once

#include <string>
#include <vector>

#include "reporting/preview.h"

namespace reporting {

// Activates the first sheet when it goes, also after a failure.
class TFirstSheetAfter {
 public:
  explicit TFirstSheetAfter(workbook::Workbook& book) : book_(book) {}
  ~TFirstSheetAfter();
  TFirstSheetAfter(const TFirstSheetAfter&) = delete;
  TFirstSheetAfter& operator=(const TFirstSheetAfter&) = delete;

 private:
  workbook::Workbook& book_;
};

class THTMLExporter {
 public:
  THTMLExporter(workbook::Workbook& book, TPreviewOptions options);

  // Writes options.fileName, or one file per sheet beside it; gives the files written.
  // Throws ETolvaException(Err_report_create) when a file cannot be written.
  std::vector<std::string> Export();

  // The page of all visible sheets as text (without the byte-order mark).
  std::string Page();

 private:
  std::string Head() const;
  std::string Heading() const;
  std::string SheetMenu() const;
  std::string SheetPage(int sheet);
  std::string PostProcess(std::string html) const;

  workbook::Workbook& book_;
  TPreviewOptions options_;
};

// The compaction of the markup: fixed replacements, then white space around tags.
std::string CompactHtml(std::string html);

// "data:image/png;base64," and the file's bytes; empty when it cannot be read.
std::string PictureDataURI(const std::string& fileName);

}  // namespace reporting

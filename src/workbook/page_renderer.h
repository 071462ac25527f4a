// Draws one page of a sheet with a QPainter whose unit is the point and whose origin
// is the paper's top-left corner: fills, borders, texts in their fonts, alignment,
// wrapping and rotation, number formats, merged cells, pictures, rich text, hidden
// rows and columns, repeated titles, header and footer. The preview, the PDF, page
// images and the printer all draw through it. Any thread; one painter per thread.
#pragma once

#include <QDateTime>
#include <memory>
#include <string>

#include "workbook/number_display.h"
#include "workbook/page_layout.h"

class QPainter;

namespace workbook {

class Sheet;

// What the header and footer fields show on a page.
struct PageFields {
  int pageNumber = 1;  // &P
  int pageCount = 1;   // &N
  std::string fileName;  // &F
  std::string filePath;  // &Z
  QDateTime printed;     // &D and &T; invalid: now
};

struct RenderOptions {
  NumberLocale locale = NumberLocale::Czech;
};

// Fonts, laid-out texts and decoded pictures kept from page to page of one drawing
// job: the pages of a list repeat their texts and pictures. One thread; lives no longer than the workbook it draws
// nor the QGuiApplication.
class PageDrawCache {
 public:
  // textsInRuns: one-line texts of a pane go to the painter as one glyph run per font
  // and colour, for a PDF (smaller and quicker to write); screens and printers draw
  // each text itself.
  explicit PageDrawCache(bool textsInRuns = false);
  ~PageDrawCache();
  PageDrawCache(const PageDrawCache&) = delete;
  PageDrawCache& operator=(const PageDrawCache&) = delete;

 private:
  friend void drawPage(QPainter&, const Sheet&, const SheetPages&, int, const PageFields&, const RenderOptions&,
                       PageDrawCache*);
  struct Kept;
  std::unique_ptr<Kept> kept_;
};

// Draws page `index` (0-based) of the sheet's pages; `cache` keeps what the next pages can use.
void drawPage(QPainter& painter, const Sheet& sheet, const SheetPages& pages, int index, const PageFields& fields,
              const RenderOptions& options = {}, PageDrawCache* cache = nullptr);

}  // namespace workbook

// Document pages: sheet selection, page numbers through the document or per sheet.
#include "workbook/document_pages.h"

#include <QPageLayout>
#include <QPageSize>
#include <QSizeF>
#include <algorithm>

#include "foundation/tolva_exception.h"
#include "workbook/workbook.h"

namespace workbook {

DocumentPages::DocumentPages(const Workbook& book, SheetSelection selection)
    : book_(book), numbering_(selection.numbering) {
  const int count = book.sheetCount();
  if (selection.choice == SheetChoice::Active) {
    // Taken whatever its visibility, unlike the sheets of the other choices.
    if (count > 0) sheets_.push_back(book.activeSheetIndex());
  } else {
    int first = 1, last = count;
    if (selection.choice == SheetChoice::Range) {
      first = std::max(1, selection.firstSheet);
      // A negative end means the last sheet; an end of 0 or one before the start leaves no sheets,
      // and so no pages.
      last = selection.lastSheet < 0 ? count : std::min(count, selection.lastSheet);
    }
    for (int i = first; i <= last; ++i)
      if (book.sheet(i).visibility() == SheetVisibility::Visible) sheets_.push_back(i);
  }
  layouts_.reserve(sheets_.size());
  for (std::size_t k = 0; k < sheets_.size(); ++k) {
    // One layout is added per sheet in the same order, even for a sheet without pages, because
    // pagesOf finds a layout by the sheet's position in sheets_.
    layouts_.push_back(paginate(book.sheet(sheets_[k])));
    for (int p = 0; p < layouts_.back().pageCount(); ++p) pages_.push_back({sheets_[k], p});
  }
  // A sheet's own first page number starts its count anew, as it does in office programs.
  numbers_.reserve(pages_.size());
  int next = 1;
  for (const Page& pg : pages_) {
    const int own = book.sheet(pg.sheet).pageSetup().firstPageNumber;
    // The count restarts only on a sheet's first page. With two sheets of two pages, the first
    // starting at 5 and the second with no number of its own, the pages read 5, 6, 7, 8 through
    // the document and 5, 6, 1, 2 per sheet.
    if (pg.pageInSheet == 0 && (own > 0 || numbering_ == PageNumbering::PerSheet)) next = own > 0 ? own : 1;
    numbers_.push_back(next++);
  }
}

const SheetPages& DocumentPages::pagesOf(int sheet) const {
  auto it = std::find(sheets_.begin(), sheets_.end(), sheet);
  if (it == sheets_.end())
    throw ETolvaException(TError::Err_Invalid_range, {"Sheet " + std::to_string(sheet) + " is not in the document"});
  return layouts_[static_cast<std::size_t>(it - sheets_.begin())];
}

// Gives -1 for a sheet that was not selected as well, where pagesOf throws.
int DocumentPages::firstPageOf(int sheet) const {
  for (std::size_t i = 0; i < pages_.size(); ++i)
    if (pages_[i].sheet == sheet) return static_cast<int>(i);
  return -1;
}

PaperSize DocumentPages::paperOf(int index) const { return pagesOf(page(index).sheet).paper; }

QPageLayout DocumentPages::pageLayoutOf(int index) const {
  // An index outside the document takes a fixed paper instead of throwing, so a layout can be had
  // even when there are no pages.
  const PaperSize paper = index >= 0 && index < pageCount() ? paperOf(index) : paperOfCode(9);
  const bool landscape = paper.width > paper.height;
  // The size goes in upright and the orientation turns it: paper 842 by 595 is passed as 595 by
  // 842 with Landscape. Passing the wide size with Landscape would turn it twice.
  const QSizeF portrait = landscape ? QSizeF(paper.height, paper.width) : QSizeF(paper.width, paper.height);
  return QPageLayout(QPageSize(portrait, QPageSize::Point, QString(), QPageSize::FuzzyMatch),
                     landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

void DocumentPages::draw(QPainter& painter, int index, const PageFields& base, const RenderOptions& options,
                         PageDrawCache* cache) const {
  // Checked before page(), which indexes without a check of its own.
  if (index < 0 || index >= pageCount())
    throw ETolvaException(TError::Err_Invalid_range, {"Page " + std::to_string(index + 1) + " does not exist"});
  const Page& pg = page(index);
  const Sheet& sheet = book_.sheet(pg.sheet);
  const SheetPages& layout = pagesOf(pg.sheet);
  PageFields fields = base;
  fields.pageNumber = numbers_[static_cast<std::size_t>(index)];
  // The total is the sheet's page count or the document's; a restarted page number does not change
  // it.
  fields.pageCount = numbering_ == PageNumbering::PerSheet ? layout.pageCount() : pageCount();
  drawPage(painter, sheet, layout, pg.pageInSheet, fields, options, cache);
}

}  // namespace workbook

// The pages of a workbook document: the chosen sheets paginated once, numbered
// through, so that the PDF, page images and the printer agree on every page.
// Build and read on one thread; the workbook must not change meanwhile.
#pragma once

#include <cstdint>
#include <vector>

#include "workbook/page_layout.h"
#include "workbook/page_renderer.h"

class QPageLayout;
class QPainter;

namespace workbook {

class Workbook;

enum class SheetChoice : std::uint8_t {
  AllVisible,  // every visible sheet in order
  Active,      // the active sheet alone
  Range,       // sheets firstSheet..lastSheet (visible ones)
};

// How "&P" and "&N" count when several sheets make one document.
enum class PageNumbering : std::uint8_t {
  Document,  // through the whole document; a sheet's own first page number restarts the count
  PerSheet,  // each sheet from its first page number (1), &N its own pages
};

struct SheetSelection {
  SheetChoice choice = SheetChoice::AllVisible;
  int firstSheet = 1;
  int lastSheet = -1;  // -1: the last sheet
  PageNumbering numbering = PageNumbering::Document;
};

class DocumentPages {
 public:
  DocumentPages(const Workbook& book, SheetSelection selection);

  struct Page {
    int sheet;        // sheet index in the workbook, from 1
    int pageInSheet;  // from 0
  };
  int pageCount() const { return static_cast<int>(pages_.size()); }
  const Page& page(int index) const { return pages_[static_cast<std::size_t>(index)]; }
  // The sheets taken, in order, with their pages.
  const std::vector<int>& sheets() const { return sheets_; }
  const SheetPages& pagesOf(int sheet) const;
  // Index of the sheet's first page in the document; -1 when it has none.
  int firstPageOf(int sheet) const;
  // Paper of a page in points.
  PaperSize paperOf(int index) const;
  // The page layout a PDF writer or printer takes for a page: its paper turned as the
  // page is, no margins (the sheet's margins place the cells).
  QPageLayout pageLayoutOf(int index) const;

  // Draws page index (0-based) with its header and footer fields; the painter's unit is the point.
  // A cache kept over the pages of one job spares laying out their repeated texts again.
  void draw(QPainter& painter, int index, const PageFields& base, const RenderOptions& options,
            PageDrawCache* cache = nullptr) const;

 private:
  const Workbook& book_;
  std::vector<int> sheets_;
  std::vector<SheetPages> layouts_;  // by position in sheets_
  std::vector<Page> pages_;
  std::vector<int> numbers_;  // &P of each page
  PageNumbering numbering_;
};

}  // namespace workbook

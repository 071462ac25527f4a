// Page layout of a sheet: margins, paper, orientation, fit to pages, centring,
// print area, page order; header and footer texts with their pictures.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "workbook/cell_ref.h"
#include "workbook/picture.h"

namespace workbook {

enum class Orientation : std::uint8_t { Default, Portrait, Landscape };
enum class PageOrder : std::uint8_t { DownThenOver, OverThenDown };

// Page margins in inches.
struct Margins {
  double left = 0.7, top = 0.75, right = 0.7, bottom = 0.75, header = 0.3, footer = 0.3;
  bool operator==(const Margins&) const = default;
};

struct PageSetup {
  Margins margins;
  int paperSize = 0;  // paper code of workbook files: 9 A4, 1 Letter; 0 the printer's default
  Orientation orientation = Orientation::Default;
  int scale = 100;  // per cent, used when fitToPages is off
  bool fitToPages = false;
  int fitWidth = 1;   // pages across; 0 as many as needed
  int fitHeight = 1;  // pages down; 0 as many as needed
  bool centerHorizontally = false;
  bool centerVertically = false;
  std::optional<CellRange> printArea;
  // Rows and columns printed again on every page (first, last), as "Print_Titles" names them.
  std::optional<std::pair<int, int>> titleRows;
  std::optional<std::pair<int, int>> titleColumns;
  // Manual page breaks: a page ends after each of these rows (columns), ascending.
  std::vector<int> rowBreaks;
  std::vector<int> columnBreaks;
  PageOrder pageOrder = PageOrder::DownThenOver;
  int horizontalDpi = 0;  // 0 the printer's default
  int verticalDpi = 0;
  int firstPageNumber = 0;  // 0 automatic
  bool blackAndWhite = false;
  bool draft = false;
  bool printGridLines = false;
  bool printHeadings = false;
  bool operator==(const PageSetup&) const = default;
};

// The sections of header and footer that can show a picture.
enum class HeaderSection : std::uint8_t {
  LeftHeader, CenterHeader, RightHeader, LeftFooter, CenterFooter, RightFooter
};

// Header and footer texts with the codes of workbook files: &L &C &R sections, &P page,
// &N pages, &D date, &T time, &A sheet, &F file, &G picture, &B bold, &I italic, &U
// underline, &"font,style" font, &nn size, && an ampersand.
struct HeaderFooter {
  std::string oddHeader, oddFooter;
  std::string evenHeader, evenFooter;    // used with differentOddEven
  std::string firstHeader, firstFooter;  // used with differentFirst
  bool differentOddEven = false;
  bool differentFirst = false;
  bool scaleWithDoc = true;
  bool alignWithMargins = true;
  std::array<HeaderImage, 6> images;  // by HeaderSection

  HeaderImage& image(HeaderSection s) { return images[static_cast<int>(s)]; }
  const HeaderImage& image(HeaderSection s) const { return images[static_cast<int>(s)]; }
  bool hasImages() const;
};

}  // namespace workbook

// The codes of page header and footer texts: a text is split into its left, centre
// and right sections, each a list of runs of text or fields (page number, pages,
// picture ...) with the formatting the codes give them. Used to draw pages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/style.h"

namespace workbook {

enum class HeaderField : std::uint8_t {
  None,        // the run is plain text
  PageNumber,  // &P
  PageCount,   // &N
  Date,        // &D
  Time,        // &T
  SheetName,   // &A
  FileName,    // &F
  FilePath,    // &Z
  Picture,     // &G, the section's picture
};

struct HeaderRun {
  std::string text;  // UTF-8; "\n" breaks the line; empty for a field
  HeaderField field = HeaderField::None;
  std::string fontName;  // empty: the default font
  double fontSize = 0;   // points; 0: the default size
  bool bold = false;
  bool italic = false;
  Underline underline = Underline::None;
  bool strike = false;
  Script script = Script::Normal;
  Color color;
  bool operator==(const HeaderRun&) const = default;
};

struct HeaderSections {
  std::vector<HeaderRun> left, center, right;
};

// Splits a header or footer text into its sections. Text before any section code
// belongs to the centre, as spreadsheet programs show it. Unknown codes are dropped.
HeaderSections parseHeaderFooter(std::string_view text);

}  // namespace workbook

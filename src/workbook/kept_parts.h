// Parts of a workbook file the model does not hold, kept from the file they were read
// from so that a write gives them back: conditional formats, data validations, frozen
// panes and tables of each sheet; the differential formats they use and the macro
// project of the workbook. Their cell ranges move with the rows of a template fill.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "workbook/cell_ref.h"

namespace workbook {

// One element that covers cell ranges (<conditionalFormatting sqref="...">,
// <dataValidation sqref="...">): its XML without the ranges, which are written anew.
struct KeptRangedElement {
  std::string name;   // "conditionalFormatting", "dataValidation"
  std::string rest;   // the element as written, from just after its name, sqref taken out
  std::vector<CellRange> ranges;
};

// A table part (<table ref="A1:C9">) and the range it covers.
struct KeptTable {
  std::string xml;
  CellRange ref;
};

struct KeptSheetParts {
  std::string codeName;  // the sheet's name in the macro project
  std::string pane;      // <pane .../> of the sheet view: frozen or split panes
  std::vector<KeptRangedElement> conditionalFormats;
  std::vector<KeptRangedElement> validations;
  std::vector<KeptTable> tables;

  bool empty() const {
    return codeName.empty() && pane.empty() && conditionalFormats.empty() && validations.empty() && tables.empty();
  }
  // Moves every range through map; a range map drops goes, and an element or table
  // left without one goes with it.
  void moveRanges(const std::function<std::optional<CellRange>(const CellRange&)>& map);
};

struct KeptBookParts {
  std::string codeName;    // the workbook's name in the macro project
  std::string vbaProject;  // the bytes of the macro project; empty when there is none
  std::string dxfs;        // <dxfs> of the styles: the formats conditional formats and tables use
  std::string tableStyles; // <tableStyles> of the styles
  // Links to other workbooks, in the order formulas number them ([1], [2] ...): each
  // part's XML and its relationships (the linked file).
  struct ExternalLink {
    std::string xml, rels;
  };
  std::vector<ExternalLink> externalLinks;
};

namespace detail {
// A table part with its range (and that of its filter) set to ref.
std::string tableXmlWithRange(const std::string& xml, const CellRange& ref, int id);
// "A1:B2 D4" <-> ranges.
std::vector<CellRange> parseSqref(std::string_view sqref);
std::string sqrefText(const std::vector<CellRange>& ranges);
}  // namespace detail

}  // namespace workbook

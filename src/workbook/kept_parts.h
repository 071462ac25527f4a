// Parts of a workbook file the model does not hold, kept from the file they were read
// from so that a write gives them back: conditional formats, data validations, frozen
// panes, tables, comments, drawing shapes and charts, and pivot tables of each sheet;
// the differential formats they use, pivot caches, connections and the macro project
// of the workbook. Their cells and ranges move with the rows of a template fill.
#pragma once

#include <functional>
#include <map>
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
  std::string target;  // a hyperlink's outside address; empty for a place in the workbook
};

// A relationship from something kept to a kept package part (KeptBookParts::parts),
// or to an outside target as written (part < 0), which is never opened.
struct KeptPartLink {
  std::string id;    // as the referring XML names it
  std::string type;  // relationship type
  int part = -1;
  std::string target;
  bool external = true;  // false: a place in the workbook ("#Sheet2!A1") a click link jumps to
};

// A table part (<table ref="A1:C9">) and the range it covers; links: the parts of its
// query, if it has one.
struct KeptTable {
  std::string xml;
  CellRange ref;
  std::vector<KeptPartLink> links;
};

// A cell's comment: its author and its <text> element as written.
struct KeptComment {
  int row = 1, column = 1;
  std::string author;
  std::string text;
};

// A drawing anchor other than a plain picture (a chart, a shape, a group), as written,
// with the namespaces it uses declared on itself; links: the parts its relationship
// ids name. fromRow/toRow: its cell rows, 0 where the anchor has none.
struct KeptAnchor {
  std::string xml;
  std::vector<KeptPartLink> links;
  int fromRow = 0, toRow = 0;
};

struct KeptSheetParts {
  std::string codeName;  // the sheet's name in the macro project
  std::string pane;      // <pane .../> of the sheet view: frozen or split panes
  std::vector<KeptRangedElement> conditionalFormats;
  std::vector<KeptRangedElement> validations;
  std::vector<KeptTable> tables;
  std::vector<KeptComment> comments;
  std::vector<KeptAnchor> anchors;
  int largestShapeId = 0;  // of the anchors: pictures written beside them number after it
  std::vector<KeptPartLink> pivotTables;
  std::string protection;                       // <sheetProtection/> with its password hash as written
  std::vector<KeptRangedElement> autoFilter;    // none or one, over its ref
  std::vector<KeptRangedElement> hyperlinks;    // each over its ref
  std::string extensions;  // <extLst> of the sheet (drop-downs from other sheets, data bar details)

  bool empty() const {
    return codeName.empty() && pane.empty() && conditionalFormats.empty() && validations.empty() && tables.empty() &&
           comments.empty() && anchors.empty() && pivotTables.empty() && protection.empty() && autoFilter.empty() &&
           hyperlinks.empty() && extensions.empty();
  }
  // Moves every range through map; a range map drops goes, and an element or table
  // left without one goes with it. A comment goes to the first cell its cell became,
  // or goes too; an anchor keeps its height in rows and moves to the first row its
  // first row (or the next row kept) became.
  void moveRanges(const std::function<std::optional<CellRange>(const CellRange&)>& map);
};

struct KeptBookParts {
  std::string codeName;    // the workbook's name in the macro project
  std::string vbaProject;  // the bytes of the macro project; empty when there is none
  std::string dxfs;        // <dxfs> of the styles: the formats conditional formats and tables use
  std::string tableStyles; // <tableStyles> of the styles
  std::string protection;  // <workbookProtection/> with its password hash as written
  // Links to other workbooks, in the order formulas number them ([1], [2] ...): each
  // part's XML and its relationships (the linked file).
  struct ExternalLink {
    std::string xml, rels;
  };
  std::vector<ExternalLink> externalLinks;

  // A part kept as its bytes (a chart, a pivot table or cache, a query, a picture a
  // shape uses), with its relationships: internal ones to other kept parts, external
  // ones as written. The part itself is written unchanged, so its ids stay.
  struct PackagePart {
    std::string path;  // where it was: the writer keeps the name where it is free
    std::string contentType;
    std::string bytes;
    std::vector<KeptPartLink> links;
  };
  std::vector<PackagePart> parts;
  // The workbook's pivot caches (<pivotCache cacheId="..."/>) and its connections part.
  struct PivotCache {
    std::string cacheId;
    int part = -1;
  };
  std::vector<PivotCache> pivotCaches;
  int connections = -1;
  // Chart sheets, written back as they came, each after the worksheet it followed in
  // the file (after: the model's sheet index, 0 before the first).
  struct ChartSheet {
    std::string name;
    std::string state;  // "", "hidden" or "veryHidden"
    int after = 0;
    int part = -1;
  };
  std::vector<ChartSheet> chartSheets;
  // What the file held that neither the model nor these parts keep, so that a write
  // leaves it out: part names, a drawing's shape as "part (name)".
  std::vector<std::string> leftOut;
};

// Gives what links name (and all it names in turn) copies in another workbook's parts,
// or in the same one's, and points links at them; copied: source part -> copy, so that
// a part named twice is copied once.
void copyKeptPartLinks(std::vector<KeptPartLink>& links, const KeptBookParts& from, KeptBookParts& into,
                       std::map<int, int>& copied);

// Kept XML copied from one workbook into another: every differential format it names
// (dxfId, headerRowDxfId ...) is added to into's formats, where an equal one is reused,
// and named by its new id there. A name of a format from does not have is taken out.
// xml: an element, or its text after the element's name when name is given.
std::string xmlWithFormatsCopied(const std::string& xml, const KeptBookParts& from, KeptBookParts& into,
                                 std::string_view name = {});

// The style of its own a table part copied from one workbook names (<tableStyle> of
// from's styles), added to into's with its formats, unless into has one of that name.
void copyTableStyleOf(const std::string& tableXml, const KeptBookParts& from, KeptBookParts& into);

namespace detail {
// The name formulas call a table part by (its displayName).
std::string tableName(const std::string& xml);
// A table part named name, with its formulas passed through renameFormula.
std::string tableXmlRenamed(const std::string& xml, const std::string& name,
                            const std::function<std::string(const std::string&)>& renameFormula);
// A table part with its range (and that of its filter) set to ref.
std::string tableXmlWithRange(const std::string& xml, const CellRange& ref, int id);
// "A1:B2 D4" <-> ranges.
std::vector<CellRange> parseSqref(std::string_view sqref);
std::string sqrefText(const std::vector<CellRange>& ranges);
// A query's table part made a plain table, for when its query cannot travel.
std::string tableXmlWithoutQuery(const std::string& xml);
// An anchor's XML with its cell rows set (1-based).
std::string anchorXmlWithRows(const std::string& xml, int fromRow, int toRow);
}  // namespace detail

}  // namespace workbook

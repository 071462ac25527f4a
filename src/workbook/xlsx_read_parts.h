// The readers of the parts of an XLSX package, used by xlsx_reader. Each takes the
// part's text and fills the model; what the model does not hold is skipped.
#pragma once

#include <pugixml.hpp>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/workbook.h"
#include "workbook/xlsx_reader.h"

namespace workbook::detail {

struct WorkbookData;

// Local name of an element or attribute ("x:row" -> "row").
std::string_view localName(const char* name);
// The first child with that local name.
pugi::xml_node child(pugi::xml_node node, std::string_view local);
// An attribute by local name ("r:id" matches "id" only when asked with a prefix-less
// name and the attribute has a prefix: use relId for relationship ids).
pugi::xml_attribute attribute(pugi::xml_node node, std::string_view local);
// The relationship id attribute (any prefix) of an element.
std::string relId(pugi::xml_node node);
// A number attribute read in the file's form ("22.71") whatever the C locale says;
// fallback when it is missing or does not read.
double attributeNumber(pugi::xml_attribute a, double fallback);
// Parses a part; broken XML throws Err_Unable_Read_File naming the part. Text parts
// (strings) add pugi::parse_ws_pcdata, as a text of blanks only is a text too.
void parseXml(pugi::xml_document& doc, std::string& text, const std::string& partName,
              unsigned options = pugi::parse_default);

// Relationships of a part, by id: the target resolved to a package path, and the type.
struct Relationship {
  std::string target;
  std::string type;
};
using Relationships = std::map<std::string, Relationship>;
Relationships readRelationships(const std::string& xml, const std::string& sourcePart);
// The folder of a part ("xl/worksheets/sheet1.xml" -> "xl/worksheets/").
std::string partFolder(const std::string& part);
// A relationship's target as a package path: "../media/x.png" against a folder; "/xl/x" is absolute.
std::string resolveTarget(const std::string& folder, std::string_view target);

// The table of shared strings: pool ids or rich text ids.
struct SharedStringEntry {
  bool rich;
  std::uint32_t id;
};

// Theme colours of the package (the 12 of its colour scheme), for colours given by theme.
std::vector<std::uint32_t> readThemeColors(std::string& xml);

// The colours that colour references resolve against: the theme's, and the package's
// own indexed palette (<colors><indexedColors>) where styles.xml brings one.
struct ColorTables {
  std::vector<std::uint32_t> theme;
  std::vector<std::uint32_t> indexed;  // empty: the default palette
};

// Reads styles.xml into the workbook's style table; returns the StyleId of each cell format.
// What a cell format makes of a number: a number, a calendar date, or a time of day or
// duration (which the 1904 date system leaves as it is).
enum class NumberShape : std::uint8_t { Number, Date, Time };
struct StyleMap {
  std::vector<StyleId> byXf;
  std::vector<NumberShape> shapes;
  StyleId style(std::int64_t xf) const {
    return xf >= 0 && static_cast<std::size_t>(xf) < byXf.size() ? byXf[static_cast<std::size_t>(xf)] : 0;
  }
  NumberShape shape(std::int64_t xf) const {
    return xf >= 0 && static_cast<std::size_t>(xf) < shapes.size() ? shapes[static_cast<std::size_t>(xf)]
                                                                  : NumberShape::Number;
  }
};
// Takes the indexed palette of styles.xml into colors first.
StyleMap readStyles(Workbook& book, std::string& xml, ColorTables& colors);

std::vector<SharedStringEntry> readSharedStrings(WorkbookData& data, std::string& xml,
                                                 const ColorTables& colors);
// Rich text runs of an <si> or <is> element.
RichText readRichText(pugi::xml_node node, const ColorTables& colors);
Color readColor(pugi::xml_node node, const ColorTables& colors);

// What a worksheet part refers to, to be read after it.
struct SheetReferences {
  std::string drawingId;
  std::string headerDrawingId;
  std::vector<std::string> tableIds;
  // Hyperlinks to outside addresses: the place in KeptSheetParts::hyperlinks, and the id.
  std::vector<std::pair<std::size_t, std::string>> hyperlinkIds;
};

// An element kept for writing back, as XML text: attributes and child elements of other
// namespaces are left out, as readers of the part may not know them, but for what
// stands inside an <ext>, made for them, with its namespaces declared on the element;
// empty for an element of a prefixed namespace.
std::string keptElementXml(pugi::xml_node node);
// Declares on copy the namespaces its names use, as original's ancestors declare them.
void declareNamespaces(pugi::xml_node copy, pugi::xml_node original);

struct SheetReadContext {
  const StyleMap& styles;
  const std::vector<SharedStringEntry>& strings;
  bool date1904 = false;
  std::uint64_t& cellBudget;  // cells still allowed
  // Called every kCellsPerPause cells of a sheet: where a read may be stopped.
  const std::function<void()>* pause = nullptr;
};
inline constexpr std::uint64_t kCellsPerPause = 4096;

SheetReferences readWorksheet(Sheet& sheet, std::string& xml, const std::string& partName,
                              const SheetReadContext& context);

// Pictures of a drawing part; image parts are read through loadImage(path).
void readDrawing(Sheet& sheet, std::string& xml, const std::string& partName, const Relationships& rels,
                 const std::function<ImageBytes(const std::string&)>& loadImage);
// Header and footer pictures of a VML drawing part.
void readHeaderDrawing(Sheet& sheet, std::string& xml, const std::string& partName, const Relationships& rels,
                       const std::function<ImageBytes(const std::string&)>& loadImage);

}  // namespace workbook::detail

// The parts of an XLSX package as the writer and reader build and read them. Internal
// to xlsx_writer and xlsx_reader.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/workbook.h"
#include "workbook/xml_text.h"
#include "workbook/zip_package.h"

namespace workbook::detail {

// Namespaces and relationship types of the package.
inline constexpr std::string_view kNsMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr std::string_view kNsRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::string_view kNsPkgRel = "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr std::string_view kRelWorksheet = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
inline constexpr std::string_view kRelChartsheet = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/chartsheet";
inline constexpr std::string_view kRelStyles = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
inline constexpr std::string_view kRelSharedStrings = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings";
inline constexpr std::string_view kRelHyperlink = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink";
inline constexpr std::string_view kRelDrawing = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing";
inline constexpr std::string_view kRelVml = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/vmlDrawing";
inline constexpr std::string_view kRelImage = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
inline constexpr std::string_view kRelComments = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments";
inline constexpr std::string_view kRelPivotCache = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/pivotCacheDefinition";
inline constexpr std::string_view kRelConnections = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/connections";
inline constexpr std::string_view kRelTable = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/table";
inline constexpr std::string_view kRelVbaProject = "http://schemas.microsoft.com/office/2006/relationships/vbaProject";
inline constexpr std::string_view kRelExternalLink = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/externalLink";
inline constexpr std::string_view kRelOfficeDocument = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";

// The shared string table built while the sheets are written.
class SharedStringsBuilder {
 public:
  explicit SharedStringsBuilder(const WorkbookData& data);
  std::uint32_t text(std::uint32_t poolId);
  std::uint32_t rich(std::uint32_t richId);
  std::uint32_t uses() const { return uses_; }
  // Deflated while written, as the sheets are.
  DeflatedPart part(int compressionLevel) const;

 private:
  const WorkbookData& data_;
  std::vector<std::uint32_t> byPool_;
  std::vector<std::int64_t> entries_;  // >= 0 pool id, < 0: -(rich id) - 1
  std::uint32_t uses_ = 0;
};

// Writes the runs of rich text (<r><rPr/><t/></r>...).
void writeRichRuns(XmlText& x, const RichText& text);
void writeFontProperties(XmlText& x, const Font& font, bool runProperties);

std::string stylesPart(const WorkbookData& data);

// A worksheet part and what it refers to.
struct SheetParts {
  DeflatedPart xml;  // deflated while it was written
  std::string rels;  // empty when the sheet refers to nothing
  std::string drawing, drawingRels;
  std::string vml, vmlRels;
  std::vector<std::string> tables;  // xl/tables/table<firstTable + i>.xml
  std::vector<std::string> tableRels;  // of each table; empty when it refers to nothing
  std::string comments, commentsVml;
};

// What the sheets' parts need beyond the sheet: the names of the kept parts, and the
// next free block of shape ids of the drawings that show comments.
struct SheetPartsContext {
  const std::vector<std::string>& keptNames;
  int& shapeBlock;
};

// Media files shared by all sheets, each distinct image once.
class MediaSet {
 public:
  // Package name of the image ("xl/media/image1.png").
  std::string add(const ImageBytes& bytes, ImageKind kind);
  struct Item {
    std::string name;
    ImageBytes bytes;
    ImageKind kind;
  };
  const std::vector<Item>& items() const { return items_; }

 private:
  std::vector<Item> items_;
};

// firstTable: the number of the sheet's first table part in the package.
SheetParts sheetParts(const Workbook& book, int index, SharedStringsBuilder& strings, MediaSet& media,
                      int compressionLevel, int firstTable, const SheetPartsContext& context);

// Quotes a sheet name for references: 'My sheet' with ' doubled.
std::string quoteSheetName(std::string_view name);

}  // namespace workbook::detail

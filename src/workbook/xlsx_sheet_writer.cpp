// The worksheet part of a written package, with its drawing (pictures) and the VML
// drawing of the header and footer pictures.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "workbook/sheet_access.h"
#include "workbook/units.h"
#include "workbook/workbook_data.h"
#include "workbook/xlsx_kept_writer.h"
#include "workbook/xlsx_parts.h"
#include "workbook/zip_package.h"
#include "foundation/text_conversion.h"

namespace workbook::detail {

namespace {

// Column letters of the columns written, computed once per sheet, padded so that
// they are copied in one move.
class ColumnNames {
 public:
  // A size of 0 marks a name not worked out yet. The zero bytes after the letters are padding that
  // a fixed-size copy may carry along.
  struct Name {
    char text[8] = {};
    std::size_t size = 0;
  };
  // Names are filled in on first use and kept for the later rows. The returned reference lasts
  // until a call with a higher column, because that call may resize the vector and move every
  // name. Use it before asking for the next one.
  const Name& operator()(int column) {
    // Indexed by the column number itself: asking first for column 5 makes six slots, and slots 0
    // to 4 stay blank until their own column is asked for.
    if (static_cast<std::size_t>(column) >= names_.size()) names_.resize(column + 1);
    Name& n = names_[column];
    if (!n.size) {
      const std::string s = columnName(column);
      n.size = std::min(s.size(), sizeof n.text);
      std::memcpy(n.text, s.data(), n.size);
    }
    return n;
  }

 private:
  std::vector<Name> names_;
};

// The row number as text, padded like the column names.
struct RowName {
  char text[16] = {};
  std::size_t size = 0;
};

// Copies a literal without its closing null and returns the position after it, so calls can be
// chained through p. There is no bounds check: the caller must have room for N - 1 bytes.
template <std::size_t N>
char* put(char* p, const char (&literal)[N]) {
  std::memcpy(p, literal, N - 1);
  return p + N - 1;
}

// The common cells (numbers, shared texts, booleans, empty) are built in a small
// buffer and appended at once; the rest go through the escaping writer.
bool writePlainCell(XmlText& x, const CellSlot& c, const ColumnNames::Name& col, const RowName& row,
                    SharedStringsBuilder& strings) {
  // The refusal comes before anything is written, so on false the caller can start the cell from
  // its first character.
  if (c.kind != CellKind::Empty && c.kind != CellKind::Number && c.kind != CellKind::Date &&
      c.kind != CellKind::Text && c.kind != CellKind::Boolean)
    return false;
  // The name copies, put and writeNumber get no end pointer, so this size must cover the longest
  // cell built here. Anyone adding an attribute or a longer literal has to count the bytes again.
  char buffer[128];
  char* const end = buffer + sizeof buffer;
  char* p = put(buffer, "<c r=\"");
  // All 8 bytes are copied, since a constant size compiles to a single move, but p advances by the
  // real length. For "AB" and row 12, p moves by 2 and the row text then overwrites the padding,
  // giving AB12.
  std::memcpy(p, col.text, sizeof col.text);
  p += col.size;
  std::memcpy(p, row.text, sizeof row.text);
  p += row.size;
  *p++ = '"';
  // Style 0 is what a cell has when the attribute is absent, so it is left out.
  if (c.style) {
    p = put(p, " s=\"");
    p = std::to_chars(p, end, c.style).ptr;
    *p++ = '"';
  }
  switch (c.kind) {
    case CellKind::Empty:
      p = put(p, "/>");
      break;
    case CellKind::Number:
    case CellKind::Date:
      p = put(p, "><v>");
      p = writeNumber(p, c.number);
      p = put(p, "</v></c>");
      break;
    case CellKind::Text:
      // With t="s" the value is an index into the shared strings table, not the text. The builder
      // supplies that index for the cell's own string reference.
      p = put(p, " t=\"s\"><v>");
      p = std::to_chars(p, end, strings.text(c.ref)).ptr;
      p = put(p, "</v></c>");
      break;
    // The check at the top lets five kinds through and four are handled above, so what arrives
    // here is a Boolean, held in ref as zero or non-zero.
    default:
      p = put(p, " t=\"b\"><v>");
      *p++ = c.ref ? '1' : '0';
      p = put(p, "</v></c>");
      break;
  }
  x.raw(std::string_view(buffer, static_cast<std::size_t>(p - buffer)));
  return true;
}

// Tries the quick path first, then handles rich texts, errors and formulas. Nothing has been
// appended when the quick path declines, so the opening tag is written here from the start.
void writeCell(XmlText& x, const CellSlot& c, const ColumnNames::Name& column, const RowName& rowName,
               const WorkbookData& data, SharedStringsBuilder& strings) {
  if (writePlainCell(x, c, column, rowName, strings)) return;
  const std::string_view col(column.text, column.size);
  const std::string_view row(rowName.text, rowName.size);
  x.raw("<c r=\"").raw(col).raw(row).raw('"');
  if (c.style) x.raw(" s=\"").integer(c.style).raw('"');
  switch (c.kind) {
    case CellKind::Empty:
    case CellKind::Number:
    case CellKind::Date:
    case CellKind::Text:
    case CellKind::Boolean:
      return;  // written above
    case CellKind::RichText:
      x.raw(" t=\"s\"><v>").integer(strings.rich(c.ref)).raw("</v></c>");
      return;
    case CellKind::Error:
      // The error code is stored as a string and written as escaped text, unlike shared texts,
      // which are written as an index.
      x.raw(" t=\"e\"><v>").text(data.strings.at(c.ref)).raw("</v></c>");
      return;
    case CellKind::Formula: {
      const FormulaEntry& f = data.formulas[c.ref];
      const CellValue& v = f.cached;
      // The type attribute describes the cached result, not the formula. "str" means the text
      // stands in the cell itself, so a formula's text result does not enter the shared strings.
      // Numbers and dates need no attribute, because numeric is the default type.
      switch (v.kind()) {
        case CellKind::Text:
        case CellKind::RichText:
          x.raw(" t=\"str\"");
          break;
        case CellKind::Boolean:
          x.raw(" t=\"b\"");
          break;
        case CellKind::Error:
          x.raw(" t=\"e\"");
          break;
        default:
          break;
      }
      x.raw("><f");
      // An array formula names the whole range it fills; an ordinary one has an empty arrayRange
      // and gets a bare f element.
      if (!f.arrayRange.empty()) x.raw(" t=\"array\"").attr("ref", f.arrayRange);
      x.raw('>').text(formulaText(data, f)).raw("</f>");
      // An empty cached result writes no v element at all. Texts and errors share the default
      // branch, where the text is escaped.
      switch (v.kind()) {
        case CellKind::Empty:
          break;
        case CellKind::Number:
        case CellKind::Date:
          x.raw("<v>").number(v.number()).raw("</v>");
          break;
        case CellKind::Boolean:
          x.raw("<v>").raw(v.boolean() ? '1' : '0').raw("</v>");
          break;
        default:
          x.raw("<v>").text(v.text()).raw("</v>");
          break;
      }
      x.raw("</c>");
      return;
    }
  }
}

// Elements kept from the file, their ranges written anew.
void writeKeptRanged(XmlText& x, const std::vector<KeptRangedElement>& elements, std::string_view rangeAttribute = "sqref") {
  // Nothing is written after rest, so rest has to hold the remaining attributes and also close the
  // element. The attribute name is a parameter because the auto filter uses "ref" where the others
  // use "sqref".
  for (const auto& e : elements)
    x.raw('<').raw(e.name).attr(rangeAttribute, sqrefText(e.ranges)).raw(e.rest);
}

// Neighbouring columns that look the same are joined into one col element. If columns 2 to 4 share
// width, style and hidden state and column 5 differs, the result is min="2" max="4" and the loop
// goes on at 5.
void writeColumns(XmlText& x, const Sheet& s) {
  const int last = s.lastFormattedColumn();
  // Leaving before the opening tag matters, as a cols element without any col is not valid in the
  // format.
  if (!last) return;
  x.raw("<cols>");
  for (int c = 1; c <= last;) {
    const bool custom = s.hasCustomColumnWidth(c);
    const StyleId style = s.columnStyle(c);
    if (!custom && style == kDefaultStyle) {
      ++c;
      continue;
    }
    const bool hidden = s.isColumnHidden(c);
    // A hidden column keeps the width it shows with once shown again.
    const double width = s.shownColumnWidth(c);
    int end = c;
    // All four properties must match, since one element speaks for the whole run. The widths can
    // be compared exactly because both come from the same function, and end < last keeps the run
    // within the formatted columns.
    while (end < last && s.hasCustomColumnWidth(end + 1) == custom && s.columnStyle(end + 1) == style &&
           s.isColumnHidden(end + 1) == hidden && s.shownColumnWidth(end + 1) == width)
      ++end;
    // The width is written for columns that only have a style too; customWidth below tells the two
    // cases apart.
    x.raw("<col").attr("min", c).attr("max", end).attrNumber("width", charactersToFileWidth(width));
    if (style) x.attr("style", style);
    if (hidden) x.raw(" hidden=\"1\"");
    if (custom) x.raw(" customWidth=\"1\"");
    x.raw("/>");
    c = end + 1;
  }
  x.raw("</cols>");
}

void writePageSetup(XmlText& x, const Sheet& s) {
  const PageSetup& p = s.pageSetup();
  // With every setting at its default no element is written. A setting added below must be added
  // to this test as well, or it is lost whenever it is the only one set.
  const bool any = p.paperSize > 0 || p.scale != 100 || p.firstPageNumber > 0 || p.fitToPages ||
                   p.pageOrder == PageOrder::OverThenDown || p.orientation != Orientation::Default ||
                   p.blackAndWhite || p.draft || p.horizontalDpi > 0 || p.verticalDpi > 0;
  if (!any) return;
  x.raw("<pageSetup");
  if (p.paperSize > 0) x.attr("paperSize", p.paperSize);
  // The format allows 10 to 400 percent, so a scale of 5 is written as 10 and 500 as 400.
  if (p.scale != 100) x.attr("scale", std::clamp(p.scale, 10, 400));
  if (p.firstPageNumber > 0) x.attr("firstPageNumber", p.firstPageNumber);
  if (p.fitToPages) x.attr("fitToWidth", p.fitWidth).attr("fitToHeight", p.fitHeight);
  if (p.pageOrder == PageOrder::OverThenDown) x.raw(" pageOrder=\"overThenDown\"");
  if (p.orientation != Orientation::Default)
    x.attr("orientation", p.orientation == Orientation::Landscape ? "landscape" : "portrait");
  if (p.blackAndWhite) x.raw(" blackAndWhite=\"1\"");
  if (p.draft) x.raw(" draft=\"1\"");
  // Readers ignore firstPageNumber unless this flag goes with it, so both depend on the same
  // condition.
  if (p.firstPageNumber > 0) x.raw(" useFirstPageNumber=\"1\"");
  if (p.horizontalDpi > 0) x.attr("horizontalDpi", p.horizontalDpi);
  if (p.verticalDpi > 0) x.attr("verticalDpi", p.verticalDpi);
  x.raw("/>");
}

// Manual page breaks: each id is the row (column) after which a new page begins.
void writeBreaks(XmlText& x, const char* element, const std::vector<int>& breaks, int max) {
  // Every break here is manual, hence the same number for both counts. The caller passes as max
  // the last zero-based index across the break: a row break runs over the columns, a column break
  // over the rows.
  if (breaks.empty()) return;
  const auto n = static_cast<long long>(breaks.size());
  x.raw('<').raw(element).attr("count", n).attr("manualBreakCount", n).raw('>');
  for (int b : breaks) x.raw("<brk").attr("id", b).attr("max", max).raw(" man=\"1\"/>");
  x.raw("</").raw(element).raw('>');
}

void writeHeaderFooter(XmlText& x, const HeaderFooter& h, bool hasPictures) {
  const bool any = !h.oddHeader.empty() || !h.oddFooter.empty() || !h.evenHeader.empty() ||
                   !h.evenFooter.empty() || !h.firstHeader.empty() || !h.firstFooter.empty() ||
                   h.differentOddEven || h.differentFirst || hasPictures;
  if (!any) return;
  x.raw("<headerFooter");
  // These two flags are off by default in the format and the next two are on, so each is written
  // only when it departs from that.
  if (h.differentOddEven) x.raw(" differentOddEven=\"1\"");
  if (h.differentFirst) x.raw(" differentFirst=\"1\"");
  if (!h.scaleWithDoc) x.raw(" scaleWithDoc=\"0\"");
  if (!h.alignWithMargins) x.raw(" alignWithMargins=\"0\"");
  x.raw('>');
  auto part = [&](std::string_view tag, const std::string& text) {
    if (text.empty()) return;
    // Without xml:space a reader may drop leading or trailing blanks, which are part of the header
    // text.
    x.raw('<').raw(tag).raw(needsSpacePreserve(text) ? " xml:space=\"preserve\">" : ">").text(text);
    x.raw("</").raw(tag).raw('>');
  };
  // The schema fixes this order of the six parts; empty ones are skipped without disturbing it.
  part("oddHeader", h.oddHeader);
  part("oddFooter", h.oddFooter);
  part("evenHeader", h.evenHeader);
  part("evenFooter", h.evenFooter);
  part("firstHeader", h.firstHeader);
  part("firstFooter", h.firstFooter);
  x.raw("</headerFooter>");
}

// Pictures, then the kept anchors (charts, shapes) as they came; pictures number their
// shapes after the kept ones.
std::string drawingXml(const Sheet& s, std::vector<std::string>& imageNames, MediaSet& media) {
  XmlText x;
  x.raw("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");
  x.raw("<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">");
  // Ids must not repeat within a drawing. Starting at the largest kept id, and at 1 at least,
  // gives the first picture id 2 on a sheet with no kept shapes, or 8 when the largest kept id is
  // 7.
  int id = std::max(1, s.keptParts().largestShapeId);
  for (const auto& p : s.pictures()) {
    // One entry is added per picture, even when the media set returns a name already used, so the
    // position in imageNames gives the relationship id. The caller must build the relationships in
    // the same order.
    imageNames.push_back(media.add(p.bytes, p.kind));
    const std::string rid = "rId" + std::to_string(imageNames.size());
    // Widened before the multiplication so that a large picture is not computed in int.
    const long long cx = static_cast<long long>(p.width) * kEmuPerPixel;
    const long long cy = static_cast<long long>(p.height) * kEmuPerPixel;
    // One-cell anchors carry the size itself, so readers need not agree on column widths.
    x.raw("<xdr:oneCellAnchor><xdr:from><xdr:col>").integer(p.column - 1);
    x.raw("</xdr:col><xdr:colOff>").integer(static_cast<long long>(p.offsetX) * kEmuPerPixel);
    // Anchors count rows and columns from zero while the sheet counts from one, so a picture in
    // row 1 is written as 0.
    x.raw("</xdr:colOff><xdr:row>").integer(p.row - 1).raw("</xdr:row><xdr:rowOff>");
    x.integer(static_cast<long long>(p.offsetY) * kEmuPerPixel).raw("</xdr:rowOff></xdr:from>");
    x.raw("<xdr:ext").attr("cx", cx).attr("cy", cy).raw("/>");
    x.raw("<xdr:pic><xdr:nvPicPr><xdr:cNvPr").attr("id", ++id).attr("name", p.name);
    if (!p.description.empty()) x.attr("descr", p.description);
    x.raw("/><xdr:cNvPicPr><a:picLocks noChangeAspect=\"1\"/></xdr:cNvPicPr></xdr:nvPicPr>");
    x.raw("<xdr:blipFill><a:blip xmlns:r=\"").raw(kNsRel).raw("\" r:embed=\"").raw(rid);
    x.raw("\"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill><xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/>");
    x.raw("<a:ext").attr("cx", cx).attr("cy", cy).raw("/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>");
    x.raw("</xdr:spPr></xdr:pic><xdr:clientData/></xdr:oneCellAnchor>");
  }
  for (const auto& a : s.keptParts().anchors) x.raw(a.xml);
  x.raw("</xdr:wsDr>");
  // str() gives access to the writer's own buffer, so the move hands the text over without
  // copying; x is not used afterwards.
  return std::move(x.str());
}

// Ids follow the position in targets, counting from rId1, so the list must stay in the order in
// which the naming XML was built. All targets share one type.
std::string relsXml(std::string_view type, const std::vector<std::string>& targets) {
  XmlText x;
  x.raw("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships").attr("xmlns", kNsPkgRel).raw('>');
  for (std::size_t i = 0; i < targets.size(); ++i)
    x.raw("<Relationship").attr("Id", "rId" + std::to_string(i + 1)).attr("Type", type).attr("Target", targets[i]).raw("/>");
  x.raw("</Relationships>");
  return std::move(x.str());
}

// Left, centre and right of the header, then of the footer, the shape ids by which a reader places
// each picture. The index is shared with HeaderFooter::images, so the two orders must stay the
// same.
constexpr const char* kSectionIds[] = {"LH", "CH", "RH", "LF", "CF", "RF"};

std::string vmlXml(const HeaderFooter& h, std::vector<std::string>& imageNames, MediaSet& media, int sheetIndex) {
  XmlText x;
  x.raw("<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
        "xmlns:x=\"urn:schemas-microsoft-com:office:excel\">");
  x.raw("<o:shapelayout v:ext=\"edit\"><o:idmap v:ext=\"edit\" data=\"").integer(sheetIndex).raw("\"/></o:shapelayout>");
  x.raw("<v:shapetype id=\"_x0000_t75\" coordsize=\"21600,21600\" o:spt=\"75\" o:preferrelative=\"t\" "
        "path=\"m@4@5l@4@11@9@11@9@5xe\" filled=\"f\" stroked=\"f\"><v:stroke joinstyle=\"miter\"/><v:formulas>"
        "<v:f eqn=\"if lineDrawn pixelLineWidth 0\"/><v:f eqn=\"sum @0 1 0\"/><v:f eqn=\"sum 0 0 @1\"/>"
        "<v:f eqn=\"prod @2 1 2\"/><v:f eqn=\"prod @3 21600 pixelWidth\"/><v:f eqn=\"prod @3 21600 pixelHeight\"/>"
        "<v:f eqn=\"sum @0 0 1\"/><v:f eqn=\"prod @6 1 2\"/><v:f eqn=\"prod @7 21600 pixelWidth\"/>"
        "<v:f eqn=\"sum @8 21600 0\"/><v:f eqn=\"prod @7 21600 pixelHeight\"/><v:f eqn=\"sum @10 21600 0\"/>"
        "</v:formulas><v:path o:extrusionok=\"f\" gradientshapeok=\"t\" o:connecttype=\"rect\"/>"
        "<o:lock v:ext=\"edit\" aspectratio=\"t\"/></v:shapetype>");
  // Shape numbers come in blocks of 1024, and the idmap above claims the block with this sheet's
  // index. Sheet 2 therefore starts at 2049.
  int shape = sheetIndex * 1024;
  for (int i = 0; i < 6; ++i) {
    const HeaderImage& img = h.images[i];
    // Skipping leaves the section id and z-index tied to the slot, while relationships and shape
    // numbers run on. With only CH and RF filled, z-index is 2 and 6 but the ids are rId1 and
    // rId2.
    if (img.empty()) continue;
    imageNames.push_back(media.add(img.bytes, img.kind));
    // Sizes with a decimal point whatever the C locale says.
    auto pt = [](double v) {
      char b[32];
      const auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, 2);
      return std::string(b, r.ptr) + "pt";
    };
    // Pixels become points at 96 to the inch, 72 / 96 = 0.75, so a width of 200 is written as
    // 150.00pt.
    const std::string style = "position:absolute;margin-left:0;margin-top:0;width:" + pt(img.width * 0.75) +
                              ";height:" + pt(img.height * 0.75) + ";z-index:" + std::to_string(i + 1);
    x.raw("<v:shape").attr("id", kSectionIds[i]).attr("o:spid", "_x0000_s" + std::to_string(++shape));
    x.raw(" type=\"#_x0000_t75\"").attr("style", style).raw('>');
    x.raw("<v:imagedata").attr("o:relid", "rId" + std::to_string(imageNames.size()));
    x.attr("o:title", img.title.empty() ? std::string("picture") : img.title).raw("/>");
    x.raw("<o:lock v:ext=\"edit\" rotation=\"t\"/></v:shape>");
  }
  x.raw("</xml>");
  return std::move(x.str());
}

}  // namespace

// Equal pictures are stored once: the pointers are compared first, then the contents. A repeat
// returns the name from the first call, and its kind argument has no effect.
std::string MediaSet::add(const ImageBytes& bytes, ImageKind kind) {
  for (const auto& i : items_)
    if (i.bytes == bytes || (i.bytes && bytes && *i.bytes == *bytes)) return i.name;
  // The kind decides the file extension, so an unknown one is detected from the bytes before the
  // name is made.
  if (kind == ImageKind::Unknown && bytes) kind = detectImageKind(*bytes);
  std::string name = "xl/media/image" + std::to_string(items_.size() + 1) + "." + imageExtension(kind);
  items_.push_back({name, bytes, kind});
  return name;
}

// An apostrophe inside the name is doubled, as formulas require: Bob's becomes 'Bob''s'.
std::string quoteSheetName(std::string_view name) {
  std::string s = "'";
  for (char c : name) {
    if (c == '\'') s += '\'';
    s += c;
  }
  return s + "'";
}

// Writes the sheet XML from top to bottom in the element order the schema demands, and builds the
// drawing, comment, header picture and table parts when their elements come up. Shared strings,
// media and the shape block count are updated on the way, so sheets written with the same objects
// depend on the order of the calls.
SheetParts sheetParts(const Workbook& book, int index, SharedStringsBuilder& strings, MediaSet& media,
                      int compressionLevel, int firstTable, const SheetPartsContext& context) {
  const Sheet& s = book.sheet(index);
  const CellStore& store = SheetAccess::cells(s);
  const WorkbookData& data = SheetAccess::data(s);
  SheetParts parts;
  PartDeflater deflater(compressionLevel);
  XmlText x;
  // The size is checked only after a whole row, so the text runs past the block size by part of a
  // row; the extra quarter leaves room for that.
  x.str().reserve(PartDeflater::kBlockSize + PartDeflater::kBlockSize / 4);
  x.raw("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet").attr("xmlns", kNsMain);
  x.attr("xmlns:r", kNsRel).raw('>');
  const PageSetup& page = s.pageSetup();
  const KeptSheetParts& kept = s.keptParts();
  // The fit-to-width and fit-to-height numbers in pageSetup take effect only when fitToPage is set
  // here, so both places test the same setting.
  if (page.fitToPages || !kept.codeName.empty()) {
    x.raw("<sheetPr");
    if (!kept.codeName.empty()) x.attr("codeName", kept.codeName);
    x.raw('>');
    if (page.fitToPages) x.raw("<pageSetUpPr fitToPage=\"1\"/>");
    x.raw("</sheetPr>");
  }
  auto used = s.usedRange();
  // A sheet with nothing in it still gets a dimension, A1.
  x.raw("<dimension").attr("ref", used ? rangeName(*used) : std::string("A1")).raw("/>");
  x.raw("<sheetViews><sheetView");
  if (!s.showGridLines()) x.raw(" showGridLines=\"0\"");
  if (book.activeSheetIndex() == index) x.raw(" tabSelected=\"1\"");
  if (s.zoom() != 100) x.attr("zoomScale", s.zoom());
  x.raw(" workbookViewId=\"0\"");
  if (kept.pane.empty()) x.raw("/></sheetViews>");
  else x.raw('>').raw(kept.pane).raw("</sheetView></sheetViews>");
  x.raw("<sheetFormatPr").attrNumber("defaultRowHeight", s.defaultRowHeight());
  if (s.defaultColumnWidth() != 8.43) x.attrNumber("defaultColWidth", charactersToFileWidth(s.defaultColumnWidth()));
  x.raw("/>");
  writeColumns(x, s);

  x.raw("<sheetData>");
  ColumnNames names;
  RowName rowName;
  for (const RowSlot& r : store.rows()) {
    rowName.size = static_cast<std::size_t>(std::to_chars(rowName.text, rowName.text + sizeof rowName.text, r.index).ptr - rowName.text);
    const std::string_view row(rowName.text, rowName.size);
    x.raw("<row r=\"").raw(row).raw('"');
    if (r.hasStyle) x.raw(" s=\"").integer(r.style).raw("\" customFormat=\"1\"");
    // A negative height means none was set. Others are rounded to hundredths, so 15.256 is written
    // as 15.26.
    if (r.height >= 0) x.raw(" ht=\"").number(std::round(r.height * 100.0) / 100.0).raw("\" customHeight=\"1\"");
    if (r.hidden) x.raw(" hidden=\"1\"");
    // A row without cells is still written, because it may carry a style, a height or the hidden
    // flag.
    if (r.cells.empty()) {
      x.raw("/>");
      continue;
    }
    x.raw('>');
    for (const CellSlot& c : r.cells) writeCell(x, c, names(c.column), rowName, data, strings);
    x.raw("</row>");
    // Finished rows are passed on for compression block by block, so the XML of a big sheet need
    // not be held whole. Text added after the last hand-over waits for finish.
    if (x.str().size() >= PartDeflater::kBlockSize) deflater.handOver(x.str());
  }
  x.raw("</sheetData>");

  // Relationships in the order the elements that name them are written.
  std::vector<RelationshipEntry> rels;
  // Adds a relationship and returns its id, numbered by position. The id is returned as a copy, so
  // it stays valid when rels grows.
  auto relate = [&](std::string_view type, std::string target, bool external = false) {
    rels.push_back({"rId" + std::to_string(rels.size() + 1), std::string(type), std::move(target), external});
    return rels.back().id;
  };
  // From here on the order of the elements is fixed by the schema, and readers may reject a sheet
  // that breaks it. A new element has to go in its proper place, not at the end.
  x.raw(kept.protection);
  writeKeptRanged(x, kept.autoFilter, "ref");
  if (!s.mergedRanges().empty()) {
    x.raw("<mergeCells").attr("count", static_cast<long long>(s.mergedRanges().size())).raw('>');
    for (const auto& m : s.mergedRanges()) x.raw("<mergeCell").attr("ref", rangeName(m)).raw("/>");
    x.raw("</mergeCells>");
  }
  writeKeptRanged(x, kept.conditionalFormats);
  if (!kept.validations.empty()) {
    x.raw("<dataValidations").attr("count", static_cast<long long>(kept.validations.size())).raw('>');
    writeKeptRanged(x, kept.validations);
    x.raw("</dataValidations>");
  }
  if (!kept.hyperlinks.empty()) {
    x.raw("<hyperlinks>");
    for (const auto& h : kept.hyperlinks) {
      x.raw("<hyperlink").attr("ref", sqrefText(h.ranges));
      // Only a link with a target gets a relationship, marked external; one without is described
      // by its ref and rest alone.
      if (!h.target.empty()) x.attr("r:id", relate(kRelHyperlink, h.target, true));
      x.raw(h.rest);
    }
    x.raw("</hyperlinks>");
  }
  if (page.centerHorizontally || page.centerVertically || page.printGridLines || page.printHeadings) {
    x.raw("<printOptions");
    if (page.centerHorizontally) x.raw(" horizontalCentered=\"1\"");
    if (page.centerVertically) x.raw(" verticalCentered=\"1\"");
    if (page.printHeadings) x.raw(" headings=\"1\"");
    if (page.printGridLines) x.raw(" gridLines=\"1\"");
    x.raw("/>");
  }
  const Margins& m = page.margins;
  x.raw("<pageMargins").attrNumber("left", m.left).attrNumber("right", m.right).attrNumber("top", m.top);
  x.attrNumber("bottom", m.bottom).attrNumber("header", m.header).attrNumber("footer", m.footer).raw("/>");
  writePageSetup(x, s);
  const bool headerPictures = s.headerFooter().hasImages();
  writeHeaderFooter(x, s.headerFooter(), headerPictures);
  writeBreaks(x, "rowBreaks", page.rowBreaks, kMaxColumns - 1);
  writeBreaks(x, "colBreaks", page.columnBreaks, kMaxRows - 1);

  // The same number goes into the names of the drawing, comments and VML parts, so the code that
  // stores these parts must use the same index.
  const std::string n = std::to_string(index);
  if (!s.pictures().empty() || !kept.anchors.empty()) {
    std::vector<std::string> images;
    // This call also fills images, so it has to come before the relationships below, which repeat
    // its rId numbering from 1.
    parts.drawing = drawingXml(s, images, media);
    std::vector<RelationshipEntry> drawingRels;
    for (std::size_t i = 0; i < images.size(); ++i)
      drawingRels.push_back({"rId" + std::to_string(i + 1), std::string(kRelImage), "../media/" + images[i].substr(images[i].rfind('/') + 1), false});
    const std::string drawingName = "xl/drawings/drawing" + n + ".xml";
    // Several anchors may use the same link, but an id may appear only once in a relationships
    // part, so the first of each id is kept.
    std::vector<KeptPartLink> links;
    for (const auto& a : kept.anchors)
      for (const auto& l : a.links)
        if (std::none_of(links.begin(), links.end(), [&](const KeptPartLink& k) { return k.id == l.id; })) links.push_back(l);
    addKeptLinks(drawingRels, links, drawingName, context.keptNames);
    parts.drawingRels = relationshipsXml(drawingRels);
    x.raw("<drawing").attr("r:id", relate(kRelDrawing, "../drawings/drawing" + n + ".xml")).raw("/>");
  }
  if (!kept.comments.empty()) {
    int blocks = 0;
    parts.comments = commentsXml(kept.comments);
    parts.commentsVml = commentsVmlXml(kept.comments, context.shapeBlock, blocks);
    // Moves past the blocks these comment shapes took, so that a later sheet using the same
    // counter gets other shape ids.
    context.shapeBlock += blocks;
    // No element names the comments part, so the returned id is dropped; readers find the part by
    // its relationship type. The legacyDrawing element refers to the shapes only.
    relate(kRelComments, "../comments" + n + ".xml");
    x.raw("<legacyDrawing").attr("r:id", relate(kRelVml, "../drawings/commentsDrawing" + n + ".vml")).raw("/>");
  }
  if (headerPictures) {
    std::vector<std::string> images;
    parts.vml = vmlXml(s.headerFooter(), images, media, index);
    // The VML part lies in xl/drawings, so xl/media/image3.png becomes ../media/image3.png.
    for (auto& i : images) i = "../media/" + i.substr(i.rfind('/') + 1);
    parts.vmlRels = relsXml(kRelImage, images);
    x.raw("<legacyDrawingHF").attr("r:id", relate(kRelVml, "../drawings/vmlDrawing" + n + ".vml")).raw("/>");
  }
  for (std::size_t t = 0; t < kept.tables.size(); ++t) {
    // Numbers count the tables accepted so far, not those looked at. If firstTable is 4 and the
    // second of three tables comes back empty, the others become 4 and 5 without a gap.
    const int number = firstTable + static_cast<int>(parts.tables.size());
    std::string table = tableXmlWithRange(kept.tables[t].xml, kept.tables[t].ref, number);
    if (table.empty()) continue;
    parts.tables.push_back(std::move(table));
    std::vector<RelationshipEntry> tableRels;
    addKeptLinks(tableRels, kept.tables[t].links, "xl/tables/table" + std::to_string(number) + ".xml", context.keptNames);
    // A table without links still adds an empty string, which keeps tableRels in step with tables
    // by index.
    parts.tableRels.push_back(tableRels.empty() ? std::string() : relationshipsXml(tableRels));
  }
  if (!parts.tables.empty()) {
    x.raw("<tableParts").attr("count", static_cast<long long>(parts.tables.size())).raw('>');
    for (std::size_t t = 0; t < parts.tables.size(); ++t)
      x.raw("<tablePart").attr("r:id", relate(kRelTable, "../tables/table" + std::to_string(firstTable + static_cast<int>(t)) + ".xml")).raw("/>");
    x.raw("</tableParts>");
  }
  // Pivot tables are named by relationship only.
  for (const auto& p : kept.pivotTables) {
    // The links are collected in a list of their own because their ids would not fit the sheet's
    // numbering; relate then gives each a new id.
    std::vector<RelationshipEntry> pivot;
    addKeptLinks(pivot, {p}, "xl/worksheets/sheet" + n + ".xml", context.keptNames);
    for (auto& r : pivot) relate(r.type, std::move(r.target));
  }
  x.raw(kept.extensions);
  x.raw("</worksheet>");
  // Compresses what is left since the last hand-over and closes the part, so nothing may be added
  // to x after this.
  parts.xml = deflater.finish(std::move(x.str()));

  // Written last, once every relate call has been made; with no relationships parts.rels is not
  // set.
  if (!rels.empty()) parts.rels = relationshipsXml(rels);
  return parts;
}

}  // namespace workbook::detail

// Reading the pictures of a drawing part and the header pictures of a VML part.
#include <charconv>
#include <cmath>

#include "workbook/sheet_access.h"
#include "workbook/units.h"
#include "workbook/xlsx_read_parts.h"

namespace workbook::detail {

namespace {

// The text of an element as a whole number. from_chars leaves v untouched when the text is
// missing, is not a number or is too large for a long long, so each of these reads as 0. Column
// and row numbers are read through this too, not just lengths.
long long emu(pugi::xml_node n) {
  long long v = 0;
  std::string_view s = n.child_value();
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

// Rounds to the nearest pixel and holds the result between 0 and 1 << 20 (1048576). A negative
// offset thus becomes 0, and the cast to int cannot overflow however large the value in the file
// is.
int toPixels(long long emuValue) {
  return static_cast<int>(std::clamp<long long>(std::llround(emuValue / double(kEmuPerPixel)), 0, 1 << 20));
}

// A corner of an anchor in the model's terms: cells counted from 1, offsets in pixels from the
// cell's top-left. The defaults name the first cell.
struct Marker {
  int column = 1, row = 1;
  int offsetX = 0, offsetY = 0;
};

Marker readMarker(pugi::xml_node m) {
  Marker k;
  // The file counts columns and rows from 0. Clamping before adding 1 keeps the result within 1 to
  // kMaxColumns, so that text of "0", or no element at all, gives column 1.
  k.column = static_cast<int>(std::clamp<long long>(emu(child(m, "col")), 0, kMaxColumns - 1)) + 1;
  k.row = static_cast<int>(std::clamp<long long>(emu(child(m, "row")), 0, kMaxRows - 1)) + 1;
  k.offsetX = toPixels(emu(child(m, "colOff")));
  k.offsetY = toPixels(emu(child(m, "rowOff")));
  return k;
}

// Pixels from the top-left of the sheet to a marker.
long long distance(const Sheet& s, bool columns, int cell, int offset) {
  // Adds up the sizes of the cells before the given one, then the offset: cell 3 with offset 5 is
  // the size of cells 1 and 2 plus 5. The cell's own size is not counted.
  long long d = offset;
  const int limit = std::min(cell, columns ? 2000 : 100000);  // long walks mean a broken anchor
  for (int i = 1; i < limit; ++i) d += columns ? s.columnWidthPixels(i) : s.rowHeightPixels(i);
  return d;
}

// Finds the cell and offset of a position in pixels from the sheet's edge.
void place(const Sheet& s, bool columns, long long pixels, int& cell, int& offset) {
  cell = 1;
  const int limit = columns ? 2000 : 100000;
  // Takes whole cells off the position until what is left falls inside one. With columns of 64
  // pixels, 150 becomes 86, then 22, which gives column 3 with offset 22. A cell of size 0 is
  // stepped over, and at the limit the remainder stays in the offset.
  while (cell < limit) {
    int size = columns ? s.columnWidthPixels(cell) : s.rowHeightPixels(cell);
    if (pixels < size) break;
    pixels -= size;
    ++cell;
  }
  offset = static_cast<int>(pixels);
}

}  // namespace

// Appends one Picture to the sheet for each anchor whose image can be found and loaded; an anchor
// failing at any step is skipped without an error. Column widths and row heights must be set on
// the sheet beforehand, because place and distance turn positions into cells and sizes with them.
void readDrawing(Sheet& sheet, std::string& xml, const std::string& partName, const Relationships& rels,
                 const std::function<ImageBytes(const std::string&)>& loadImage) {
  pugi::xml_document doc;
  parseXml(doc, xml, partName);
  for (pugi::xml_node anchor = doc.document_element().first_child(); anchor; anchor = anchor.next_sibling()) {
    std::string_view kind = localName(anchor.name());
    if (kind != "twoCellAnchor" && kind != "oneCellAnchor" && kind != "absoluteAnchor") continue;
    pugi::xml_node pic = child(anchor, "pic");
    if (!pic) continue;  // shapes, charts and groups are not kept
    std::string embed;
    pugi::xml_node blip = child(child(pic, "blipFill"), "blip");
    // Attributes are matched by local name, so the prefix the file binds to the relationships
    // namespace does not matter.
    for (pugi::xml_attribute a = blip.first_attribute(); a; a = a.next_attribute())
      if (localName(a.name()) == "embed") embed = a.value();
    auto target = rels.find(embed);
    if (target == rels.end()) continue;
    ImageBytes bytes = loadImage(target->second.target);
    if (!bytes || bytes->empty()) continue;

    Picture p;
    p.bytes = bytes;
    p.kind = detectImageKind(*bytes);
    pugi::xml_node props = child(child(pic, "nvPicPr"), "cNvPr");
    p.name = props.attribute("name").value();
    p.description = props.attribute("descr").value();
    // The size comes from the first source that has one: the picture's own transform, then the
    // anchor's ext, then the span between the two markers.
    pugi::xml_node ext = child(child(child(pic, "spPr"), "xfrm"), "ext");
    if (kind == "absoluteAnchor") {
      pugi::xml_node pos = child(anchor, "pos");
      place(sheet, true, toPixels(pos.attribute("x").as_llong()), p.column, p.offsetX);
      place(sheet, false, toPixels(pos.attribute("y").as_llong()), p.row, p.offsetY);
    } else {
      Marker from = readMarker(child(anchor, "from"));
      p.column = from.column;
      p.row = from.row;
      p.offsetX = from.offsetX;
      p.offsetY = from.offsetY;
    }
    if (pugi::xml_node e = child(anchor, "ext"); !ext && e) ext = e;
    // A width of 0 or less counts as no size. A two-cell anchor then falls back to its markers,
    // while the other kinds keep the size a new Picture starts with.
    if (ext && ext.attribute("cx").as_llong() > 0) {
      p.width = toPixels(ext.attribute("cx").as_llong());
      p.height = toPixels(ext.attribute("cy").as_llong());
    } else if (kind == "twoCellAnchor") {
      Marker to = readMarker(child(anchor, "to"));
      // Needs p.column and p.offsetX from above. With columns of 64 pixels, from column 2 offset
      // 20 to column 4 offset 10 is 202 - 84 = 118 pixels. A second marker lying before the first
      // gives 0 instead of a negative size.
      p.width = static_cast<int>(std::max<long long>(0, distance(sheet, true, to.column, to.offsetX) -
                                                             distance(sheet, true, p.column, p.offsetX)));
      p.height = static_cast<int>(std::max<long long>(0, distance(sheet, false, to.row, to.offsetY) -
                                                              distance(sheet, false, p.row, p.offsetY)));
    }
    SheetAccess::pictures(sheet).push_back(std::move(p));
  }
}

void readHeaderDrawing(Sheet& sheet, std::string& xml, const std::string& partName, const Relationships& rels,
                       const std::function<ImageBytes(const std::string&)>& loadImage) {
  // The position of an id in this list is its slot in headerFooter().images, so the order must
  // agree with that array.
  static constexpr std::string_view kIds[] = {"LH", "CH", "RH", "LF", "CF", "RF"};
  // The text is parsed in place: xml is overwritten, and the nodes point into it for as long as
  // doc is in use.
  pugi::xml_document doc;
  // VML written by some programs is not well-formed XML; its pictures are then left out.
  if (!doc.load_buffer_inplace(xml.data(), xml.size())) return;
  for (pugi::xml_node shape = doc.document_element().first_child(); shape; shape = shape.next_sibling()) {
    if (localName(shape.name()) != "shape") continue;
    std::string_view id = shape.attribute("id").value();
    // Ids may carry a suffix for first and even pages ("LHFIRST"); only odd pages are kept.
    int section = -1;
    for (int i = 0; i < 6; ++i)
      if (id == kIds[i]) section = i;
    if (section < 0) continue;
    pugi::xml_node data = child(shape, "imagedata");
    std::string rid;
    for (pugi::xml_attribute a = data.first_attribute(); a; a = a.next_attribute())
      if (localName(a.name()) == "relid") rid = a.value();
    auto target = rels.find(rid);
    if (target == rels.end()) continue;
    HeaderImage img;
    img.bytes = loadImage(target->second.target);
    if (!img.bytes || img.bytes->empty()) continue;
    img.kind = detectImageKind(*img.bytes);
    for (pugi::xml_attribute a = data.first_attribute(); a; a = a.next_attribute())
      if (localName(a.name()) == "title") img.title = a.value();
    // style="...;width:202.5pt;height:67.5pt;..."
    std::string_view style = shape.attribute("style").value();
    // Reads one length from the style and returns pixels, or 0 when the key is missing or no
    // finite number follows it.
    auto measure = [&](std::string_view key) {
      auto at = style.find(key);
      if (at == std::string_view::npos) return 0;
      at += key.size();
      double v = 0;
      auto r = std::from_chars(style.data() + at, style.data() + style.size(), v);
      if (r.ec != std::errc() || !std::isfinite(v)) return 0;
      std::string_view unit = style.substr(static_cast<std::size_t>(r.ptr - style.data()), 2);
      // There are 96 pixels to an inch and 72 points, so a point is 1 / 0.75 pixels: 202.5pt gives
      // 270 and 67.5pt gives 90. A unit not listed here, or none, is taken as points.
      double px = unit == "pt" ? v / 0.75 : unit == "in" ? v * 96 : unit == "px" ? v : v / 0.75;
      return static_cast<int>(std::clamp(std::lround(px), 0L, 100000L));
    };
    img.width = measure("width:");
    img.height = measure("height:");
    // A later shape with the same id replaces the earlier one.
    sheet.headerFooter().images[static_cast<std::size_t>(section)] = std::move(img);
  }
}

}  // namespace workbook::detail

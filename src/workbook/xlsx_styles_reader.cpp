// Reading styles.xml, the shared strings and the theme colours of a package.
#include <charconv>
#include <cmath>
#include <map>

#include "foundation/text_conversion.h"
#include "workbook/number_format.h"
#include "workbook/workbook_data.h"
#include "workbook/xlsx_names.h"
#include "workbook/xlsx_read_parts.h"
#include "workbook/xml_text.h"
#include "workbook/zip_package.h"

namespace workbook::detail {

namespace {

// The default palette of indexed colours 0-63.
constexpr std::uint32_t kPalette[64] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x000000, 0xFFFFFF,
    0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000, 0x000080, 0x808000,
    0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080,
    0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99, 0x3366FF, 0x33CCCC,
    0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966, 0x003300, 0x333300,
    0x993300, 0x993366, 0x333399, 0x333333};

// The colours of the default office theme, in the order theme indexes use them.
constexpr std::uint32_t kDefaultTheme[12] = {0xFFFFFF, 0x000000, 0xE7E6E6, 0x44546A, 0x4472C4, 0xED7D31,
                                             0xA5A5A5, 0xFFC000, 0x5B9BD5, 0x70AD47, 0x0563C1, 0x954F72};

// Works on the red, green and blue bytes separately. A negative tint scales a channel towards 0
// and a positive one moves it towards 255: 0x4472C4 with tint 0.4 gives 68 + 187 * 0.4 = 142.8, so
// 0x8F for red, and 0x8FAADC in all. Zero, NaN and infinite tints return the colour unchanged, and
// others are clamped to -1..1.
std::uint32_t applyTint(std::uint32_t rgb, double tint) {
  if (tint == 0 || !std::isfinite(tint)) return rgb;
  tint = std::clamp(tint, -1.0, 1.0);
  auto channel = [&](int shift) {
    double c = (rgb >> shift) & 0xFF;
    c = tint < 0 ? c * (1 + tint) : c + (255 - c) * tint;
    return static_cast<std::uint32_t>(std::lround(std::clamp(c, 0.0, 255.0))) << shift;
  };
  return channel(16) | channel(8) | channel(0);
}

// Serves both the <font> elements of the styles part and the <rPr> of a rich text run, which is
// why two element names lead to font.name. Unknown children are skipped and leave the Font
// defaults in place.
Font readFont(pugi::xml_node f, const ColorTables& colors) {
  Font font;
  for (pugi::xml_node c = f.first_child(); c; c = c.next_sibling()) {
    std::string_view n = localName(c.name());
    pugi::xml_attribute val = c.attribute("val");
    // A bare <b/> switches the property on; only a val attribute can switch it off, as in <b
    // val="0"/>. The same holds for italic and strike.
    if (n == "b") font.bold = val ? val.as_bool() : true;
    else if (n == "i") font.italic = val ? val.as_bool() : true;
    else if (n == "strike") font.strike = val ? val.as_bool() : true;
    else if (n == "u") font.underline = val ? underlineOf(val.value()) : Underline::Single;
    else if (n == "vertAlign")
      font.script = std::string_view(val.value()) == "superscript" ? Script::Superscript
                    : std::string_view(val.value()) == "subscript" ? Script::Subscript
                                                                   : Script::Normal;
    else if (n == "sz") {
      // Sizes outside 1 to 409, and values that are not finite, become 11 instead of reaching the
      // Font.
      double size = attributeNumber(val, 11);
      font.size = std::isfinite(size) && size >= 1 && size <= 409 ? size : 11;
    } else if (n == "color") font.color = readColor(c, colors);
    else if (n == "name" || n == "rFont") font.name = val.value();
  }
  return font;
}

// An absent element gives a default BorderLine, so callers can pass the result of child() without
// testing it first.
BorderLine readLine(pugi::xml_node n, const ColorTables& colors) {
  BorderLine l;
  if (!n) return l;
  l.style = borderStyleOf(n.attribute("style").value());
  l.color = readColor(child(n, "color"), colors);
  return l;
}

}  // namespace

// The first attribute found in the order rgb, indexed, theme decides, even if its value turns out
// to be unusable; the later ones are then not tried. Automatic, missing and unusable colours come
// back as a default Color.
Color readColor(pugi::xml_node node, const ColorTables& colors) {
  if (!node || node.attribute("auto").as_bool()) return {};
  const double tint = attributeNumber(node.attribute("tint"), 0);
  if (pugi::xml_attribute rgb = node.attribute("rgb")) {
    std::string_view v = rgb.value();
    std::uint32_t value = 0;
    auto r = std::from_chars(v.data(), v.data() + v.size(), value, 16);
    if (r.ec != std::errc() || (v.size() != 8 && v.size() != 6)) return {};
    // Six digits carry no alpha, so the colour is made opaque: 4472C4 becomes 0xFF4472C4.
    if (v.size() == 6) value |= 0xFF000000u;
    // The tint must not touch the alpha byte, so that byte is masked off first and put back
    // afterwards.
    return Color::fromArgb((value & 0xFF000000u) | applyTint(value & 0xFFFFFF, tint));
  }
  if (pugi::xml_attribute idx = node.attribute("indexed")) {
    const int i = idx.as_int(-1);
    // The package's palette is asked first and the default one fills in behind it. If the package
    // lists 10 colours, index 12 falls through to kPalette[12], which is 0x0000FF.
    if (i >= 0 && static_cast<std::size_t>(i) < colors.indexed.size())
      return Color::rgb(applyTint(colors.indexed[static_cast<std::size_t>(i)], tint));
    if (i >= 0 && i < 64) return Color::rgb(applyTint(kPalette[i], tint));
    return {};  // 64 and 65 are the system's foreground and background
  }
  if (pugi::xml_attribute th = node.attribute("theme")) {
    int i = th.as_int(-1);
    if (i < 0 || i >= 12) return {};
    // readThemeColors returns either nothing or at least 12 colours, so its result is used for
    // each valid index or kDefaultTheme is used for each.
    std::uint32_t base =
        static_cast<std::size_t>(i) < colors.theme.size() ? colors.theme[static_cast<std::size_t>(i)] : kDefaultTheme[i];
    return Color::rgb(applyTint(base, tint));
  }
  return {};
}

// Parses inside the caller's buffer, so xml no longer holds the original text afterwards. An empty
// result means the theme could not be used, and readColor then works from kDefaultTheme.
std::vector<std::uint32_t> readThemeColors(std::string& xml) {
  pugi::xml_document doc;
  if (!doc.load_buffer_inplace(xml.data(), xml.size())) return {};
  pugi::xml_node scheme = child(child(doc.document_element(), "themeElements"), "clrScheme");
  if (!scheme) return {};
  // The scheme lists dk1 lt1 dk2 lt2 accents...; theme indexes swap the first pairs.
  std::vector<std::uint32_t> colors;
  for (pugi::xml_node c = scheme.first_child(); c; c = c.next_sibling()) {
    pugi::xml_node v = c.first_child();
    std::string_view kind = localName(v.name());
    // A colour is either given directly in val or is a system colour, whose last known value
    // stands in lastClr.
    std::string_view hex = kind == "srgbClr" ? v.attribute("val").value() : v.attribute("lastClr").value();
    std::uint32_t value = 0;
    std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
    // A system colour without lastClr is reduced to white for "window" and black for other names.
    if (kind != "srgbClr" && hex.empty()) value = std::string_view(v.attribute("val").value()) == "window" ? 0xFFFFFF : 0;
    colors.push_back(value & 0xFFFFFF);
  }
  // A short scheme is dropped whole, because with entries missing the positions would no longer
  // match the theme indexes.
  if (colors.size() < 12) return {};
  // After the swaps index 0 is lt1, 1 is dk1, 2 is lt2 and 3 is dk2, the same order as
  // kDefaultTheme, which starts with white and black.
  std::swap(colors[0], colors[1]);
  std::swap(colors[2], colors[3]);
  return colors;
}

// Order matters here: the theme colours must already be in colors when this is called, and the
// indexed palette is filled before fonts, fills and borders, since readColor looks into both. The
// result has two parallel lists, byXf and shapes, indexed by the position of an <xf> in cellXfs.
StyleMap readStyles(Workbook& book, std::string& xml, ColorTables& colors) {
  pugi::xml_document doc;
  parseXml(doc, xml, "xl/styles.xml");
  pugi::xml_node root = doc.document_element();

  // A palette of the package's own replaces the default one, entry by entry.
  colors.indexed.clear();
  for (pugi::xml_node c = child(child(root, "colors"), "indexedColors").first_child(); c; c = c.next_sibling()) {
    if (localName(c.name()) != "rgbColor" || colors.indexed.size() >= 64) continue;
    const std::string_view v = c.attribute("rgb").value();
    std::uint32_t value = 0;
    const auto r = std::from_chars(v.data(), v.data() + v.size(), value, 16);
    // An unreadable entry is stored as black, not skipped, so that the entries after it keep their
    // index. The mask drops the alpha byte.
    colors.indexed.push_back(r.ec == std::errc() ? value & 0xFFFFFF : 0);
  }

  // Formats of conditional formats and tables, and the table styles, travel as they are.
  if (pugi::xml_node d = child(root, "dxfs"); d.first_child()) book.data().kept.dxfs = keptElementXml(d);
  // An element without children is not kept; stylesPart then writes its own empty element in that
  // place.
  if (pugi::xml_node t = child(root, "tableStyles"); t.first_child()) book.data().kept.tableStyles = keptElementXml(t);

  // Keyed by the file's format id. If an id occurs twice, the later code replaces the earlier one.
  std::map<long long, std::string> formats;
  for (pugi::xml_node f = child(root, "numFmts").first_child(); f; f = f.next_sibling())
    formats[f.attribute("numFmtId").as_llong(-1)] = f.attribute("formatCode").value();
  std::vector<Font> fonts;
  // Only <font> elements are counted, so the position in the vector is the fontId that an <xf>
  // refers to. Fills and borders below follow the same rule.
  for (pugi::xml_node f = child(root, "fonts").first_child(); f; f = f.next_sibling())
    if (localName(f.name()) == "font") fonts.push_back(readFont(f, colors));
  std::vector<Fill> fills;
  for (pugi::xml_node f = child(root, "fills").first_child(); f; f = f.next_sibling()) {
    if (localName(f.name()) != "fill") continue;
    Fill fill;
    if (pugi::xml_node p = child(f, "patternFill")) {
      fill.pattern = fillPatternOf(p.attribute("patternType").value());
      fill.foreground = readColor(child(p, "fgColor"), colors);
      fill.background = readColor(child(p, "bgColor"), colors);
      // A pattern fill that names no type but has a colour is taken as solid; otherwise its colour
      // could be lost from view.
      if (!p.attribute("patternType") && (fill.foreground.isSet || fill.background.isSet)) fill.pattern = FillPattern::Solid;
    } else if (pugi::xml_node g = child(f, "gradientFill")) {
      // Gradients are shown as their first colour.
      fill = Fill::solid(readColor(child(child(g, "stop"), "color"), colors));
    }
    fills.push_back(fill);
  }
  std::vector<Borders> borders;
  for (pugi::xml_node b = child(root, "borders").first_child(); b; b = b.next_sibling()) {
    if (localName(b.name()) != "border") continue;
    Borders x;
    x.left = readLine(child(b, "left"), colors);
    // The start and end elements are only a substitute: a <left/> that is present but empty still
    // wins over <start>.
    if (!child(b, "left")) x.left = readLine(child(b, "start"), colors);
    x.right = readLine(child(b, "right"), colors);
    if (!child(b, "right")) x.right = readLine(child(b, "end"), colors);
    x.top = readLine(child(b, "top"), colors);
    x.bottom = readLine(child(b, "bottom"), colors);
    x.diagonal = readLine(child(b, "diagonal"), colors);
    x.diagonalUp = b.attribute("diagonalUp").as_bool();
    x.diagonalDown = b.attribute("diagonalDown").as_bool();
    borders.push_back(x);
  }

  StyleMap map;
  bool first = true;
  for (pugi::xml_node xf = child(root, "cellXfs").first_child(); xf; xf = xf.next_sibling()) {
    if (localName(xf.name()) != "xf") continue;
    // Entries past 65536 are dropped, so byXf can be shorter than the list in the file.
    if (map.byXf.size() >= 65536) break;
    Style s;
    const std::size_t fontId = xf.attribute("fontId").as_uint(0);
    const std::size_t fillId = xf.attribute("fillId").as_uint(0);
    const std::size_t borderId = xf.attribute("borderId").as_uint(0);
    const long long numFmtId = xf.attribute("numFmtId").as_llong(0);
    // An id beyond the end of its table is ignored and leaves that part of the Style at its
    // default.
    if (fontId < fonts.size()) s.font = fonts[fontId];
    if (fillId < fills.size()) s.fill = fills[fillId];
    if (borderId < borders.size()) s.borders = borders[borderId];
    // The file's own formats take precedence over the built-in ones. For the built-in lookup the
    // id is clamped before it is narrowed to int, since a plain cast could turn 4294967310 into
    // 14; clamped, it becomes 1000.
    if (auto it = formats.find(numFmtId); it != formats.end())
      s.numberFormat = it->second;
    else if (auto builtin = builtinNumberFormat(static_cast<int>(std::clamp<long long>(numFmtId, -1, 1000))); !builtin.empty())
      s.numberFormat = std::string(builtin);
    // Catches both an id that neither source knows and a formatCode that is empty.
    if (s.numberFormat.empty()) s.numberFormat = "General";
    if (pugi::xml_node a = child(xf, "alignment")) {
      s.alignment.horizontal = horizontalOf(a.attribute("horizontal").value());
      s.alignment.vertical = verticalOf(a.attribute("vertical").value());
      s.alignment.wrapText = a.attribute("wrapText").as_bool();
      s.alignment.shrinkToFit = a.attribute("shrinkToFit").as_bool();
      s.alignment.indent = std::clamp(a.attribute("indent").as_int(0), 0, 250);
      s.alignment.rotation = std::clamp(a.attribute("textRotation").as_int(0), 0, 255);
    }
    if (pugi::xml_node p = child(xf, "protection")) {
      // Within a <protection> element a missing attribute means locked and not hidden. Without the
      // element, the defaults of Style stay.
      s.locked = p.attribute("locked").as_bool(true);
      s.hidden = p.attribute("hidden").as_bool(false);
    }
    // The first <xf> becomes the book's default style, so byXf[0] is kDefaultStyle; the others are
    // added as further styles. With no <xf> at all, the default style is left alone and the map
    // stays empty.
    if (first) {
      book.setDefaultStyle(s);
      map.byXf.push_back(kDefaultStyle);
      first = false;
    } else {
      map.byXf.push_back(book.addStyle(s));
    }
    // Runs for each <xf> that got a byXf entry, which keeps the two lists equally long. A format
    // counts as Time only if isDateFormat accepts it as well.
    map.shapes.push_back(!isDateFormat(s.numberFormat)       ? NumberShape::Number
                         : isTimeOnlyFormat(s.numberFormat) ? NumberShape::Time
                                                            : NumberShape::Date);
  }
  return map;
}

// Text directly under the node becomes a run without a font, and each <r> becomes a run of its
// own. Other children, such as phonetic text, are skipped.
RichText readRichText(pugi::xml_node node, const ColorTables& colors) {
  RichText rich;
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    std::string_view n = localName(c.name());
    if (n == "t") {
      rich.runs.push_back({decodeEscapedChars(c.child_value()), std::nullopt});
    } else if (n == "r") {
      RichTextRun run;
      run.text = decodeEscapedChars(child(c, "t").child_value());
      // The font stays empty when there is no <rPr>; addSharedString relies on this to tell plain
      // text from rich text.
      if (pugi::xml_node pr = child(c, "rPr")) run.font = readFont(pr, colors);
      rich.runs.push_back(std::move(run));
    }
  }
  return rich;
}

namespace {
// Adds exactly one entry per call, even for an empty <si>, because a string is known by its
// position in the table. The entry holds an id in the string pool for plain text or an index into
// data.richTexts for rich text.
void addSharedString(WorkbookData& data, pugi::xml_node si, const ColorTables& colors,
                     std::vector<SharedStringEntry>& entries) {
  pugi::xml_node t = si.first_child();
  if (t && !t.next_sibling() && localName(t.name()) == "t") {
    entries.push_back({false, data.strings.intern(decodeEscapedChars(t.child_value()))});
    return;
  }
  // Text split into runs is still stored as a plain string if none of the runs has a font.
  RichText rich = readRichText(si, colors);
  bool plain = true;
  for (const auto& r : rich.runs) plain = plain && !r.font;
  if (plain) {
    entries.push_back({false, data.strings.intern(rich.plainText())});
  } else {
    // The size is read before the push_back, so it is the index the new text is about to get.
    entries.push_back({true, static_cast<std::uint32_t>(data.richTexts.size())});
    data.richTexts.push_back(std::move(rich));
  }
}

// Since '/' ends a name too, a closing tag such as </si> yields an empty name and is passed over
// by the scan.
bool endsTagName(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>'; }
}  // namespace

// Each <si> is parsed on its own, so a table of millions of strings never becomes one
// XML tree in memory.
std::vector<SharedStringEntry> readSharedStrings(WorkbookData& data, std::string& xml,
                                                 const ColorTables& colors) {
  static const std::string kPart = "xl/sharedStrings.xml";
  std::vector<SharedStringEntry> entries;
  const std::string_view text(xml);
  if (text.find('<') == std::string_view::npos || text.find('\0') != std::string_view::npos) {
    // Not UTF-8 text: the XML parser finds out what it is.
    pugi::xml_document doc;
    // Whitespace nodes are kept so that a string made only of blanks survives. Indentation then
    // appears as nameless nodes too, which the name checks skip.
    parseXml(doc, xml, kPart, pugi::parse_default | pugi::parse_ws_pcdata);
    for (pugi::xml_node si = doc.document_element().first_child(); si; si = si.next_sibling())
      if (localName(si.name()) == "si") addSharedString(data, si, colors, entries);
    return entries;
  }
  // The callers count on this not returning: with end at npos, end + 3 would wrap round to 2 and
  // the scan would start over.
  auto broken = [&](std::size_t at) {
    throwBrokenPackage(kPart + " is not well-formed XML (at byte " + std::to_string(at) + ")");
  };
  pugi::xml_document doc;
  std::size_t pos = 0;
  while ((pos = text.find('<', pos)) != std::string_view::npos) {
    // Comments are jumped over whole, so an <si> inside one does not shift the numbering of the
    // strings.
    if (text.compare(pos, 4, "<!--") == 0) {
      const std::size_t end = text.find("-->", pos + 4);
      if (end == std::string_view::npos) broken(pos);
      pos = end + 3;
      continue;
    }
    std::size_t nameEnd = pos + 1;
    while (nameEnd < text.size() && !endsTagName(text[nameEnd])) ++nameEnd;
    // The name keeps its namespace prefix, so that an <x:si> is closed only by </x:si>.
    const std::string qname(text.substr(pos + 1, nameEnd - pos - 1));
    if (localName(qname.c_str()) != "si") {
      pos = nameEnd;
      continue;
    }
    const std::size_t tagEnd = text.find('>', nameEnd);
    if (tagEnd == std::string_view::npos) broken(pos);
    std::size_t end = tagEnd + 1;
    // A self-closing <si/> ends at its own tag; searching for a closing tag would swallow the next
    // string.
    if (text[tagEnd - 1] != '/') {
      const std::string closing = "</" + qname;
      // A match counts only if nothing but whitespace stands before '>', so a longer name such as
      // </size> does not end the string.
      for (end = text.find(closing, tagEnd); end != std::string_view::npos; end = text.find(closing, end + 1)) {
        std::size_t p = end + closing.size();
        while (p < text.size() && (text[p] == ' ' || text[p] == '\t' || text[p] == '\r' || text[p] == '\n')) ++p;
        if (p < text.size() && text[p] == '>') {
          end = p + 1;
          break;
        }
      }
      if (end == std::string_view::npos) broken(pos);
    }
    // Most strings are a plain <t> without entities or line ends to decode: read without a parser.
    const std::string_view si = text.substr(pos, end - pos);
    std::string_view inner;
    // The 9 is the length of "</t></si>". For "<si><t>Ab</t></si>", 18 characters, the text starts
    // at 7 and is 18 - 7 - 9 = 2 long. The size test keeps the opening and closing parts from
    // overlapping.
    for (std::string_view open : {std::string_view("<si><t>"), std::string_view("<si><t xml:space=\"preserve\">")})
      if (si.starts_with(open) && si.ends_with("</t></si>") && si.size() >= open.size() + 9)
        inner = si.substr(open.size(), si.size() - open.size() - 9);
    // The data pointer tells an empty string that matched from no match at all. A '<' means
    // further markup, '&' an entity, and '\r' a line end that XML normalises, so these go to the
    // parser.
    if (inner.data() && inner.find_first_of("<&\r") == std::string_view::npos) {
      entries.push_back({false, data.strings.intern(decodeEscapedChars(inner))});
      pos = end;
      continue;
    }
    // The parser overwrites only the bytes from pos to end. The scan goes on at end, so it does
    // not meet altered text, and the one document is reused for each string.
    const auto result = doc.load_buffer_inplace(xml.data() + pos, end - pos,
                                                pugi::parse_default | pugi::parse_ws_pcdata, pugi::encoding_utf8);
    // The parser's offset counts from the start of this fragment; adding pos gives the position in
    // the whole part.
    if (!result) broken(pos + static_cast<std::size_t>(result.offset));
    addSharedString(data, doc.first_child(), colors, entries);
    pos = end;
  }
  return entries;
}

}  // namespace workbook::detail

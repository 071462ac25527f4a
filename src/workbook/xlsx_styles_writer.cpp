// The styles part and the shared strings part of a written package.
#include <cstdio>
#include <map>

#include "workbook/number_format.h"
#include "workbook/workbook_data.h"
#include "workbook/xlsx_names.h"
#include "workbook/xlsx_parts.h"
#include "workbook/zip_package.h"

namespace workbook::detail {

namespace {

// An unset colour writes nothing. Others are written as eight ARGB digits, such as FF4472C4, the
// form readColor takes with its alpha; theme, index and tint were already resolved on reading.
void writeColor(XmlText& x, std::string_view tag, const Color& c) {
  if (!c.isSet) return;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", c.argb);
  x.raw('<').raw(tag).attr("rgb", buf).raw("/>");
}

std::string fontXml(const Font& f) {
  XmlText x;
  x.raw("<font>");
  writeFontProperties(x, f, false);
  x.raw("</font>");
  return x.str();
}

// The fragment doubles as the key in Table, so fills with the same pattern and colours share one
// entry.
std::string fillXml(const Fill& f) {
  XmlText x;
  x.raw("<fill><patternFill").attr("patternType", fillPatternName(f.pattern));
  if (!f.foreground.isSet && !f.background.isSet) {
    x.raw("/></fill>");
    return x.str();
  }
  x.raw('>');
  writeColor(x, "fgColor", f.foreground);
  writeColor(x, "bgColor", f.background);
  x.raw("</patternFill></fill>");
  return x.str();
}

// A line without a style is written as an empty element and its colour is dropped, so borders that
// differ only in such a colour end up as the same entry.
void borderLine(XmlText& x, std::string_view tag, const BorderLine& l) {
  x.raw('<').raw(tag);
  if (l.style == BorderStyle::None) {
    x.raw("/>");
    return;
  }
  x.attr("style", borderStyleName(l.style));
  if (!l.color.isSet) {
    x.raw("/>");
    return;
  }
  x.raw('>');
  writeColor(x, "color", l.color);
  x.raw("</").raw(tag).raw('>');
}

std::string borderXml(const Borders& b) {
  XmlText x;
  x.raw("<border");
  if (b.diagonalUp) x.raw(" diagonalUp=\"1\"");
  if (b.diagonalDown) x.raw(" diagonalDown=\"1\"");
  x.raw('>');
  borderLine(x, "left", b.left);
  borderLine(x, "right", b.right);
  borderLine(x, "top", b.top);
  borderLine(x, "bottom", b.bottom);
  borderLine(x, "diagonal", b.diagonal);
  x.raw("</border>");
  return x.str();
}

// Keeps each distinct XML fragment once, numbered in order of appearance.
struct Table {
  std::map<std::string, int> index;
  // Points at the keys inside index, which is sound because map nodes stay put when others are
  // inserted. A copied Table would still point into the map it was copied from.
  std::vector<const std::string*> order;
  // Returns the number of the fragment, new or known: adding A, B, A gives 0, 1, 0. The size of
  // order is the next free number and goes unused if the key exists.
  int add(std::string xml) {
    auto [it, added] = index.emplace(std::move(xml), static_cast<int>(order.size()));
    if (added) order.push_back(&it->first);
    return it->second;
  }
};

}  // namespace

// The flag picks the element for the font name: rFont inside a text run, name in the styles part.
// The fixed order of elements matters to fontXml, whose text must be identical for equal fonts.
void writeFontProperties(XmlText& x, const Font& f, bool run) {
  if (f.bold) x.raw("<b/>");
  if (f.italic) x.raw("<i/>");
  if (f.strike) x.raw("<strike/>");
  // A single underline needs no val, as readFont takes a missing one as Single.
  if (f.underline != Underline::None) {
    if (f.underline == Underline::Single)
      x.raw("<u/>");
    else
      x.raw("<u").attr("val", underlineName(f.underline)).raw("/>");
  }
  if (f.script != Script::Normal)
    x.raw("<vertAlign").attr("val", f.script == Script::Superscript ? "superscript" : "subscript").raw("/>");
  x.raw("<sz").attrNumber("val", f.size).raw("/>");
  writeColor(x, "color", f.color);
  x.raw(run ? "<rFont" : "<name").attr("val", f.name).raw("/>");
}

// A run without a font gets no <rPr>, so it is read back as one without a font. With no runs at
// all, an empty <t/> is written so that the enclosing element still has content.
void writeRichRuns(XmlText& x, const RichText& text) {
  for (const auto& r : text.runs) {
    x.raw("<r>");
    if (r.font) {
      x.raw("<rPr>");
      writeFontProperties(x, *r.font, true);
      x.raw("</rPr>");
    }
    x.raw(needsSpacePreserve(r.text) ? "<t xml:space=\"preserve\">" : "<t>").text(r.text).raw("</t></r>");
  }
  if (text.runs.empty()) x.raw("<t/>");
}

std::string stylesPart(const WorkbookData& data) {
  Table fonts, fills, borders;
  // Excel reserves fill ids 0 and 1 for no fill and gray125, so both are added before the fill of
  // any style. A first style with a solid fill therefore gets id 2.
  fills.add(fillXml({}));
  fills.add(fillXml({FillPattern::Gray125, {}, {}}));
  std::map<std::string, int> customFormats;
  struct Xf {
    int numFmt, font, fill, border;
  };
  std::vector<Xf> xfs;
  xfs.reserve(data.styles.size());
  // Ids below 164 belong to built-in formats. Two different custom codes get 164 and 165, and a
  // repeat of the first gets 164 again.
  int nextFormat = 164;
  // Goes through the styles in id order, so a StyleId is also the position of its <xf>. The tables
  // must be complete before the lists below are written, as their counts come first.
  for (std::size_t i = 0; i < data.styles.size(); ++i) {
    const Style& s = data.styles.at(static_cast<StyleId>(i));
    int numFmt = builtinNumberFormatId(s.numberFormat);
    if (numFmt < 0) {
      auto [it, added] = customFormats.emplace(s.numberFormat, nextFormat);
      if (added) ++nextFormat;
      numFmt = it->second;
    }
    xfs.push_back({numFmt, fonts.add(fontXml(s.font)), fills.add(fillXml(s.fill)), borders.add(borderXml(s.borders))});
  }

  XmlText x;
  x.raw("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<styleSheet").attr("xmlns", kNsMain).raw('>');
  if (!customFormats.empty()) {
    x.raw("<numFmts").attr("count", static_cast<long long>(customFormats.size())).raw('>');
    // The map is sorted by format code, so the pairs are turned round and sorted to write the
    // formats by rising id.
    std::vector<std::pair<int, std::string>> byId;
    for (const auto& [f, id] : customFormats) byId.emplace_back(id, f);
    std::sort(byId.begin(), byId.end());
    for (const auto& [id, f] : byId) x.raw("<numFmt").attr("numFmtId", id).attr("formatCode", f).raw("/>");
    x.raw("</numFmts>");
  }
  auto list = [&](std::string_view tag, const Table& t) {
    x.raw('<').raw(tag).attr("count", static_cast<long long>(t.order.size())).raw('>');
    for (const auto* s : t.order) x.raw(*s);
    x.raw("</").raw(tag).raw('>');
  };
  list("fonts", fonts);
  list("fills", fills);
  list("borders", borders);
  x.raw("<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>");
  x.raw("<cellXfs").attr("count", static_cast<long long>(xfs.size())).raw('>');
  const Style defaults;
  for (std::size_t i = 0; i < xfs.size(); ++i) {
    const Style& s = data.styles.at(static_cast<StyleId>(i));
    const Xf& f = xfs[i];
    x.raw("<xf").attr("numFmtId", f.numFmt).attr("fontId", f.font).attr("fillId", f.fill).attr("borderId", f.border);
    x.raw(" xfId=\"0\"");
    if (f.numFmt) x.raw(" applyNumberFormat=\"1\"");
    if (f.font) x.raw(" applyFont=\"1\"");
    if (f.fill) x.raw(" applyFill=\"1\"");
    if (f.border) x.raw(" applyBorder=\"1\"");
    const bool align = !(s.alignment == defaults.alignment);
    const bool protect = s.locked != defaults.locked || s.hidden != defaults.hidden;
    if (align) x.raw(" applyAlignment=\"1\"");
    if (protect) x.raw(" applyProtection=\"1\"");
    // A style with default alignment and protection needs no child elements, so its <xf> closes
    // itself.
    if (!align && !protect) {
      x.raw("/>");
      continue;
    }
    x.raw('>');
    if (align) {
      const Alignment& a = s.alignment;
      x.raw("<alignment");
      // Only what differs from the default is written, here and for the attributes that follow.
      if (a.horizontal != HorizontalAlignment::General) x.attr("horizontal", horizontalName(a.horizontal));
      if (a.vertical != VerticalAlignment::Bottom) x.attr("vertical", verticalName(a.vertical));
      if (a.rotation) x.attr("textRotation", a.rotation);
      if (a.wrapText) x.raw(" wrapText=\"1\"");
      if (a.indent) x.attr("indent", a.indent);
      if (a.shrinkToFit) x.raw(" shrinkToFit=\"1\"");
      x.raw("/>");
    }
    if (protect) {
      x.raw("<protection");
      if (!s.locked) x.raw(" locked=\"0\"");
      if (s.hidden) x.raw(" hidden=\"1\"");
      x.raw("/>");
    }
    x.raw("</xf>");
  }
  x.raw("</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>");
  const KeptBookParts& kept = data.kept;
  // Kept XML goes out as it was read, without being parsed again. Both branches are made string
  // views so that the conditional has one type.
  x.raw(kept.dxfs.empty() ? std::string_view("<dxfs count=\"0\"/>") : std::string_view(kept.dxfs));
  x.raw(kept.tableStyles.empty() ? std::string_view("<tableStyles count=\"0\"/>") : std::string_view(kept.tableStyles));
  x.raw("</styleSheet>");
  return std::move(x.str());
}

// --- Shared strings

SharedStringsBuilder::SharedStringsBuilder(const WorkbookData& data)
    : data_(data), byPool_(data.strings.size(), UINT32_MAX) {}

// UINT32_MAX marks a pool string that has no place in the table yet; its first use takes the next
// one. Pool ids 7, 3, 7 return 0, 1, 0, with three uses and two entries. The pool id must be below
// the pool size at construction.
std::uint32_t SharedStringsBuilder::text(std::uint32_t poolId) {
  ++uses_;
  std::uint32_t& slot = byPool_[poolId];
  if (slot == UINT32_MAX) {
    slot = static_cast<std::uint32_t>(entries_.size());
    entries_.push_back(poolId);
  }
  return slot;
}

// Rich texts are not merged: each call adds an entry. They are stored as negative numbers, 0 as -1
// and 4 as -5, where the extra 1 keeps rich text 0 apart from pool id 0.
std::uint32_t SharedStringsBuilder::rich(std::uint32_t richId) {
  ++uses_;
  entries_.push_back(-static_cast<std::int64_t>(richId) - 1);
  return static_cast<std::uint32_t>(entries_.size() - 1);
}

// Call this after the last text() or rich(), since both counts are written ahead of the strings.
DeflatedPart SharedStringsBuilder::part(int compressionLevel) const {
  PartDeflater deflater(compressionLevel);
  XmlText x;
  // The extra quarter leaves room for the entry that takes the buffer past the block size, as the
  // size is checked only after a whole entry.
  x.str().reserve(PartDeflater::kBlockSize + PartDeflater::kBlockSize / 4);
  x.raw("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<sst").attr("xmlns", kNsMain);
  x.attr("count", static_cast<long long>(uses_)).attr("uniqueCount", static_cast<long long>(entries_.size())).raw('>');
  for (std::int64_t e : entries_) {
    if (e >= 0) {
      std::string_view s = data_.strings.at(static_cast<std::uint32_t>(e));
      x.raw(needsSpacePreserve(s) ? "<si><t xml:space=\"preserve\">" : "<si><t>").text(s).raw("</t></si>");
    } else {
      x.raw("<si>");
      // Undoes the encoding of rich(): -5 gives index 4.
      writeRichRuns(x, data_.richTexts[static_cast<std::size_t>(-e - 1)]);
      x.raw("</si>");
    }
    if (x.str().size() >= PartDeflater::kBlockSize) deflater.handOver(x.str());
  }
  x.raw("</sst>");
  return deflater.finish(std::move(x.str()));
}

}  // namespace workbook::detail

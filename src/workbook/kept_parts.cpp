// Kept parts: moving their ranges and giving a table part its new range.
#include "workbook/kept_parts.h"

#include <pugixml.hpp>

#include <algorithm>
#include <sstream>

namespace workbook {

void KeptSheetParts::moveRanges(const std::function<std::optional<CellRange>(const CellRange&)>& map) {
  auto moveAll = [&](std::vector<KeptRangedElement>& elements) {
    std::erase_if(elements, [&](KeptRangedElement& e) {
      std::vector<CellRange> moved;
      for (const CellRange& r : e.ranges)
        if (auto m = map(r)) moved.push_back(*m);
      e.ranges = std::move(moved);
      return e.ranges.empty();
    });
  };
  moveAll(conditionalFormats);
  moveAll(validations);
  std::erase_if(tables, [&](KeptTable& t) {
    auto m = map(t.ref);
    if (!m) return true;
    // A table keeps a row under its header even when the rows it had went.
    if (t.ref.lastRow > t.ref.firstRow && m->lastRow == m->firstRow && m->lastRow < kMaxRows) ++m->lastRow;
    t.ref = *m;
    return false;
  });
}

namespace detail {

std::vector<CellRange> parseSqref(std::string_view sqref) {
  std::vector<CellRange> out;
  std::size_t start = 0;
  while (start < sqref.size()) {
    std::size_t end = sqref.find(' ', start);
    if (end == std::string_view::npos) end = sqref.size();
    if (end > start)
      if (auto r = parseRangeName(sqref.substr(start, end - start))) out.push_back(*r);
    start = end + 1;
  }
  return out;
}

std::string sqrefText(const std::vector<CellRange>& ranges) {
  std::string out;
  for (const CellRange& r : ranges) out += (out.empty() ? "" : " ") + rangeName(r);
  return out;
}

std::string tableXmlWithRange(const std::string& xml, const CellRange& ref, int id) {
  pugi::xml_document doc;
  if (!doc.load_buffer(xml.data(), xml.size())) return {};
  pugi::xml_node table = doc.document_element();
  pugi::xml_attribute at = table.attribute("ref");
  const std::optional<CellRange> old = parseRangeName(at.value());
  at.set_value(rangeName(ref).c_str());
  if (pugi::xml_attribute i = table.attribute("id")) i.set_value(id);
  // The filter covers the table less its totals row: it keeps its distance to the end.
  for (pugi::xml_node f = table.first_child(); f; f = f.next_sibling()) {
    if (std::string_view(f.name()) != "autoFilter") continue;
    pugi::xml_attribute fr = f.attribute("ref");
    std::optional<CellRange> filter = parseRangeName(fr.value());
    if (!filter || !old) continue;
    CellRange moved = ref;
    moved.lastRow = std::max(ref.firstRow, ref.lastRow - (old->lastRow - filter->lastRow));
    fr.set_value(rangeName(moved).c_str());
  }
  std::ostringstream out;
  doc.save(out, "", pugi::format_raw);
  return out.str();
}

}  // namespace detail
}  // namespace workbook

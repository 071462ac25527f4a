// Kept parts: moving their ranges and giving a table part its new range.
#include "workbook/kept_parts.h"

#include <pugixml.hpp>

#include <algorithm>
#include <sstream>

namespace workbook {

// Keeps stored sheet and book XML consistent when ranges move or content is copied between books.
// Ranges go through a caller's map, where no result means that the range is gone and its element
// is dropped. Copying renumbers references: links get the index of the copied part, and format ids
// get the position of an equal or newly appended format in the target. The detail functions parse
// a piece of XML, change the attributes or texts concerned and print it again without added
// whitespace.
void KeptSheetParts::moveRanges(const std::function<std::optional<CellRange>(const CellRange&)>& map) {
  auto moveAll = [&](std::vector<KeptRangedElement>& elements) {
    // An element may cover several ranges and lives as long as one of them survives. The predicate
    // also rewrites the ranges it keeps.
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
  moveAll(autoFilter);
  moveAll(hyperlinks);
  std::erase_if(tables, [&](KeptTable& t) {
    auto m = map(t.ref);
    if (!m) return true;
    // A table keeps a row under its header even when the rows it had went.
    if (t.ref.lastRow > t.ref.firstRow && m->lastRow == m->firstRow && m->lastRow < kMaxRows) ++m->lastRow;
    t.ref = *m;
    return false;
  });
  std::erase_if(comments, [&](KeptComment& c) {
    auto m = map(CellRange{c.row, c.column, c.row, c.column});
    if (!m) return true;
    c.row = m->firstRow;
    return false;
  });
  for (KeptAnchor& a : anchors) {
    if (a.fromRow < 1) continue;
    // The range runs to the last row, not just over the anchor's own: when a map cuts out only
    // some of the rows, what remains still has a first row for the anchor to move to.
    auto m = map(CellRange{a.fromRow, 1, kMaxRows, 1});
    if (!m || m->firstRow == a.fromRow) continue;
    // The height in rows is kept: an anchor from 5 to 9 that moves to 8 ends at 12, or at kMaxRows
    // if that comes first. A toRow of 0 stays 0, and anchorXmlWithRows then leaves that end alone.
    const int height = std::max(0, a.toRow - a.fromRow);
    a.fromRow = m->firstRow;
    if (a.toRow) a.toRow = std::min(kMaxRows, a.fromRow + height);
    a.xml = detail::anchorXmlWithRows(a.xml, a.fromRow, a.toRow);
  }
}

// Copies the linked parts, and the parts those link to, from one book to the other and points the
// links at the copies. copied maps old indexes to new ones; passing the same map to several calls
// makes them share one copy of a part. Negative links are not followed.
void copyKeptPartLinks(std::vector<KeptPartLink>& links, const KeptBookParts& from, KeptBookParts& into,
                       std::map<int, int>& copied) {
  for (KeptPartLink& l : links) {
    if (l.part < 0) continue;
    if (static_cast<std::size_t>(l.part) >= from.parts.size()) {
      l.part = -2;  // names nothing: dropped below
      continue;
    }
    if (auto done = copied.find(l.part); done != copied.end()) {
      l.part = done->second;
      continue;
    }
    // A value first: from and into may be one, and the push may move its parts.
    KeptBookParts::PackagePart part = from.parts[static_cast<std::size_t>(l.part)];
    const int index = static_cast<int>(into.parts.size());
    // Noted before the inner links are followed, so parts that link to each other in a circle find
    // the entry and the recursion ends.
    copied[l.part] = index;
    l.part = index;
    into.parts.push_back(std::move(part));
    // The inner links still hold indexes of the source. They are worked on as a separate vector
    // and stored by index, since the recursion pushes more parts and may move the ones already
    // there.
    std::vector<KeptPartLink> inner = into.parts.back().links;
    copyKeptPartLinks(inner, from, into, copied);
    into.parts[static_cast<std::size_t>(index)].links = std::move(inner);
  }
  std::erase_if(links, [](const KeptPartLink& l) { return l.part == -2; });
}

namespace {

// The second test takes in the prefixed names, such as headerRowDxfId and dataDxfId.
bool keptAttributeNamesDxf(std::string_view attribute) { return attribute == "dxfId" || attribute.ends_with("DxfId"); }

std::string keptXmlPrinted(pugi::xml_node node) {
  std::ostringstream out;
  node.print(out, "", pugi::format_raw);
  return out.str();
}

// Renumbers the format ids of a node and its descendants. intoPrinted must stay in step with the
// dxf children of intoFormats, as a position in it is used as the id. done remembers each old id,
// with -1 for one that names no format.
void copyKeptDxfIds(pugi::xml_node node, const std::vector<pugi::xml_node>& fromFormats, pugi::xml_node intoFormats,
                   std::vector<std::string>& intoPrinted, std::map<long long, int>& done) {
  for (pugi::xml_attribute a = node.first_attribute(); a;) {
    // Taken first, because the attribute may be removed below.
    pugi::xml_attribute next = a.next_attribute();
    if (keptAttributeNamesDxf(a.name())) {
      const long long old = a.as_llong(-1);
      auto it = done.find(old);
      if (it == done.end()) {
        int id = -1;
        if (old >= 0 && static_cast<std::size_t>(old) < fromFormats.size()) {
          const std::string text = keptXmlPrinted(fromFormats[static_cast<std::size_t>(old)]);
          auto same = std::find(intoPrinted.begin(), intoPrinted.end(), text);
          // When no equal text is found, this is the size of the list, which is just the index the
          // appended format gets: with three formats there, the new one is 3.
          id = static_cast<int>(same - intoPrinted.begin());
          if (same == intoPrinted.end()) {
            intoFormats.append_copy(fromFormats[static_cast<std::size_t>(old)]);
            intoPrinted.push_back(text);
          }
        }
        it = done.emplace(old, id).first;
      }
      if (it->second < 0)
        node.remove_attribute(a);
      else
        a.set_value(it->second);
    }
    a = next;
  }
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) copyKeptDxfIds(c, fromFormats, intoFormats, intoPrinted, done);
}

}  // namespace

// With a name, xml is an element lacking its opening "<" and name; they are put in front for
// parsing and cut off the result again, 7 characters for cfRule. Text that does not parse comes
// back unchanged.
std::string xmlWithFormatsCopied(const std::string& xml, const KeptBookParts& from, KeptBookParts& into,
                                 std::string_view name) {
  const std::string whole = name.empty() ? xml : "<" + std::string(name) + xml;
  pugi::xml_document element, fromDoc, intoDoc;
  if (!element.load_buffer(whole.data(), whole.size())) return xml;
  fromDoc.load_buffer(from.dxfs.data(), from.dxfs.size());
  std::vector<pugi::xml_node> fromFormats;
  for (pugi::xml_node d = fromDoc.child("dxfs").child("dxf"); d; d = d.next_sibling("dxf")) fromFormats.push_back(d);
  if (into.dxfs.empty() || !intoDoc.load_buffer(into.dxfs.data(), into.dxfs.size()) || !intoDoc.child("dxfs")) {
    intoDoc.reset();
    intoDoc.append_child("dxfs");
  }
  pugi::xml_node intoFormats = intoDoc.child("dxfs");
  std::vector<std::string> intoPrinted;
  for (pugi::xml_node d = intoFormats.child("dxf"); d; d = d.next_sibling("dxf")) intoPrinted.push_back(keptXmlPrinted(d));
  const std::size_t before = intoPrinted.size();
  std::map<long long, int> done;
  copyKeptDxfIds(element.document_element(), fromFormats, intoFormats, intoPrinted, done);
  // The target's formats are printed again only when one was added; otherwise the stored text
  // stays as it was.
  if (intoPrinted.size() != before) {
    pugi::xml_attribute count = intoFormats.attribute("count");
    if (!count) count = intoFormats.append_attribute("count");
    count.set_value(static_cast<long long>(intoPrinted.size()));
    into.dxfs = keptXmlPrinted(intoFormats);
  }
  std::string out = keptXmlPrinted(element.document_element());
  return name.empty() ? out : out.substr(name.size() + 1);
}

// Copies the style a table names, if the source book defines it; a built-in style is not in that
// list and needs no copy.
void copyTableStyleOf(const std::string& tableXml, const KeptBookParts& from, KeptBookParts& into) {
  pugi::xml_document table, fromDoc, intoDoc;
  if (!table.load_buffer(tableXml.data(), tableXml.size())) return;
  const std::string name = table.document_element().child("tableStyleInfo").attribute("name").value();
  if (name.empty() || !fromDoc.load_buffer(from.tableStyles.data(), from.tableStyles.size())) return;
  const pugi::xml_node style = fromDoc.child("tableStyles").find_child_by_attribute("tableStyle", "name", name.c_str());
  if (!style) return;
  if (into.tableStyles.empty() || !intoDoc.load_buffer(into.tableStyles.data(), into.tableStyles.size()) ||
      !intoDoc.child("tableStyles")) {
    intoDoc.reset();
    intoDoc.append_child("tableStyles");
  }
  pugi::xml_node styles = intoDoc.child("tableStyles");
  // A style of the same name in the target stays in force. Testing before the copy also keeps its
  // formats from being added for nothing.
  if (styles.find_child_by_attribute("tableStyle", "name", name.c_str())) return;
  const std::string copied = xmlWithFormatsCopied(keptXmlPrinted(style), from, into);
  pugi::xml_document copy;
  if (!copy.load_buffer(copied.data(), copied.size())) return;
  styles.append_copy(copy.document_element());
  pugi::xml_attribute count = styles.attribute("count");
  if (!count) count = styles.append_attribute("count");
  count.set_value(static_cast<long long>(std::distance(styles.children("tableStyle").begin(), styles.children("tableStyle").end())));
  into.tableStyles = keptXmlPrinted(styles);
}

namespace detail {

std::string tableName(const std::string& xml) {
  pugi::xml_document doc;
  if (!doc.load_buffer(xml.data(), xml.size())) return {};
  return doc.document_element().attribute("displayName").value();
}

// Formulas go through renameFormula even when the name already matches, and only those present are
// touched.
std::string tableXmlRenamed(const std::string& xml, const std::string& name,
                            const std::function<std::string(const std::string&)>& renameFormula) {
  pugi::xml_document doc;
  if (!doc.load_buffer(xml.data(), xml.size())) return xml;
  pugi::xml_node table = doc.document_element();
  if (table.attribute("displayName").value() != name) {
    for (const char* a : {"name", "displayName"}) {
      pugi::xml_attribute at = table.attribute(a);
      if (!at) at = table.append_attribute(a);
      at.set_value(name.c_str());
    }
  }
  for (pugi::xml_node c = table.child("tableColumns").first_child(); c; c = c.next_sibling())
    for (const char* f : {"calculatedColumnFormula", "totalsRowFormula"})
      if (pugi::xml_node n = c.child(f)) n.text().set(renameFormula(n.text().get()).c_str());
  std::ostringstream out;
  doc.save(out, "", pugi::format_raw);
  return out.str();
}

// Repeated spaces and pieces that are not ranges are passed over, so the result may be empty.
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

// Gives an empty string when the XML does not parse, unlike the functions around it that return
// their input.
std::string tableXmlWithRange(const std::string& xml, const CellRange& ref, int id) {
  pugi::xml_document doc;
  if (!doc.load_buffer(xml.data(), xml.size())) return {};
  pugi::xml_node table = doc.document_element();
  pugi::xml_attribute at = table.attribute("ref");
  // Must be read before the new range overwrites it, as the filter's distance is measured from the
  // old end.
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
    // With a table of rows 1 to 10 and a filter to row 9, a new end at 15 puts the filter's end at
    // 14. It never rises above the first row.
    moved.lastRow = std::max(ref.firstRow, ref.lastRow - (old->lastRow - filter->lastRow));
    fr.set_value(rangeName(moved).c_str());
  }
  std::ostringstream out;
  doc.save(out, "", pugi::format_raw);
  return out.str();
}

std::string tableXmlWithoutQuery(const std::string& xml) {
  pugi::xml_document doc;
  if (!doc.load_buffer(xml.data(), xml.size())) return xml;
  pugi::xml_node table = doc.document_element();
  table.remove_attribute("tableType");
  table.remove_attribute("connectionId");
  for (pugi::xml_node c = table.child("tableColumns").first_child(); c; c = c.next_sibling())
    c.remove_attribute("queryTableFieldId");
  std::ostringstream out;
  doc.save(out, "", pugi::format_raw);
  return out.str();
}

std::string anchorXmlWithRows(const std::string& xml, int fromRow, int toRow) {
  pugi::xml_document doc;
  if (!doc.load_buffer(xml.data(), xml.size())) return xml;
  // Compares names without their namespace prefix, so xdr:from counts as from.
  auto local = [](const char* name) {
    std::string_view n(name);
    const auto colon = n.find(':');
    return colon == std::string_view::npos ? n : n.substr(colon + 1);
  };
  for (pugi::xml_node m = doc.document_element().first_child(); m; m = m.next_sibling()) {
    const int row = local(m.name()) == "from" ? fromRow : local(m.name()) == "to" ? toRow : 0;
    // Rows below 1 mean no change. The XML counts rows from 0, so row 5 is written as 4.
    if (row < 1) continue;
    for (pugi::xml_node r = m.first_child(); r; r = r.next_sibling())
      if (local(r.name()) == "row") r.text().set(row - 1);
  }
  std::ostringstream out;
  // Without this flag save() would put an XML declaration in front, which may not stand inside
  // another document.
  doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
  return out.str();
}

}  // namespace detail
}  // namespace workbook

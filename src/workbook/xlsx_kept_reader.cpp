// Reading the parts, comments and drawing anchors a write gives back unchanged.
#include "workbook/xlsx_kept_reader.h"

#include <pugixml.hpp>

#include <algorithm>
#include <sstream>

#include "workbook/xlsx_read_parts.h"

namespace workbook::detail {

namespace {

// Part names are compared without regard to case. Only A to Z are changed, so the result does not
// depend on the locale.
std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

constexpr std::string_view kRelationshipsNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A part is written back as it came: one of XML must be well-formed, or the file
// written would be broken where the one read only held a broken part.
bool wellFormedIfXml(const KeptBookParts::PackagePart& part) {
  const std::string_view type = part.contentType;
  // The content type decides, not the extension. Parts of other types, such as images, pass
  // unparsed.
  if (!type.ends_with("+xml") && !type.ends_with("/xml")) return true;
  pugi::xml_document doc;
  // load_buffer works on a copy, which leaves the bytes to be written back untouched.
  return static_cast<bool>(doc.load_buffer(part.bytes.data(), part.bytes.size()));
}

}  // namespace

bool isModelledRelationship(std::string_view type) {
  // Only the end of the type is compared, so the namespace in front of it may vary. The slash is
  // part of each entry: "/table" does not match a type ending in "/pivotTable".
  for (std::string_view kind : {"/worksheet", "/officeDocument", "/styles", "/sharedStrings", "/theme",
                                "/vbaProject", "/externalLink", "/table", "/comments", "/vmlDrawing", "/drawing"})
    if (type.ends_with(kind)) return true;
  return false;
}

std::vector<RawRelationship> readAllRelationships(const std::string& xml, const std::string& relsPart) {
  std::vector<RawRelationship> out;
  pugi::xml_document doc;
  if (!doc.load_buffer(xml.data(), xml.size())) return out;
  const std::string folder = partFolder(relsPart);
  // Targets are relative to the folder of the part that owns the relationships, one level above
  // _rels. For xl/charts/_rels/chart1.xml.rels that is xl/charts/; the 6 is the length of
  // "_rels/".
  const std::string source = folder.ends_with("_rels/") ? folder.substr(0, folder.size() - 6) : folder;
  for (pugi::xml_node r = doc.document_element().first_child(); r; r = r.next_sibling()) {
    if (localName(r.name()) != "Relationship") continue;
    RawRelationship rel{r.attribute("Id").value(), r.attribute("Type").value(), r.attribute("Target").value(),
                        std::string_view(r.attribute("TargetMode").value()) == "External"};
    // Without an id nothing in the part's XML can refer to the relationship.
    if (rel.id.empty()) continue;
    // "#Sheet2!A1": a place in the workbook, not a part.
    if (!rel.external && !rel.target.starts_with('#')) rel.target = resolveTarget(source, rel.target);
    out.push_back(std::move(rel));
  }
  return out;
}

// Prepares the lookups that keep relies on. If the content types do not parse, both maps stay
// empty, contentType then finds no type for any path, and so no part is kept.
KeptPartCollector::KeptPartCollector(KeptBookParts& kept, Reader read, std::string contentTypesXml,
                                     std::vector<std::string> modelled)
    : kept_(kept), read_(std::move(read)), modelled_(std::move(modelled)) {
  for (auto& m : modelled_) m = lowerAscii(m);
  pugi::xml_document doc;
  if (!doc.load_buffer(contentTypesXml.data(), contentTypesXml.size())) return;
  for (pugi::xml_node t = doc.document_element().first_child(); t; t = t.next_sibling()) {
    const std::string_view kind = localName(t.name());
    if (kind == "Override") {
      std::string part = t.attribute("PartName").value();
      // Content types write part names with a leading slash, while paths here go without one.
      if (part.starts_with('/')) part.erase(0, 1);
      overrides_[lowerAscii(part)] = t.attribute("ContentType").value();
    } else if (kind == "Default") {
      defaults_[lowerAscii(t.attribute("Extension").value())] = t.attribute("ContentType").value();
    }
  }
}

// An entry for the part itself wins over the default for its extension. An empty result means the
// type is unknown, which makes keep refuse the part.
std::string KeptPartCollector::contentType(const std::string& path) const {
  const std::string key = lowerAscii(path);
  if (auto o = overrides_.find(key); o != overrides_.end()) return o->second;
  const auto dot = key.rfind('.');
  // A slash after the last dot means that the dot belongs to a folder's name and the part has no
  // extension.
  if (dot == std::string::npos || key.find('/', dot) != std::string::npos) return {};
  auto d = defaults_.find(key.substr(dot + 1));
  return d == defaults_.end() ? std::string() : d->second;
}

// Looks for xl/charts/chart1.xml under xl/charts/_rels/chart1.xml.rels. A part without such a file
// simply has no relationships.
std::vector<RawRelationship> KeptPartCollector::relationshipsOf(const std::string& path) {
  const std::string folder = partFolder(path);
  const std::string relsPath = folder + "_rels/" + path.substr(folder.size()) + ".rels";
  std::string xml;
  if (!read_(relsPath, xml)) return {};
  return readAllRelationships(xml, relsPath);
}

// Works depth first: the part is stored, then everything it points at is kept through keepAll,
// which calls back here. The result is an index into kept_.parts, and done_ remembers it, or -1
// for a refusal, so that a part reached by several paths of links is stored once.
std::optional<int> KeptPartCollector::keep(const std::string& path) {
  if (auto d = done_.find(path); d != done_.end()) {
    if (d->second < 0) return std::nullopt;
    return d->second;
  }
  const std::string key = lowerAscii(path);
  KeptBookParts::PackagePart part;
  part.path = path;
  part.contentType = contentType(path);
  const bool modelled = std::find(modelled_.begin(), modelled_.end(), key) != modelled_.end();
  // These refusals are not noted as left out here, unlike the two below; a modelled part, for one,
  // is written anew by the writer.
  if (modelled || part.contentType.empty() || !read_(path, part.bytes)) {
    done_[path] = -1;
    return std::nullopt;
  }
  if (!wellFormedIfXml(part)) {
    done_[path] = -1;
    noteLeftOut(path);
    return std::nullopt;
  }
  const int index = static_cast<int>(kept_.parts.size());
  done_[path] = index;  // before its links, so that a loop ends
  kept_.parts.push_back(std::move(part));
  const auto rels = relationshipsOf(path);
  auto links = keepAll(rels);
  if (!links) {
    // The entry stays in the list, emptied, because removing it would shift the indexes that other
    // parts' links already hold.
    done_[path] = -1;
    kept_.parts[static_cast<std::size_t>(index)].bytes.clear();
    noteLeftOut(path);
    return std::nullopt;
  }
  // Looked up again by index, since keeping the linked parts may have grown the vector and moved
  // its elements.
  auto& stored = kept_.parts[static_cast<std::size_t>(index)].links;
  stored = std::move(*links);
  // External targets as written; the writer gives them back unopened.
  for (const auto& r : rels)
    if (r.external) stored.push_back({r.id, r.type, -1, r.target});
  return index;
}

// Several anchors or links may run into the same obstacle; it is listed once, in the order first
// met.
void KeptPartCollector::noteLeftOut(std::string what) {
  if (std::find(leftOut_.begin(), leftOut_.end(), what) == leftOut_.end()) leftOut_.push_back(std::move(what));
}

// Raises ownDrawing_ while keep runs, so that keepAll accepts drawing links here and in the parts
// reached from here. Reset lowers it again on each way out, exceptions included; otherwise later
// parts would be let through as well.
std::optional<int> KeptPartCollector::keepChartSheet(const std::string& path) {
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{ownDrawing_};
  ownDrawing_ = true;
  return keep(path);
}

// All or nothing: one target that cannot be kept fails the whole list. Targets stored before the
// failure remain in kept_.parts, but the writer writes just the parts that something written
// reaches.
std::optional<std::vector<KeptPartLink>> KeptPartCollector::keepAll(const std::vector<RawRelationship>& rels) {
  std::vector<KeptPartLink> links;
  for (const auto& r : rels) {
    // External links have no part to keep. keep adds them to the stored links itself; other
    // callers have to deal with them on their own.
    if (r.external) continue;
    if (isModelledRelationship(r.type) && !(ownDrawing_ && r.type.ends_with("/drawing"))) return std::nullopt;
    auto index = keep(r.target);
    if (!index) return std::nullopt;
    links.push_back({r.id, r.type, *index, {}});
  }
  return links;
}

void readKeptComments(KeptSheetParts& kept, std::string& xml) {
  // Broken comments cost the comments, not the workbook.
  pugi::xml_document doc;
  // parse_ws_pcdata keeps text made of white space alone, such as a run holding just the space
  // between two words, which the default parsing would drop.
  if (!doc.load_buffer_inplace(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata)) return;
  const pugi::xml_node root = doc.document_element();
  std::vector<std::string> authors;
  // authorId is a position in this list, so an author with an empty name must take its place too.
  for (pugi::xml_node a = child(root, "authors").first_child(); a; a = a.next_sibling())
    if (localName(a.name()) == "author") authors.emplace_back(a.child_value());
  for (pugi::xml_node c = child(root, "commentList").first_child(); c; c = c.next_sibling()) {
    if (localName(c.name()) != "comment") continue;
    const auto cell = parseRangeName(c.attribute("ref").value());
    std::string text = keptElementXml(child(c, "text"));
    if (!cell || text.empty()) continue;
    // A missing authorId reads as -1. That, or a number past the end of the list, leaves the
    // author empty but still keeps the comment.
    const long long author = c.attribute("authorId").as_llong(-1);
    KeptComment comment{cell->firstRow, cell->firstColumn, {}, std::move(text)};
    if (author >= 0 && static_cast<std::size_t>(author) < authors.size()) comment.author = authors[static_cast<std::size_t>(author)];
    kept.comments.push_back(std::move(comment));
  }
}

namespace {

// Prefixes that name the relationships namespace, from the declarations on the way down.
struct AnchorLinkScan {
  // The references outlive the scan: renamed and known are shared by the anchors of one drawing,
  // whereas used and ok start afresh for each anchor.
  const std::vector<RawRelationship>& rels;
  KeptPartCollector& collector;
  std::map<std::string, std::string>& renamed;  // drawing's id -> id written
  std::map<std::string, KeptPartLink>& known;  // id written -> link
  std::vector<KeptPartLink> used;
  bool ok = true;

  // Replaces the value of each relationship attribute below node with the id it will have when
  // written. relPrefixes is passed by value, so a prefix declared on an element holds for that
  // element and its descendants but not for its siblings.
  void walk(pugi::xml_node node, std::vector<std::string> relPrefixes) {
    // Declarations are gathered in a loop of their own, because an attribute may stand before the
    // xmlns that gives its prefix a meaning.
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
      std::string_view n = a.name();
      if (n.starts_with("xmlns:") && std::string_view(a.value()) == kRelationshipsNs) relPrefixes.emplace_back(n.substr(6));
    }
    for (pugi::xml_attribute a = node.first_attribute(); a && ok; a = a.next_attribute()) {
      std::string_view n = a.name();
      const auto colon = n.find(':');
      if (colon == std::string_view::npos || n.starts_with("xmlns:")) continue;
      // The prefix is checked against the declared ones instead of a fixed "r", since a file may
      // choose any name for it.
      if (std::find(relPrefixes.begin(), relPrefixes.end(), n.substr(0, colon)) == relPrefixes.end()) continue;
      const std::string id = a.value();
      if (id.empty()) continue;
      a.set_value(link(id).c_str());
    }
    for (pugi::xml_node c = node.first_child(); c && ok; c = c.next_sibling())
      if (c.type() == pugi::node_element) walk(c, relPrefixes);
  }

  // Gives the new id for one of the drawing's ids, keeping the target part on first use. It clears
  // ok when the id is unknown, points at something the writer writes anew, or its part cannot be
  // kept; walk then stops and the anchor is dropped.
  std::string link(const std::string& id) {
    auto r = std::find_if(rels.begin(), rels.end(), [&](const RawRelationship& x) { return x.id == id; });
    if (r == rels.end() || (!r->external && isModelledRelationship(r->type))) {
      ok = false;
      return id;
    }
    // A click link to a place in the workbook ("#Sheet2!A1"): its target is written as it came.
    const bool place = !r->external && r->type.ends_with("/hyperlink") && r->target.starts_with('#');
    auto done = renamed.find(id);
    if (done == renamed.end()) {
      // The map grows by one with each new id, so the numbers do not repeat within a drawing:
      // rIdK1, rIdK2 and so on. A link without a kept part carries -1 and its target text.
      KeptPartLink l{"rIdK" + std::to_string(renamed.size() + 1), r->type, -1, r->external || place ? r->target : "", !place};
      if (!r->external && !place) {
        auto index = collector.keep(r->target);
        if (!index) {
          ok = false;
          return id;
        }
        l.part = *index;
      }
      // Recorded only after the part was kept, so a failed id leaves no entry behind that a later
      // anchor could pick up.
      done = renamed.emplace(id, l.id).first;
      known[l.id] = l;
    }
    const KeptPartLink& l = known[done->second];
    // An id used twice in an anchor must still give one relationship, while an id shared by two
    // anchors is listed in both.
    if (std::none_of(used.begin(), used.end(), [&](const KeptPartLink& u) { return u.id == l.id; })) used.push_back(l);
    return done->second;
  }
};

// The row counted from 1, or 0 when the anchor has no such marker. Text that is not a number
// counts as row 0 of the file and gives 1.
int anchorRow(pugi::xml_node anchor, std::string_view marker) {
  pugi::xml_node m = child(anchor, marker);
  if (!m) return 0;
  const long long row = std::atoll(child(m, "row").child_value());
  return static_cast<int>(std::clamp<long long>(row, 0, kMaxRows - 1)) + 1;
}

// Searches all levels, because the shapes of a group carry ids of their own. Clamping to 1 << 30
// keeps a huge id from overflowing int.
int largestShapeId(pugi::xml_node node) {
  int largest = 0;
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    if (localName(c.name()) == "cNvPr") largest = std::max(largest, static_cast<int>(std::clamp<long long>(c.attribute("id").as_llong(0), 0, 1 << 30)));
    largest = std::max(largest, largestShapeId(c));
  }
  return largest;
}

// The name of an anchor's shape, chart or group (its first cNvPr).
std::string shapeName(pugi::xml_node node) {
  // Depth first, so the name of a group comes before those of the shapes inside it.
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    if (localName(c.name()) == "cNvPr") return c.attribute("name").value();
    if (std::string name = shapeName(c); !name.empty()) return name;
  }
  return {};
}

}  // namespace

// Turns each anchor that is not a picture into XML that can stand on its own, with the links it
// needs. A drawing that does not parse gives no anchors.
void readKeptAnchors(KeptSheetParts& kept, const std::string& xml, const std::string& partName,
                     const std::vector<RawRelationship>& rels, KeptPartCollector& collector) {
  pugi::xml_document doc;
  if (!doc.load_buffer(xml.data(), xml.size())) return;
  const pugi::xml_node root = doc.document_element();
  std::map<std::string, std::string> renamed;
  std::map<std::string, KeptPartLink> known;
  for (pugi::xml_node anchor = root.first_child(); anchor; anchor = anchor.next_sibling()) {
    const std::string_view kind = localName(anchor.name());
    if (kind != "twoCellAnchor" && kind != "oneCellAnchor" && kind != "absoluteAnchor") continue;
    if (child(anchor, "pic")) continue;  // a picture: the model holds it
    pugi::xml_document copy;
    // Ids and namespaces are changed on a copy; the drawing itself stays as read for the lookups
    // below.
    pugi::xml_node e = copy.append_copy(anchor);
    // The namespaces of the drawing, declared on the anchor so that it stands alone.
    for (pugi::xml_attribute a = root.first_attribute(); a; a = a.next_attribute()) {
      // A declaration already on the anchor wins over the one of the root.
      std::string_view n = a.name();
      if ((n == "xmlns" || n.starts_with("xmlns:")) && !e.attribute(a.name())) e.append_attribute(a.name()) = a.value();
    }
    AnchorLinkScan scan{rels, collector, renamed, known, {}, true};
    scan.walk(e, {});
    if (!scan.ok) {  // it names something that cannot travel: it goes, and the write says so
      collector.noteLeftOut(partName + " (" + shapeName(anchor) + ")");
      continue;
    }
    KeptAnchor kept1;
    std::ostringstream out;
    e.print(out, "", pugi::format_raw);
    kept1.xml = out.str();
    kept1.links = std::move(scan.used);
    // Rows are counted from 1, and 0 stands for a marker that this kind of anchor does not have.
    kept1.fromRow = kind == "absoluteAnchor" ? 0 : anchorRow(anchor, "from");
    kept1.toRow = kind == "twoCellAnchor" ? anchorRow(anchor, "to") : 0;
    kept.largestShapeId = std::max(kept.largestShapeId, largestShapeId(anchor));
    kept.anchors.push_back(std::move(kept1));
  }
}

}  // namespace workbook::detail

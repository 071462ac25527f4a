// XLSX reading: the package, its relationships and the workbook part; the parts of
// styles, strings, sheets and drawings are read by their own units.
#include "workbook/xlsx_reader.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <set>
#include <sstream>

#include <QFile>
#include <cstring>

#include "foundation/tolva_exception.h"
#include "workbook/workbook_data.h"
#include "workbook/xlsx_kept_reader.h"
#include "workbook/xlsx_read_parts.h"
#include "workbook/zip_package.h"

namespace workbook {

namespace detail {

// Turns the bytes of an XLSX package into a Workbook. readXlsxFile loads a file and passes it to
// readXlsxBytes, which runs a PackageReader once: it finds the workbook part, reads the shared
// styles and strings, then the sheets, and after them what refers to sheets by place or hangs on
// their kept parts. Package parts are read through one ZipReader, so that entries still unread at
// the end can be listed as left out. Parts to be written back are gathered through keptParts_,
// which exists only while read() runs. The XML and path helpers in front are declared for the
// other part readers too.
std::string_view localName(const char* name) {
  std::string_view n(name);
  auto colon = n.find(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// A null node has no children and gives a null node back, so calls can be nested, as
// child(child(root, "bookViews"), "workbookView"), without a test in between.
pugi::xml_node child(pugi::xml_node node, std::string_view local) {
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && localName(c.name()) == local) return c;
  return {};
}

// Compares the whole name, prefix included: asking for "id" does not find "r:id".
pugi::xml_attribute attribute(pugi::xml_node node, std::string_view local) {
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
    if (std::string_view(a.name()) == local) return a;
  return {};
}

double attributeNumber(pugi::xml_attribute a, double fallback) {
  // from_chars accepts neither leading blanks nor a plus sign, so both are stripped first: " +1.5"
  // reads as 1.5.
  std::string_view v = a.value();
  while (!v.empty() && (v.front() == ' ' || v.front() == '+')) v.remove_prefix(1);
  double d = fallback;
  // Only the start has to be a number: "12pt" gives 12, while "abc" or a value outside the range
  // of double gives the fallback.
  if (v.empty() || std::from_chars(v.data(), v.data() + v.size(), d).ec != std::errc()) return fallback;
  return d;
}

std::string relId(pugi::xml_node node) {
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    std::string_view n(a.name());
    // Wants at least one character before the colon, so a plain "id" attribute, which is something
    // else on a sheet element, is passed over.
    if (n.size() > 3 && n.substr(n.size() - 3) == ":id") return a.value();
  }
  return {};
}

// Parses inside text's own memory: text is altered, and it must outlive doc, whose nodes may point
// into it.
void parseXml(pugi::xml_document& doc, std::string& text, const std::string& partName, unsigned options) {
  auto result = doc.load_buffer_inplace(text.data(), text.size(), options, pugi::encoding_auto);
  if (!result)
    throwBrokenPackage(partName + " is not well-formed XML (" + result.description() + " at byte " +
                       std::to_string(result.offset) + ")");
}

namespace {
// Filters node's attributes and what lies below it; node's own name is for the caller to check.
// Declarations such as xmlns:x go too, because of their colon, so declareNamespaces has to run
// afterwards.
void dropForeign(pugi::xml_node node) {
  for (pugi::xml_attribute a = node.first_attribute(); a;) {
    // Fetched before a may be removed; a removed attribute can no longer lead to the next one.
    pugi::xml_attribute next = a.next_attribute();
    // xml:space and the like belong to the one namespace every part has.
    const std::string_view name(a.name());
    if (name.find(':') != std::string_view::npos && !name.starts_with("xml:")) node.remove_attribute(a);
    a = next;
  }
  for (pugi::xml_node c = node.first_child(); c;) {
    pugi::xml_node next = c.next_sibling();
    if (c.type() == pugi::node_element && std::string_view(c.name()).find(':') != std::string_view::npos)
      node.remove_child(c);
    else if (c.type() == pugi::node_element && std::string_view(c.name()) != "ext")
      dropForeign(c);  // an <ext> is the place for other namespaces: it stays whole
    c = next;
  }
}

void addUsedPrefixes(pugi::xml_node node, std::set<std::string, std::less<>>& prefixes) {
  auto take = [&](std::string_view name) {
    const std::size_t colon = name.find(':');
    // Passes over xmlns:x and xml:space: a declaration is not a use of its prefix, and the xml
    // prefix needs no declaration.
    if (colon != std::string_view::npos && !name.starts_with("xml")) prefixes.emplace(name.substr(0, colon));
  };
  take(node.name());
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) take(a.name());
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) addUsedPrefixes(c, prefixes);
}
}  // namespace

// original must still stand in its document, since the search climbs its ancestors; a detached
// copy has none to climb.
void declareNamespaces(pugi::xml_node copy, pugi::xml_node original) {
  std::set<std::string, std::less<>> prefixes;
  addUsedPrefixes(copy, prefixes);
  for (const std::string& prefix : prefixes) {
    const std::string declaration = "xmlns:" + prefix;
    // The same attribute twice on one element would make the XML malformed.
    if (copy.attribute(declaration.c_str())) continue;
    // The nearest declaration wins, as XML scoping has it. A prefix declared nowhere above stays
    // undeclared.
    for (pugi::xml_node n = original; n; n = n.parent())
      if (pugi::xml_attribute a = n.attribute(declaration.c_str())) {
        copy.append_attribute(declaration.c_str()) = a.value();
        break;
      }
  }
}

std::string keptElementXml(pugi::xml_node node) {
  if (std::string_view(node.name()).find(':') != std::string_view::npos) return {};
  // Works on a copy, so that filtering leaves the document being read as it is.
  pugi::xml_document copy;
  pugi::xml_node e = copy.append_copy(node);
  dropForeign(e);
  // Looks at what dropForeign left over, so prefixes used only by dropped names are not declared
  // again.
  declareNamespaces(e, node);
  std::ostringstream out;
  // Raw format adds no indentation or line breaks to the kept text.
  e.print(out, "", pugi::format_raw);
  return out.str();
}

// Keeps the closing slash, so a file name can be appended directly. A part at the package root
// gives an empty folder.
std::string partFolder(const std::string& part) {
  auto slash = part.rfind('/');
  return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// Resolves "../media/x.png" against a folder; "/xl/x" is absolute.
std::string resolveTarget(const std::string& folder, std::string_view target) {
  // Names in the package carry no leading slash, so "/xl/media/x.png" loses its own and ignores
  // the folder.
  std::string path = target.starts_with('/') ? std::string(target.substr(1)) : folder + std::string(target);
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    auto slash = path.find('/', start);
    std::string piece = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (piece == "..") {
      // A step above the package root is ignored: "../../a.xml" against "xl/" gives "a.xml".
      if (!parts.empty()) parts.pop_back();
    } else if (!piece.empty() && piece != ".") {
      parts.push_back(piece);
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

// sourcePart is the path of the relationships part itself, not of the part that owns it. When an
// Id occurs twice, the later entry wins.
Relationships readRelationships(const std::string& xml, const std::string& sourcePart) {
  Relationships rels;
  // parseXml writes into its buffer and xml is const, hence the copy.
  std::string text = xml;
  pugi::xml_document doc;
  parseXml(doc, text, sourcePart);
  const std::string folder = partFolder(sourcePart);
  // Targets count from the folder of the owning part: "xl/worksheets/_rels/" loses the six
  // characters of "_rels/" and leaves "xl/worksheets/".
  const std::string relFolder = folder.ends_with("_rels/") ? folder.substr(0, folder.size() - 6) : folder;
  for (pugi::xml_node r = doc.first_child().first_child(); r; r = r.next_sibling()) {
    if (localName(r.name()) != "Relationship") continue;
    // An outside address is no package path. Hyperlinks get theirs in readKeptOfSheet, from the
    // raw relationships.
    if (std::string_view(r.attribute("TargetMode").value()) == "External") continue;
    rels[r.attribute("Id").value()] = {resolveTarget(relFolder, r.attribute("Target").value()), r.attribute("Type").value()};
  }
  return rels;
}

}  // namespace detail

namespace {

using namespace detail;

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels".
std::string relsPathOf(const std::string& part) {
  return partFolder(part) + "_rels/" + part.substr(partFolder(part).size()) + ".rels";
}

// Relationship types of sheets that hold no cells for the model: they are skipped.
// Chart sheets are kept as their parts.
bool isSheetWithoutCells(std::string_view type) {
  // Only the ending is compared, so the address in front of the kind does not matter.
  for (std::string_view kind : {"/dialogsheet", "/xlMacrosheet", "/xlIntlMacrosheet"})
    if (type.ends_with(kind)) return true;
  return false;
}

// The parts of the workbook that all sheets share.
struct SharedParts {
  // Stays empty without a styles part; its lookups then give style 0 and NumberShape::Number.
  StyleMap styles;
  std::vector<SharedStringEntry> strings;
};

// Made for a single read: the counters, the image cache and the record of unread entries are not
// reset.
class PackageReader {
 public:
  PackageReader(std::string_view bytes, const XlsxReadLimits& limits, const XlsxReadStep& step)
      : limits_(limits),
        step_(step),
        zip_(bytes, {limits.maxPartSize, limits.maxTotalSize, limits.maxCompressionRatio, limits.maxEntries}) {}

  Workbook read();

 private:
  std::string officeDocumentPart();
  SharedParts readSharedParts(Workbook& book, const Relationships& bookRels);
  // Reads the worksheets; returns the model's index of each <sheet> of the file (0: skipped).
  std::vector<int> readSheets(Workbook& book, pugi::xml_node root, const Relationships& bookRels,
                              const SheetReadContext& context);
  void readSheet(Sheet& sheet, const std::string& part, const SheetReadContext& context);
  void readTable(Sheet& sheet, const Relationships& sheetRels, const std::string& id);
  void readKeptOfSheet(Sheet& sheet, const std::string& part, const SheetReferences& refs);
  void readMacros(Workbook& book, pugi::xml_node root, const Relationships& bookRels);
  void readPivotCaches(Workbook& book, pugi::xml_node root, const Relationships& bookRels);
  static void readActiveSheet(Workbook& book, pugi::xml_node root, const std::vector<int>& sheetIndex);
  static void readDefinedNames(Workbook& book, pugi::xml_node root, const std::vector<int>& sheetIndex);
  void readProperties(Workbook& book);
  void noteLeftOut(Workbook& book);

  // A part without relationships gives an empty map, but a broken relationships part throws
  // through parseXml.
  Relationships relsOf(const std::string& part) {
    std::string xml;
    if (!zip_.tryRead(relsPathOf(part), xml)) return {};
    return readRelationships(xml, relsPathOf(part));
  }
  // Sheets that show the same image part share one block of bytes, with the path as key. A missing
  // part gives null and is not remembered.
  ImageBytes image(const std::string& path) {
    auto it = images_.find(path);
    if (it != images_.end()) return it->second;
    std::string bytes;
    if (!zip_.tryRead(path, bytes)) return nullptr;
    auto shared = makeImageBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    images_[path] = shared;
    return shared;
  }

  // Tells the step how far the read is; throws XlsxReadStopped when it says stop.
  void stepDone() const {
    // With three sheets, step gets (0, 3) before the shared parts and again before the first
    // sheet, (1, 3) while the first is read, and (3, 3) at the end.
    if (step_ && !step_(sheetsRead_, sheets_)) throw XlsxReadStopped();
  }

  XlsxReadLimits limits_;
  // A reference: the caller's function has to outlive the reader.
  const XlsxReadStep& step_;
  // Raised before a sheet is read, so it includes the one in progress.
  int sheetsRead_ = 0;
  int sheets_ = 0;
  ZipReader zip_;
  // Optional because it needs the kept parts of a book that read() creates first.
  std::optional<KeptPartCollector> keptParts_;
  std::map<std::string, ImageBytes> images_;
};

Workbook PackageReader::read() {
  const std::string workbookPart = officeDocumentPart();
  const Relationships bookRels = relsOf(workbookPart);
  std::string bookXml = zip_.read(workbookPart);
  pugi::xml_document bookDoc;
  parseXml(bookDoc, bookXml, workbookPart);
  pugi::xml_node root = bookDoc.document_element();
  if (localName(root.name()) != "workbook") throwBrokenPackage(workbookPart + " is no workbook");

  Workbook book;
  {
    std::vector<std::string> modelled{workbookPart};
    for (const auto& [id, rel] : bookRels)
      if (isModelledRelationship(rel.type)) modelled.push_back(rel.target);
    std::string types;
    zip_.tryRead("[Content_Types].xml", types);
    // Reads through zip_ as well, so that parts it takes do not turn up among the unread entries
    // in noteLeftOut.
    keptParts_.emplace(book.data().kept, [this](const std::string& path, std::string& bytes) { return zip_.tryRead(path, bytes); },
                       std::move(types), std::move(modelled));
  }
  // Counted ahead, so that step knows the total from its first call. Skipped sheets are included,
  // as sheetsRead_ counts them too.
  for (pugi::xml_node s = child(root, "sheets").first_child(); s; s = s.next_sibling())
    if (localName(s.name()) == "sheet") ++sheets_;
  stepDone();
  // Must come before the sheets, whose cells name styles and strings by number.
  const SharedParts shared = readSharedParts(book, bookRels);
  // One budget for the whole workbook: the context holds a reference to it, so cells taken by one
  // sheet are missing for the next.
  std::uint64_t cellBudget = limits_.maxCells;
  const bool date1904 = attribute(child(root, "workbookPr"), "date1904").as_bool();
  const std::function<void()> pause = [this] { stepDone(); };
  // Holds references to shared and cellBudget and a pointer to pause, which have to live until
  // readSheets returns. Without a step the pointer is null.
  const SheetReadContext context{shared.styles, shared.strings, date1904, cellBudget, step_ ? &pause : nullptr};
  const std::vector<int> sheetIndex = readSheets(book, root, bookRels, context);
  // Chart sheets do not count here: a workbook made of them alone is refused.
  if (book.sheetCount() == 0) throwBrokenPackage("the workbook has no worksheet");
  readActiveSheet(book, root, sheetIndex);
  readDefinedNames(book, root, sheetIndex);
  readProperties(book);
  readMacros(book, root, bookRels);
  // Follows readSheets, whose pivot tables and tables it prunes, and precedes noteLeftOut, because
  // it still reads parts.
  readPivotCaches(book, root, bookRels);
  noteLeftOut(book);
  // noteLeftOut was its last use; it was built on book's kept parts and is dropped before book is
  // handed out.
  keptParts_.reset();
  stepDone();
  return book;
}

// Parts nobody read, and what the kept parts could not take. Parts a write makes anew
// from the model, or that describe the machine a file was last printed or saved on,
// are not named.
void PackageReader::noteLeftOut(Workbook& book) {
  std::vector<std::string>& leftOut = book.data().kept.leftOut;
  // Assigns the collector's list first; the loop then adds the unread entries to it.
  leftOut = keptParts_->leftOut();
  for (std::string& name : zip_.unreadNames()) {
    std::string lower = name;
    // Lower case lets "xl/calcChain.xml" match. The cast to unsigned char is needed because
    // tolower is undefined for negative values.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool derived = name.empty() || name.ends_with('/') || lower.ends_with(".rels") ||
                         lower == "[content_types].xml" || lower == "xl/calcchain.xml" ||
                         lower.starts_with("docprops/thumbnail.") || lower.starts_with("xl/printersettings/");
    if (!derived) leftOut.push_back(std::move(name));
  }
}

// The pivot caches and connections of the workbook; pivot tables and queries whose
// cache or connection did not come along go too.
void PackageReader::readPivotCaches(Workbook& book, pugi::xml_node root, const Relationships& bookRels) {
  KeptBookParts& kept = book.data().kept;
  for (pugi::xml_node c = child(root, "pivotCaches").first_child(); c; c = c.next_sibling()) {
    auto rel = bookRels.find(relId(c));
    if (localName(c.name()) != "pivotCache" || rel == bookRels.end() || !rel->second.type.ends_with("/pivotCacheDefinition"))
      continue;
    // A cache that cannot be kept is missing from this list, and the pivot tables that link to it
    // are removed further down.
    if (auto part = keptParts_->keep(rel->second.target)) kept.pivotCaches.push_back({c.attribute("cacheId").value(), *part});
  }
  for (const auto& [id, rel] : bookRels)
    if (rel.type.ends_with("/connections"))
      if (auto part = keptParts_->keep(rel.target)) kept.connections = *part;
  // True when a link of the given type leads to a part that present rejects. Links with a negative
  // part index are passed over.
  auto missing = [&](const std::vector<KeptPartLink>& links, std::string_view type, auto&& present) {
    for (const KeptPartLink& l : links)
      if (l.part >= 0) {
        if (l.type.ends_with(type) && !present(l.part)) return true;
      }
    return false;
  };
  // Compares indexes, so it relies on a cache having the same index whether reached from the
  // workbook or from a pivot table.
  auto cached = [&](int part) {
    return std::any_of(kept.pivotCaches.begin(), kept.pivotCaches.end(), [&](const auto& c) { return c.part == part; });
  };
  // The workbook has one connections part, so the part asked about plays no role; a negative index
  // means there is none.
  auto connected = [&](int) { return kept.connections >= 0; };
  for (int i = 1; i <= book.sheetCount(); ++i) {
    KeptSheetParts& sheet = book.sheet(i).keptParts();
    // Removes only the sheet's link. The entry in kept.parts stays, so the indexes held elsewhere
    // keep their meaning.
    std::erase_if(sheet.pivotTables, [&](const KeptPartLink& p) {
      return missing(kept.parts[static_cast<std::size_t>(p.part)].links, "/pivotCacheDefinition", cached);
    });
    for (KeptTable& t : sheet.tables)
      if (missing(t.links, "/queryTable", connected)) {
        // The links and the query in the XML go together; the table itself stays, because formulas
        // may name it.
        t.links.clear();
        t.xml = tableXmlWithoutQuery(t.xml);
      }
  }
}

// The macro project travels as its bytes, with the names that bind it to the workbook;
// links to other workbooks as their parts.
void PackageReader::readMacros(Workbook& book, pugi::xml_node root, const Relationships& bookRels) {
  for (const auto& [id, rel] : bookRels) {
    if (!rel.type.ends_with("/vbaProject")) continue;
    std::string bytes;
    if (!zip_.tryRead(rel.target, bytes)) continue;
    KeptBookParts& kept = book.data().kept;
    kept.vbaProject = std::move(bytes);
    // Taken only along with a project; without one the code name is not kept.
    kept.codeName = attribute(child(root, "workbookPr"), "codeName").value();
  }
  if (pugi::xml_node p = child(root, "workbookProtection")) book.data().kept.protection = keptElementXml(p);
  // Links to other workbooks travel whole or not at all: formulas count them by place.
  std::vector<KeptBookParts::ExternalLink> links;
  // Each return below leaves externalLinks unset. In a formula [2] means the second link, so
  // dropping the first alone would point it at another workbook. Because of these returns, steps
  // added after the loop would not run for a workbook with a bad link.
  for (pugi::xml_node r = child(root, "externalReferences").first_child(); r; r = r.next_sibling()) {
    auto rel = bookRels.find(relId(r));
    KeptBookParts::ExternalLink link;
    if (rel == bookRels.end() || !rel->second.type.ends_with("/externalLink") || !zip_.tryRead(rel->second.target, link.xml))
      return;
    // A link without relationships is accepted; its rels then stay empty and are not checked.
    zip_.tryRead(relsPathOf(rel->second.target), link.rels);
    // They are written back as they came: broken XML would break the file written.
    pugi::xml_document check;
    // load_buffer parses a copy, unlike the in-place form, so the text to be written back stays as
    // it came.
    if (!check.load_buffer(link.xml.data(), link.xml.size()) ||
        (!link.rels.empty() && !check.load_buffer(link.rels.data(), link.rels.size())))
      return;
    links.push_back(std::move(link));
  }
  book.data().kept.externalLinks = std::move(links);
}

// The root relationships name the office document.
std::string PackageReader::officeDocumentPart() {
  // The usual place, used when the root relationships are missing or name no part that exists.
  std::string workbookPart = "xl/workbook.xml";
  std::string text;
  zip_.tryRead("_rels/.rels", text);
  if (!text.empty()) {
    pugi::xml_document doc;
    parseXml(doc, text, "_rels/.rels");
    for (pugi::xml_node r = doc.first_child().first_child(); r; r = r.next_sibling())
      if (std::string_view(r.attribute("Type").value()).ends_with("/officeDocument")) {
        std::string t = r.attribute("Target").value();
        if (!t.empty() && t.front() == '/') t.erase(0, 1);
        // Targets that do not exist are passed over; of several that do, the last wins.
        if (zip_.has(t)) workbookPart = t;
      }
  }
  if (!zip_.has(workbookPart)) throwBrokenPackage("the package has no workbook part");
  return workbookPart;
}

// Theme, styles and shared strings, found by relationship type.
SharedParts PackageReader::readSharedParts(Workbook& book, const Relationships& bookRels) {
  std::string stylesPath, stringsPath, themePath;
  for (const auto& [id, rel] : bookRels) {
    const std::string_view type = rel.type;
    if (type.ends_with("/styles")) stylesPath = rel.target;
    if (type.ends_with("/sharedStrings")) stringsPath = rel.target;
    if (type.ends_with("/theme")) themePath = rel.target;
  }
  SharedParts shared;
  ColorTables colors;
  // The order counts: the theme colours must be there for readStyles, which adds the indexed
  // palette to colors, and readSharedStrings needs both for the colours of rich text.
  if (std::string xml; !themePath.empty() && zip_.tryRead(themePath, xml)) colors.theme = readThemeColors(xml);
  if (std::string xml; !stylesPath.empty() && zip_.tryRead(stylesPath, xml))
    shared.styles = readStyles(book, xml, colors);
  if (std::string xml; !stringsPath.empty() && zip_.tryRead(stringsPath, xml))
    shared.strings = readSharedStrings(book.data(), xml, colors);
  return shared;
}

// Sheets in workbook order; chart sheets are kept as parts, dialog and macro sheets left out.
std::vector<int> PackageReader::readSheets(Workbook& book, pugi::xml_node root, const Relationships& bookRels,
                                           const SheetReadContext& context) {
  std::vector<int> sheetIndex;
  for (pugi::xml_node s = child(root, "sheets").first_child(); s; s = s.next_sibling()) {
    if (localName(s.name()) != "sheet") continue;
    stepDone();
    ++sheetsRead_;
    // Tested before the entry is added: with a limit of 10 the eleventh sheet throws. Skipped
    // sheets count as well.
    if (static_cast<int>(sheetIndex.size()) >= limits_.maxSheets) throwTooLarge("it has more than " + std::to_string(limits_.maxSheets) + " sheets");
    // Added before any of the skips below, so that places in sheetIndex match the places of the
    // sheets in the file.
    sheetIndex.push_back(0);
    std::string name = s.attribute("name").value();
    auto target = bookRels.find(relId(s));
    if (target == bookRels.end() || !zip_.has(target->second.target)) continue;
    std::string_view state = s.attribute("state").value();
    if (target->second.type.ends_with("/chartsheet")) {
      if (!Workbook::isValidSheetName(name)) continue;
      // book.sheetCount() records how many worksheets precede the chart sheet, which gives its
      // place among them.
      if (auto part = keptParts_->keepChartSheet(target->second.target))
        book.data().kept.chartSheets.push_back(
            {name, state == "hidden" || state == "veryHidden" ? std::string(state) : std::string(), book.sheetCount(), *part});
      continue;
    }
    if (isSheetWithoutCells(target->second.type)) continue;
    // A worksheet with an unusable name fails the whole read, whereas a chart sheet with one is
    // only left out.
    std::string problem = book.sheetNameProblem(name);
    if (!problem.empty()) throwBrokenPackage("sheet name \"" + name + "\": " + problem);
    Sheet& sheet = book.addSheet(name);
    // Model indexes start at 1, which leaves 0 for skipped: a worksheet, a chart sheet and a
    // worksheet give {1, 0, 2}.
    sheetIndex.back() = book.sheetCount();
    if (state == "hidden") sheet.setVisibility(SheetVisibility::Hidden);
    if (state == "veryHidden") sheet.setVisibility(SheetVisibility::VeryHidden);
    readSheet(sheet, target->second.target, context);
  }
  return sheetIndex;
}

// One worksheet part, then the pictures of its drawings.
void PackageReader::readSheet(Sheet& sheet, const std::string& part, const SheetReadContext& context) {
  SheetReferences refs;
  {
    // The block frees the sheet's text before pictures and tables are loaded; refs holds strings
    // of its own.
    std::string xml = zip_.read(part);
    refs = readWorksheet(sheet, xml, part, context);
  }
  // Stands before the early return because comments and pivot tables do not show in refs.
  readKeptOfSheet(sheet, part, refs);
  // Also spares the call of relsOf, which would throw on broken relationships that nothing here
  // needs.
  if (refs.drawingId.empty() && refs.headerDrawingId.empty() && refs.tableIds.empty()) return;
  const Relationships sheetRels = relsOf(part);
  for (const std::string& id : refs.tableIds) readTable(sheet, sheetRels, id);
  auto loader = [this](const std::string& path) { return image(path); };
  if (auto d = sheetRels.find(refs.drawingId); !refs.drawingId.empty() && d != sheetRels.end()) {
    std::string dx;
    const std::string& path = d->second.target;
    if (zip_.tryRead(path, dx)) readDrawing(sheet, dx, path, relsOf(path), loader);
  }
  if (auto d = sheetRels.find(refs.headerDrawingId); !refs.headerDrawingId.empty() && d != sheetRels.end()) {
    std::string dx;
    const std::string& path = d->second.target;
    if (zip_.tryRead(path, dx)) readHeaderDrawing(sheet, dx, path, relsOf(path), loader);
  }
}

// Comments, the anchors of the drawing that are not pictures, and pivot tables.
// Broken relationships of the sheet cost these, not the sheet.
void PackageReader::readKeptOfSheet(Sheet& sheet, const std::string& part, const SheetReferences& refs) {
  KeptSheetParts& kept = sheet.keptParts();
  // The raw form, as Relationships has no external entries and hyperlinks need them.
  const auto rels = keptParts_->relationshipsOf(part);
  // Settled before the loop, since the drawing of the comments may be listed ahead of the comments
  // themselves.
  const bool commented = std::any_of(rels.begin(), rels.end(), [](const RawRelationship& r) { return r.type.ends_with("/comments"); });
  for (const RawRelationship& rel : rels) {
    if (rel.external) {
      // index is the place of the link in kept.hyperlinks; several cells may share one
      // relationship id, so the loop does not stop at the first match.
      for (const auto& [index, id] : refs.hyperlinkIds)
        if (id == rel.id && rel.type.ends_with("/hyperlink")) kept.hyperlinks[index].target = rel.target;
      continue;
    }
    std::string xml;
    if (rel.type.ends_with("/comments")) {
      if (zip_.tryRead(rel.target, xml)) readKeptComments(kept, xml);
    } else if (commented && rel.type.ends_with("/vmlDrawing") && rel.id != refs.headerDrawingId) {
      // The text is dropped at once; reading it keeps the part out of the unread entries that
      // noteLeftOut lists.
      zip_.tryRead(rel.target, xml);  // the comments' boxes: a write draws them anew
    } else if (rel.type.ends_with("/pivotTable")) {
      if (auto index = keptParts_->keep(rel.target)) kept.pivotTables.push_back({rel.id, rel.type, *index, {}});
    } else if (rel.id == refs.drawingId && rel.type.ends_with("/drawing")) {
      // readSheet reads the same part again with readDrawing, for its pictures.
      if (zip_.tryRead(rel.target, xml)) readKeptAnchors(kept, xml, rel.target, keptParts_->relationshipsOf(rel.target), *keptParts_);
    }
  }
}

// A table part travels as it is, with the parts of its query if it has one.
void PackageReader::readTable(Sheet& sheet, const Relationships& sheetRels, const std::string& id) {
  auto rel = sheetRels.find(id);
  if (rel == sheetRels.end() || !rel->second.type.ends_with("/table")) return;
  std::string xml;
  const std::string& path = rel->second.target;
  if (!zip_.tryRead(path, xml)) return;
  // Without its query a query's table stays as a plain table: formulas name it.
  auto links = keptParts_->keepAll(keptParts_->relationshipsOf(path));
  // Without a value from keepAll the table gets an empty list of links, and its XML must lose the
  // query to match.
  if (!links) {
    links.emplace();
    xml = tableXmlWithoutQuery(xml);
  }
  pugi::xml_document doc;
  // Parses a copy, as xml itself is moved into the model below. A table that is broken or has no
  // readable range is dropped without an error.
  if (!doc.load_buffer(xml.data(), xml.size())) return;
  const pugi::xml_node table = doc.document_element();
  if (std::string_view(table.name()) != "table") return;
  const std::optional<CellRange> ref = parseRangeName(table.attribute("ref").value());
  if (!ref) return;
  sheet.keptParts().tables.push_back({std::move(xml), *ref, std::move(*links)});
}

// The active tab counts the skipped sheets too.
void PackageReader::readActiveSheet(Workbook& book, pugi::xml_node root, const std::vector<int>& sheetIndex) {
  // With sheets {1, 0, 2}, tab 2 activates model sheet 2. Tab 1 is a skipped sheet and, like a tab
  // out of range, leaves sheet 1 active.
  const long long tab = attribute(child(child(root, "bookViews"), "workbookView"), "activeTab").as_llong(0);
  int active = 1;
  if (tab >= 0 && static_cast<std::size_t>(tab) < sheetIndex.size() && sheetIndex[static_cast<std::size_t>(tab)])
    active = sheetIndex[static_cast<std::size_t>(tab)];
  book.setActiveSheet(active);
}

// "'S'!$A:$B,'S'!$1:$2" (either part alone too) into the page setup's title rows and
// columns; false for any other form, which then stays a plain name.
bool readPrintTitles(std::string_view formula, PageSetup& page) {
  std::optional<std::pair<int, int>> rows, columns;
  bool quoted = false;
  std::size_t start = 0;
  // Runs one step past the end, so that the last part is handled without a comma after it.
  for (std::size_t i = 0; i <= formula.size(); ++i) {
    // Commas inside a quoted sheet name do not split. A doubled quote flips the flag twice and
    // leaves it as it was.
    if (i < formula.size() && formula[i] == '\'') quoted = !quoted;
    if (i < formula.size() && (quoted || formula[i] != ',')) continue;
    std::string_view part = formula.substr(start, i - start);
    start = i + 1;
    // The last mark, as a quoted sheet name may contain one itself.
    const auto bang = part.rfind('!');
    if (bang != std::string_view::npos) part.remove_prefix(bang + 1);
    const auto range = parseRangeName(part);
    if (!range) return false;
    // A range over all columns gives title rows: "$1:$2" becomes {1, 2}. A second range of the
    // same kind ends in false.
    if (range->firstColumn == 1 && range->lastColumn == kMaxColumns && !rows)
      rows = std::pair{range->firstRow, range->lastRow};
    else if (range->firstRow == 1 && range->lastRow == kMaxRows && !columns)
      columns = std::pair{range->firstColumn, range->lastColumn};
    else
      return false;
  }
  // Set only after each part has been understood, so a false result leaves page untouched.
  page.titleRows = rows;
  page.titleColumns = columns;
  return true;
}

// Defined names; a sheet's print area and print titles go to its page setup.
void PackageReader::readDefinedNames(Workbook& book, pugi::xml_node root, const std::vector<int>& sheetIndex) {
  for (pugi::xml_node n = child(root, "definedNames").first_child(); n; n = n.next_sibling()) {
    if (localName(n.name()) != "definedName") continue;
    DefinedName dn{n.attribute("name").value(), n.child_value(), n.attribute("hidden").as_bool()};
    if (!dn.formula.empty() && dn.formula.front() == '=') dn.formula.erase(0, 1);
    int index = 0;  // the workbook's own
    if (pugi::xml_attribute local = n.attribute("localSheetId")) {
      const long long position = local.as_llong(-1);
      if (position < 0 || static_cast<std::size_t>(position) >= sheetIndex.size()) continue;
      // localSheetId counts the file's sheets, skipped ones included, so it goes through
      // sheetIndex as the active tab does.
      index = sheetIndex[static_cast<std::size_t>(position)];
      if (index == 0) continue;  // a name of a skipped sheet
    }
    if (dn.name == "_xlnm.Print_Area" && index) {
      // 'Sheet'!$A$1:$D$9 becomes the page setup's print area; other forms stay names.
      auto bang = dn.formula.rfind('!');
      // A comma means several areas, which a single range cannot hold; such a formula stays a
      // name.
      if (bang != std::string::npos && dn.formula.find(',') == std::string::npos) {
        if (auto range = parseRangeName(std::string_view(dn.formula).substr(bang + 1))) {
          book.sheet(index).pageSetup().printArea = range;
          continue;
        }
      }
    }
    // Has to come before dn is moved away below.
    if (dn.name == "_xlnm.Print_Titles" && index && readPrintTitles(dn.formula, book.sheet(index).pageSetup())) continue;
    if (index)
      book.sheet(index).definedNames().push_back(std::move(dn));
    else
      book.definedNames().push_back(std::move(dn));
  }
}

// Document properties.
void PackageReader::readProperties(Workbook& book) {
  std::string core;
  if (zip_.tryRead("docProps/core.xml", core)) {
    pugi::xml_document doc;
    // Not parseXml: broken properties are skipped instead of failing the read.
    if (doc.load_buffer_inplace(core.data(), core.size())) {
      pugi::xml_node c = doc.document_element();
      DocumentProperties& p = book.properties();
      // Found by local name, so "dc:title" matches. A missing element gives a null node, whose
      // text is empty.
      p.title = child(c, "title").child_value();
      p.subject = child(c, "subject").child_value();
      p.author = child(c, "creator").child_value();
      p.lastModifiedBy = child(c, "lastModifiedBy").child_value();
      p.created = child(c, "created").child_value();
      p.modified = child(c, "modified").child_value();
    }
  }
  std::string app;
  if (zip_.tryRead("docProps/app.xml", app)) {
    pugi::xml_document doc;
    if (doc.load_buffer_inplace(app.data(), app.size()))
      book.properties().company = child(doc.document_element(), "Company").child_value();
  }
}

}  // namespace

// Besides a stop asked for by step, standard exceptions leave here as a broken-package error, so
// callers need not know what the parsers throw.
Workbook readXlsxBytes(std::string_view bytes, const XlsxReadLimits& limits, const XlsxReadStep& step) {
  try {
    return PackageReader(bytes, limits, step).read();
  } catch (const ETolvaException&) {
    throw;
  } catch (const XlsxReadStopped&) {
    // Passed on unchanged, so that the caller can tell a stopped read from a broken file.
    throw;
  } catch (const std::bad_alloc&) {
    // bad_alloc derives from std::exception and has to be caught ahead of it to get its own text.
    throwBrokenPackage("not enough memory to read it");
  } catch (const std::exception& e) {
    throwBrokenPackage(e.what());
  }
}

// Loads the whole file into memory first; bytes stays alive until the reader is done with its view
// of it.
Workbook readXlsxFile(const std::string& path, const XlsxReadLimits& limits, const XlsxReadStep& step) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly))
    throw ETolvaException(TError::Err_Unable_Read_File, {path, file.errorString().toStdString()});
  const qint64 size = file.size();
  // Tested before the buffer is allocated. The limit for the unpacked total serves for the file's
  // own size too.
  if (size < 0 || static_cast<std::uint64_t>(size) > limits.maxTotalSize)
    throw ETolvaException(TError::Err_Unable_Read_File, {path, "The file is too large for a workbook"});
  std::string bytes(static_cast<std::size_t>(size), '\0');
  // A short read counts as a failure, since the rest of the buffer would be zeros.
  if (file.read(bytes.data(), size) != size)
    throw ETolvaException(TError::Err_Unable_Read_File, {path, file.errorString().toStdString()});
  try {
    return readXlsxBytes(bytes, limits, step);
  } catch (const ETolvaException& e) {
    // Puts the path in front of the texts of the inner error, which readXlsxBytes cannot name.
    // XlsxReadStopped is not caught and passes through.
    std::vector<std::string> texts{path};
    texts.insert(texts.end(), e.Texts().begin(), e.Texts().end());
    throw ETolvaException(TError::Err_Unable_Read_File, texts);
  }
}

}  // namespace workbook

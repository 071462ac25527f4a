// XLSX reading: the package, its relationships and the workbook part; the parts of
// styles, strings, sheets and drawings are read by their own units.
#include "workbook/xlsx_reader.h"

#include <QFile>
#include <cstring>

#include "foundation/tolva_exception.h"
#include "workbook/workbook_data.h"
#include "workbook/xlsx_read_parts.h"
#include "workbook/zip_package.h"

namespace workbook {

namespace detail {

std::string_view localName(const char* name) {
  std::string_view n(name);
  auto colon = n.find(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

pugi::xml_node child(pugi::xml_node node, std::string_view local) {
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && localName(c.name()) == local) return c;
  return {};
}

pugi::xml_attribute attribute(pugi::xml_node node, std::string_view local) {
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
    if (std::string_view(a.name()) == local) return a;
  return {};
}

std::string relId(pugi::xml_node node) {
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    std::string_view n(a.name());
    if (n.size() > 3 && n.substr(n.size() - 3) == ":id") return a.value();
  }
  return {};
}

void parseXml(pugi::xml_document& doc, std::string& text, const std::string& partName) {
  auto result = doc.load_buffer_inplace(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto);
  if (!result)
    throwBrokenPackage(partName + " is not well-formed XML (" + result.description() + " at byte " +
                       std::to_string(result.offset) + ")");
}

std::string partFolder(const std::string& part) {
  auto slash = part.rfind('/');
  return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

namespace {
// Resolves "../media/x.png" against a folder; "/xl/x" is absolute.
std::string resolveTarget(const std::string& folder, std::string_view target) {
  std::string path = target.starts_with('/') ? std::string(target.substr(1)) : folder + std::string(target);
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    auto slash = path.find('/', start);
    std::string piece = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (piece == "..") {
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
}  // namespace

Relationships readRelationships(const std::string& xml, const std::string& sourcePart) {
  Relationships rels;
  std::string text = xml;
  pugi::xml_document doc;
  parseXml(doc, text, sourcePart);
  const std::string folder = partFolder(sourcePart);
  const std::string relFolder = folder.ends_with("_rels/") ? folder.substr(0, folder.size() - 6) : folder;
  for (pugi::xml_node r = doc.first_child().first_child(); r; r = r.next_sibling()) {
    if (localName(r.name()) != "Relationship") continue;
    if (std::string_view(r.attribute("TargetMode").value()) == "External") continue;
    rels[r.attribute("Id").value()] = resolveTarget(relFolder, r.attribute("Target").value());
  }
  return rels;
}

}  // namespace detail

namespace {

using namespace detail;

std::string relsPathOf(const std::string& part) {
  return partFolder(part) + "_rels/" + part.substr(partFolder(part).size()) + ".rels";
}

class PackageReader {
 public:
  PackageReader(std::string_view bytes, const XlsxReadLimits& limits)
      : limits_(limits),
        zip_(bytes, {limits.maxPartSize, limits.maxTotalSize, limits.maxCompressionRatio, limits.maxEntries}) {}

  Workbook read();

 private:
  Relationships relsOf(const std::string& part) {
    std::string xml;
    if (!zip_.tryRead(relsPathOf(part), xml)) return {};
    return readRelationships(xml, relsPathOf(part));
  }
  ImageBytes image(const std::string& path) {
    auto it = images_.find(path);
    if (it != images_.end()) return it->second;
    std::string bytes;
    if (!zip_.tryRead(path, bytes)) return nullptr;
    auto shared = makeImageBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    images_[path] = shared;
    return shared;
  }

  XlsxReadLimits limits_;
  ZipReader zip_;
  std::map<std::string, ImageBytes> images_;
};

Workbook PackageReader::read() {
  std::string workbookPart = "xl/workbook.xml";
  // The root relationships name the office document.
  {
    std::string text;
    zip_.tryRead("_rels/.rels", text);
    if (!text.empty()) {
      pugi::xml_document doc;
      parseXml(doc, text, "_rels/.rels");
      for (pugi::xml_node r = doc.first_child().first_child(); r; r = r.next_sibling())
        if (std::string_view(r.attribute("Type").value()).ends_with("/officeDocument")) {
          std::string t = r.attribute("Target").value();
          if (!t.empty() && t.front() == '/') t.erase(0, 1);
          if (zip_.has(t)) workbookPart = t;
        }
    }
  }
  if (!zip_.has(workbookPart)) throwBrokenPackage("the package has no workbook part");

  const Relationships bookRels = relsOf(workbookPart);
  std::string bookXml = zip_.read(workbookPart);
  pugi::xml_document bookDoc;
  parseXml(bookDoc, bookXml, workbookPart);
  pugi::xml_node root = bookDoc.document_element();
  if (localName(root.name()) != "workbook") throwBrokenPackage(workbookPart + " is no workbook");

  Workbook book;
  WorkbookData& data = book.data();
  const bool date1904 = attribute(child(root, "workbookPr"), "date1904").as_bool();

  // Theme, styles and shared strings by relationship type (known names as fallback).
  std::string stylesPath, stringsPath, themePath;
  {
    std::string relsXml;
    if (zip_.tryRead(relsPathOf(workbookPart), relsXml)) {
      pugi::xml_document doc;
      parseXml(doc, relsXml, relsPathOf(workbookPart));
      for (pugi::xml_node r = doc.first_child().first_child(); r; r = r.next_sibling()) {
        std::string_view type = r.attribute("Type").value();
        auto target = bookRels.find(r.attribute("Id").value());
        if (target == bookRels.end()) continue;
        if (type.ends_with("/styles")) stylesPath = target->second;
        if (type.ends_with("/sharedStrings")) stringsPath = target->second;
        if (type.ends_with("/theme")) themePath = target->second;
      }
    }
  }
  std::vector<std::uint32_t> theme;
  if (std::string xml; !themePath.empty() && zip_.tryRead(themePath, xml)) theme = readThemeColors(xml);
  StyleMap styles;
  if (std::string xml; !stylesPath.empty() && zip_.tryRead(stylesPath, xml)) styles = readStyles(book, xml, theme);
  std::vector<SharedStringEntry> strings;
  if (std::string xml; !stringsPath.empty() && zip_.tryRead(stringsPath, xml))
    strings = readSharedStrings(data, xml, theme);

  // Sheets in workbook order.
  pugi::xml_node sheetsNode = child(root, "sheets");
  std::uint64_t cellBudget = limits_.maxCells;
  SheetReadContext context{styles, strings, date1904, cellBudget};
  int count = 0;
  for (pugi::xml_node s = sheetsNode.first_child(); s; s = s.next_sibling()) {
    if (localName(s.name()) != "sheet") continue;
    if (++count > limits_.maxSheets) throwBrokenPackage("the workbook has too many sheets");
    std::string name = s.attribute("name").value();
    auto target = bookRels.find(relId(s));
    if (target == bookRels.end() || !zip_.has(target->second)) continue;  // chart sheets and the like
    std::string problem = book.sheetNameProblem(name);
    if (!problem.empty()) throwBrokenPackage("sheet name \"" + name + "\": " + problem);
    Sheet& sheet = book.addSheet(name);
    std::string_view state = s.attribute("state").value();
    if (state == "hidden") sheet.setVisibility(SheetVisibility::Hidden);
    if (state == "veryHidden") sheet.setVisibility(SheetVisibility::VeryHidden);

    const std::string part = target->second;
    std::string xml = zip_.read(part);
    SheetReferences refs = readWorksheet(sheet, xml, part, context);
    xml.clear();
    xml.shrink_to_fit();
    if (refs.drawingId.empty() && refs.headerDrawingId.empty()) continue;
    const Relationships sheetRels = relsOf(part);
    auto loader = [this](const std::string& path) { return image(path); };
    if (auto d = sheetRels.find(refs.drawingId); !refs.drawingId.empty() && d != sheetRels.end()) {
      std::string dx;
      if (zip_.tryRead(d->second, dx)) readDrawing(sheet, dx, d->second, relsOf(d->second), loader);
    }
    if (auto d = sheetRels.find(refs.headerDrawingId); !refs.headerDrawingId.empty() && d != sheetRels.end()) {
      std::string dx;
      if (zip_.tryRead(d->second, dx)) readHeaderDrawing(sheet, dx, d->second, relsOf(d->second), loader);
    }
  }
  if (book.sheetCount() == 0) throwBrokenPackage("the workbook has no worksheet");

  // Active sheet and names.
  int active = attribute(child(child(root, "bookViews"), "workbookView"), "activeTab").as_int(0) + 1;
  book.setActiveSheet(active >= 1 && active <= book.sheetCount() ? active : 1);
  for (pugi::xml_node n = child(root, "definedNames").first_child(); n; n = n.next_sibling()) {
    if (localName(n.name()) != "definedName") continue;
    DefinedName dn{n.attribute("name").value(), n.child_value(), n.attribute("hidden").as_bool()};
    if (!dn.formula.empty() && dn.formula.front() == '=') dn.formula.erase(0, 1);
    pugi::xml_attribute local = n.attribute("localSheetId");
    const int sheetIndex = local ? local.as_int(-1) + 1 : 0;
    if (local && (sheetIndex < 1 || sheetIndex > book.sheetCount())) continue;
    if (dn.name == "_xlnm.Print_Area" && sheetIndex) {
      // 'Sheet'!$A$1:$D$9 becomes the page setup's print area; other forms stay names.
      auto bang = dn.formula.rfind('!');
      if (bang != std::string::npos && dn.formula.find(',') == std::string::npos) {
        if (auto range = parseRangeName(std::string_view(dn.formula).substr(bang + 1))) {
          book.sheet(sheetIndex).pageSetup().printArea = range;
          continue;
        }
      }
    }
    if (sheetIndex)
      book.sheet(sheetIndex).definedNames().push_back(std::move(dn));
    else
      book.definedNames().push_back(std::move(dn));
  }

  // Document properties.
  std::string core;
  if (zip_.tryRead("docProps/core.xml", core)) {
    pugi::xml_document doc;
    if (doc.load_buffer_inplace(core.data(), core.size())) {
      pugi::xml_node c = doc.document_element();
      DocumentProperties& p = book.properties();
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
  return book;
}

}  // namespace

Workbook readXlsxBytes(std::string_view bytes, const XlsxReadLimits& limits) {
  try {
    return PackageReader(bytes, limits).read();
  } catch (const ETolvaException&) {
    throw;
  } catch (const std::bad_alloc&) {
    throwBrokenPackage("not enough memory to read it");
  } catch (const std::exception& e) {
    throwBrokenPackage(e.what());
  }
}

Workbook readXlsxFile(const std::string& path, const XlsxReadLimits& limits) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly))
    throw ETolvaException(TError::Err_Unable_Read_File, {path, file.errorString().toStdString()});
  const qint64 size = file.size();
  if (size < 0 || static_cast<std::uint64_t>(size) > limits.maxTotalSize)
    throw ETolvaException(TError::Err_Unable_Read_File, {path, "The file is too large for a workbook"});
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (file.read(bytes.data(), size) != size)
    throw ETolvaException(TError::Err_Unable_Read_File, {path, file.errorString().toStdString()});
  try {
    return readXlsxBytes(bytes, limits);
  } catch (const ETolvaException& e) {
    std::vector<std::string> texts{path};
    texts.insert(texts.end(), e.Texts().begin(), e.Texts().end());
    throw ETolvaException(TError::Err_Unable_Read_File, texts);
  }
}

}  // namespace workbook

// XLSX writing: the package parts around the sheets, written into memory and then
// to a temporary file that replaces the target only when complete.
#include "workbook/xlsx_writer.h"

#include <QDateTime>
#include <algorithm>
#include <QFile>
#include <QSaveFile>
#include <set>

#include "foundation/tolva_exception.h"
#include "workbook/workbook_data.h"
#include "workbook/xlsx_kept_writer.h"
#include "workbook/xlsx_parts.h"
#include "workbook/zip_package.h"

namespace workbook {

using namespace detail;

namespace {

// XML allows nothing before its declaration, not even a blank, so this must be the first text put
// into a part's buffer.
constexpr std::string_view kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// Qt writes a UTC time in this format with a trailing Z and whole seconds, as in
// "2024-05-01T12:00:00Z", which is the W3CDTF form the core properties declare.
std::string nowIso() {
  return QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
}

// Must run after the sheets' parts are built and before writeXlsxBytes moves them into the
// package: it decides from the non-empty strings in sheets and from the collected media which
// types to declare. The numbers it puts into part names have to match those used when the parts
// are added.
std::string contentTypes(const Workbook& book, const std::vector<SheetParts>& sheets, const MediaSet& media,
                         bool macros, const std::vector<std::string>& keptNames) {
  XmlText x;
  x.raw(kXmlHead).raw("<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">");
  x.raw("<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>");
  x.raw("<Default Extension=\"xml\" ContentType=\"application/xml\"/>");
  // The set reduces the images to their kinds, so ten pictures of one kind give one Default entry;
  // a file extension may be declared only once.
  std::set<ImageKind> kinds;
  for (const auto& m : media.items()) kinds.insert(m.kind);
  for (ImageKind k : kinds)
    x.raw("<Default").attr("Extension", imageExtension(k)).attr("ContentType", imageContentType(k)).raw("/>");
  bool vml = false;
  // Both sorts of VML, a sheet's own and that of its comments, are covered by one Default for the
  // extension, so no Override per part is needed.
  for (const auto& s : sheets) vml = vml || !s.vml.empty() || !s.commentsVml.empty();
  if (vml) x.raw("<Default Extension=\"vml\" ContentType=\"application/vnd.openxmlformats-officedocument.vmlDrawing\"/>");
  // A workbook with macros says so in its type; readers refuse the project otherwise.
  if (macros) {
    x.raw("<Default Extension=\"bin\" ContentType=\"application/vnd.ms-office.vbaProject\"/>");
    x.raw("<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.ms-excel.sheet.macroEnabled.main+xml\"/>");
  } else {
    x.raw("<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>");
  }
  for (std::size_t i = 1; i <= book.data().kept.externalLinks.size(); ++i)
    x.raw("<Override").attr("PartName", "/xl/externalLinks/externalLink" + std::to_string(i) + ".xml")
        .raw(" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.externalLink+xml\"/>");
  // Tables are numbered through the whole workbook, not per sheet: with two tables on sheet 1 and
  // one on sheet 2 the parts are table1, table2 and table3. The loop that adds the table parts
  // counts in the same order.
  int table = 1;
  for (const auto& s : sheets)
    for (std::size_t k = 0; k < s.tables.size(); ++k)
      x.raw("<Override").attr("PartName", "/xl/tables/table" + std::to_string(table++) + ".xml")
          .raw(" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.table+xml\"/>");
  // Worksheet, drawing and comments parts carry the model's 1-based sheet number, so gaps are
  // normal: if only sheet 3 has a drawing, the package holds drawing3.xml alone. The sheets vector
  // is 0-based, hence i - 1.
  for (int i = 1; i <= book.sheetCount(); ++i) {
    x.raw("<Override").attr("PartName", "/xl/worksheets/sheet" + std::to_string(i) + ".xml");
    x.raw(" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>");
    if (!sheets[i - 1].drawing.empty()) {
      x.raw("<Override").attr("PartName", "/xl/drawings/drawing" + std::to_string(i) + ".xml");
      x.raw(" ContentType=\"application/vnd.openxmlformats-officedocument.drawing+xml\"/>");
    }
    if (!sheets[i - 1].comments.empty()) {
      x.raw("<Override").attr("PartName", "/xl/comments" + std::to_string(i) + ".xml");
      x.raw(" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.comments+xml\"/>");
    }
  }
  writeKeptContentTypes(x, book.data().kept, keptNames);
  x.raw("<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>");
  x.raw("<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>");
  x.raw("<Override PartName=\"/docProps/core.xml\" ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>");
  x.raw("<Override PartName=\"/docProps/app.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>");
  x.raw("</Types>");
  // str() returns a reference to the buffer, so without the move the return would copy the whole
  // part.
  return std::move(x.str());
}

std::string rootRels() {
  XmlText x;
  x.raw(kXmlHead).raw("<Relationships").attr("xmlns", kNsPkgRel).raw('>');
  x.raw("<Relationship Id=\"rId1\"").attr("Type", kRelOfficeDocument).raw(" Target=\"xl/workbook.xml\"/>");
  x.raw("<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" Target=\"docProps/core.xml\"/>");
  x.raw("<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties\" Target=\"docProps/app.xml\"/>");
  x.raw("</Relationships>");
  return std::move(x.str());
}

// Empty properties are left out instead of being written as empty elements, but the two dates are
// always there, filled with the present time where the workbook has none.
std::string coreProps(const DocumentProperties& p) {
  XmlText x;
  x.raw(kXmlHead).raw("<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
                      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
                      "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">");
  if (!p.title.empty()) x.raw("<dc:title>").text(p.title).raw("</dc:title>");
  if (!p.subject.empty()) x.raw("<dc:subject>").text(p.subject).raw("</dc:subject>");
  if (!p.author.empty()) x.raw("<dc:creator>").text(p.author).raw("</dc:creator>");
  if (!p.lastModifiedBy.empty()) x.raw("<cp:lastModifiedBy>").text(p.lastModifiedBy).raw("</cp:lastModifiedBy>");
  // Taken once, so that a workbook with neither date gets the same time for created and modified,
  // even when the clock moves on between the two lines.
  const std::string now = nowIso();
  x.raw("<dcterms:created xsi:type=\"dcterms:W3CDTF\">").text(p.created.empty() ? now : p.created).raw("</dcterms:created>");
  x.raw("<dcterms:modified xsi:type=\"dcterms:W3CDTF\">").text(p.modified.empty() ? now : p.modified).raw("</dcterms:modified>");
  x.raw("</cp:coreProperties>");
  return std::move(x.str());
}

std::string appProps(const DocumentProperties& p) {
  XmlText x;
  x.raw(kXmlHead).raw("<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">");
  x.raw("<Application>Tolva</Application>");
  if (!p.company.empty()) x.raw("<Company>").text(p.company).raw("</Company>");
  x.raw("</Properties>");
  return std::move(x.str());
}

// The sheets in the file's order: the worksheets in the model's, each kept chart sheet
// after the worksheet it followed. A chart sheet whose part is not written, or whose
// name a worksheet now has, stays out.
struct SheetOrder {
  struct Entry {
    int sheet = 0;  // the model's sheet index; 0 for a chart sheet
    int chart = -1;  // index in the kept chart sheets
  };
  std::vector<Entry> entries;
  std::vector<int> fileIndex;  // by the model's sheet index: the 0-based place in the file
};

// Merges worksheets and kept chart sheets into one list and notes where each worksheet lands. With
// two worksheets and a chart sheet that followed the first, entries holds sheet 1, the chart,
// sheet 2, and fileIndex is {0, 0, 2}. Both workbookPart and workbookRels call it with the same
// arguments and so agree on which chart sheets exist.
SheetOrder sheetOrder(const Workbook& book, const std::vector<std::string>& keptNames) {
  const auto& charts = book.data().kept.chartSheets;
  const int count = book.sheetCount();
  SheetOrder order;
  // One element more than there are sheets, because the model counts sheets from 1; element 0 is
  // only filler.
  order.fileIndex.assign(static_cast<std::size_t>(count) + 1, 0);
  auto chartsAfter = [&](int sheet) {
    for (std::size_t k = 0; k < charts.size(); ++k) {
      const auto& c = charts[k];
      // The clamp brings a position outside the present workbook back to its nearest end: with two
      // sheets, a chart sheet recorded after sheet 9 goes after sheet 2. As the clamped value
      // equals exactly one index from 0 to count, no chart sheet is listed twice. An empty kept
      // name means that the part is not written.
      if (std::clamp(c.after, 0, count) != sheet || keptNames[static_cast<std::size_t>(c.part)].empty()) continue;
      // Sheet names must be unique in a workbook, so the worksheet wins over the kept chart sheet.
      if (book.findSheet(c.name)) continue;
      order.entries.push_back({0, static_cast<int>(k)});
    }
  };
  // Index 0 stands for chart sheets that come before the first worksheet.
  chartsAfter(0);
  for (int i = 1; i <= count; ++i) {
    // Read before the worksheet is appended, so the present length of the list is the place it is
    // about to take.
    order.fileIndex[static_cast<std::size_t>(i)] = static_cast<int>(order.entries.size());
    order.entries.push_back({i, -1});
    chartsAfter(i);
  }
  return order;
}

// Writes the elements in the order the schema fixes: workbookPr, protection, bookViews, sheets,
// externalReferences, definedNames, calcPr, pivotCaches. Spreadsheet programs may reject a
// workbook whose elements are swapped, so a new one has to go in at its proper place. The r:id
// values used here must each have a counterpart in workbookRels.
std::string workbookPart(const Workbook& book, bool macros, const std::vector<std::string>& keptNames) {
  const SheetOrder order = sheetOrder(book, keptNames);
  auto fileIndex = [&](int sheet) { return order.fileIndex[static_cast<std::size_t>(sheet)]; };
  XmlText x;
  x.raw(kXmlHead).raw("<workbook").attr("xmlns", kNsMain).attr("xmlns:r", kNsRel).raw('>');
  x.raw("<workbookPr");
  if (const std::string& code = book.data().kept.codeName; !code.empty() && macros) x.attr("codeName", code);
  // The kept protection goes in as raw markup, without escaping, so it has to be a complete
  // element or empty.
  x.raw("/>").raw(book.data().kept.protection).raw("<bookViews><workbookView");
  // The tab counts places in the file, chart sheets included, while the model counts worksheets
  // from 1. An active index below 1 falls back to the first worksheet. Place 0 is the attribute's
  // default and is not written.
  if (fileIndex(std::max(book.activeSheetIndex(), 1)) > 0) x.attr("activeTab", fileIndex(std::max(book.activeSheetIndex(), 1)));
  x.raw("/></bookViews><sheets>");
  for (const auto& e : order.entries) {
    if (e.chart >= 0) {
      const auto& c = book.data().kept.chartSheets[static_cast<std::size_t>(e.chart)];
      // Worksheets use the ids 1 to sheetCount, so chart sheets continue above them: with 3
      // worksheets, the kept chart sheet at index 0 gets sheetId 4. The id follows the index in
      // the kept list, so a chart sheet left out leaves a gap but never causes a clash.
      x.raw("<sheet").attr("name", c.name).attr("sheetId", book.sheetCount() + 1 + e.chart);
      if (!c.state.empty()) x.attr("state", c.state);
      x.attr("r:id", "rIdChartSheet" + std::to_string(e.chart + 1)).raw("/>");
      continue;
    }
    const Sheet& s = book.sheet(e.sheet);
    x.raw("<sheet").attr("name", s.name()).attr("sheetId", e.sheet);
    if (s.visibility() == SheetVisibility::Hidden) x.raw(" state=\"hidden\"");
    if (s.visibility() == SheetVisibility::VeryHidden) x.raw(" state=\"veryHidden\"");
    x.attr("r:id", "rId" + std::to_string(e.sheet)).raw("/>");
  }
  x.raw("</sheets>");
  const auto& links = book.data().kept.externalLinks;
  if (!links.empty()) {
    x.raw("<externalReferences>");
    for (std::size_t i = 1; i <= links.size(); ++i) x.raw("<externalReference r:id=\"rIdLink").integer(static_cast<long long>(i)).raw("\"/>");
    x.raw("</externalReferences>");
  }
  // The names are gathered in a buffer of their own because an empty definedNames element is not
  // valid; whether there are any is known only after all sheets have been visited.
  XmlText names;
  for (const auto& n : book.definedNames()) {
    names.raw("<definedName").attr("name", n.name);
    if (n.hidden) names.raw(" hidden=\"1\"");
    names.raw('>').text(n.formula).raw("</definedName>");
  }
  for (int i = 1; i <= book.sheetCount(); ++i) {
    const Sheet& s = book.sheet(i);
    if (const auto& area = s.pageSetup().printArea) {
      // localSheetId is the 0-based place in the file, not the model's index. If a chart sheet
      // stands between worksheets 1 and 2, the second worksheet has localSheetId 2, and using i -
      // 1 would tie the print area to the chart sheet.
      names.raw("<definedName name=\"_xlnm.Print_Area\"").attr("localSheetId", fileIndex(i)).raw('>');
      names.text(detail::quoteSheetName(s.name()) + "!" + rangeName(*area, true)).raw("</definedName>");
    }
    const auto& rows = s.pageSetup().titleRows;
    const auto& columns = s.pageSetup().titleColumns;
    if (rows || columns) {
      // Columns first, then rows: "'S'!$A:$B,'S'!$1:$2".
      std::string titles;
      if (columns)
        titles = detail::quoteSheetName(s.name()) + "!$" + columnName(columns->first) + ":$" + columnName(columns->second);
      if (rows) {
        // The comma joins the two references only when columns were written before; with rows
        // alone the text starts directly with the sheet name.
        if (!titles.empty()) titles += ',';
        titles += detail::quoteSheetName(s.name()) + "!$" + std::to_string(rows->first) + ":$" + std::to_string(rows->second);
      }
      names.raw("<definedName name=\"_xlnm.Print_Titles\"").attr("localSheetId", fileIndex(i)).raw('>');
      names.text(titles).raw("</definedName>");
    }
    for (const auto& n : s.definedNames()) {
      names.raw("<definedName").attr("name", n.name).attr("localSheetId", fileIndex(i));
      if (n.hidden) names.raw(" hidden=\"1\"");
      names.raw('>').text(n.formula).raw("</definedName>");
    }
  }
  // Added with raw because the texts inside were escaped when they went into the buffer; escaping
  // again would spoil the tags.
  if (!names.str().empty()) x.raw("<definedNames>").raw(names.str()).raw("</definedNames>");
  x.raw("<calcPr calcId=\"191029\"/>");
  // Only the caches a written pivot table uses.
  const auto& caches = book.data().kept.pivotCaches;
  // A cache counts as written when its part has a kept name. The check comes first so that no
  // empty pivotCaches element is produced.
  if (std::any_of(caches.begin(), caches.end(), [&](const auto& c) { return !keptNames[static_cast<std::size_t>(c.part)].empty(); })) {
    x.raw("<pivotCaches>");
    for (std::size_t i = 0; i < caches.size(); ++i)
      if (!keptNames[static_cast<std::size_t>(caches[i].part)].empty())
        x.raw("<pivotCache").attr("cacheId", caches[i].cacheId).attr("r:id", "rIdPivot" + std::to_string(i + 1)).raw("/>");
    x.raw("</pivotCaches>");
  }
  x.raw("</workbook>");
  return std::move(x.str());
}

// Gives every r:id of workbookPart its target. Worksheets take rId1 to rIdN, the fixed parts the
// numbers after them, and the kept parts use ids with a word in them, such as rIdLink1, which
// cannot collide with the numbered ones however many sheets there are.
std::string workbookRels(const Workbook& book, bool macros, const std::vector<std::string>& keptNames) {
  XmlText x;
  x.raw(kXmlHead).raw("<Relationships").attr("xmlns", kNsPkgRel).raw('>');
  for (int i = 1; i <= book.sheetCount(); ++i)
    x.raw("<Relationship").attr("Id", "rId" + std::to_string(i)).attr("Type", kRelWorksheet)
        .attr("Target", "worksheets/sheet" + std::to_string(i) + ".xml").raw("/>");
  const int n = book.sheetCount();
  // With 3 sheets the styles get rId4, the shared strings rId5 and the macro project rId6. Nothing
  // in the workbook part refers to these ids; programs find the parts by relationship type.
  x.raw("<Relationship").attr("Id", "rId" + std::to_string(n + 1)).attr("Type", kRelStyles).raw(" Target=\"styles.xml\"/>");
  x.raw("<Relationship").attr("Id", "rId" + std::to_string(n + 2)).attr("Type", kRelSharedStrings)
      .raw(" Target=\"sharedStrings.xml\"/>");
  if (macros)
    x.raw("<Relationship").attr("Id", "rId" + std::to_string(n + 3)).attr("Type", kRelVbaProject)
        .raw(" Target=\"vbaProject.bin\"/>");
  for (const auto& e : sheetOrder(book, keptNames).entries)
    if (e.chart >= 0)
      x.raw("<Relationship").attr("Id", "rIdChartSheet" + std::to_string(e.chart + 1)).attr("Type", kRelChartsheet)
          .attr("Target", relativeTarget("xl/workbook.xml",
                                         keptNames[static_cast<std::size_t>(book.data().kept.chartSheets[static_cast<std::size_t>(e.chart)].part)]))
          .raw("/>");
  for (std::size_t i = 1; i <= book.data().kept.externalLinks.size(); ++i)
    x.raw("<Relationship").attr("Id", "rIdLink" + std::to_string(i)).attr("Type", kRelExternalLink)
        .attr("Target", "externalLinks/externalLink" + std::to_string(i) + ".xml").raw("/>");
  const KeptBookParts& kept = book.data().kept;
  // The id uses the index in the full list, skipped caches included, just as workbookPart does: if
  // only the second cache is written, both sides call it rIdPivot2.
  for (std::size_t i = 0; i < kept.pivotCaches.size(); ++i)
    if (const std::string& name = keptNames[static_cast<std::size_t>(kept.pivotCaches[i].part)]; !name.empty())
      x.raw("<Relationship").attr("Id", "rIdPivot" + std::to_string(i + 1)).attr("Type", kRelPivotCache)
          .attr("Target", relativeTarget("xl/workbook.xml", name)).raw("/>");
  // A negative index means that the workbook has no kept connections part.
  if (kept.connections >= 0)
    x.raw("<Relationship Id=\"rIdConnections\"").attr("Type", kRelConnections)
        .attr("Target", relativeTarget("xl/workbook.xml", keptNames[static_cast<std::size_t>(kept.connections)])).raw("/>");
  x.raw("</Relationships>");
  return std::move(x.str());
}

}  // namespace

// First builds all sheets' parts, which also fills the shared strings and the media, and only then
// writes the package-wide parts that depend on them. The entry names used here have to agree with
// those in contentTypes and workbookRels.
std::string writeXlsxBytes(const Workbook& book, const XlsxWriteOptions& options) {
  if (book.sheetCount() == 0)
    throw ETolvaException(TError::Err_report_create, {"A workbook without sheets cannot be saved"});
  SharedStringsBuilder strings(book.data());
  MediaSet media;
  std::vector<SheetParts> sheets;
  sheets.reserve(static_cast<std::size_t>(book.sheetCount()));
  int tables = 1;
  const std::vector<std::string> keptNames = keptPartNames(book);
  int shapeBlock = book.sheetCount() + 1;  // header pictures' drawings take the blocks up to it
  for (int i = 1; i <= book.sheetCount(); ++i) {
    // The first free table number is passed along because table numbers run through the workbook:
    // after a first sheet with two tables the second sheet receives 3.
    sheets.push_back(sheetParts(book, i, strings, media, options.compressionLevel, tables, {keptNames, shapeBlock}));
    tables += static_cast<int>(sheets.back().tables.size());
  }
  // [Content_Types].xml first, as readers that sniff the package expect.
  ZipWriter zip(options.compressionLevel);
  // Decided once and handed to the content types, the workbook part and its relationships, so that
  // they never mention a macro project that is not added below.
  const bool macros = options.keepMacros && !book.data().kept.vbaProject.empty();
  // Has to come before the loops below, which move the sheets' strings out; afterwards the tests
  // for non-empty parts would give wrong answers.
  zip.add("[Content_Types].xml", contentTypes(book, sheets, media, macros, keptNames));
  zip.add("_rels/.rels", rootRels());
  zip.add("docProps/core.xml", coreProps(book.properties()));
  zip.add("docProps/app.xml", appProps(book.properties()));
  zip.add("xl/workbook.xml", workbookPart(book, macros, keptNames));
  zip.add("xl/_rels/workbook.xml.rels", workbookRels(book, macros, keptNames));
  zip.add("xl/styles.xml", stylesPart(book.data()));
  // The table is complete only now, after each sheet has been built with this builder.
  zip.add("xl/sharedStrings.xml", strings.part(options.compressionLevel));
  for (int i = 1; i <= book.sheetCount(); ++i) {
    SheetParts& p = sheets[i - 1];
    const std::string n = std::to_string(i);
    zip.add("xl/worksheets/sheet" + n + ".xml", std::move(p.xml));
    // The parts are tested and then moved, so each text changes hands without a second copy of a
    // possibly large sheet.
    if (!p.rels.empty()) zip.add("xl/worksheets/_rels/sheet" + n + ".xml.rels", std::move(p.rels));
    if (!p.drawing.empty()) {
      zip.add("xl/drawings/drawing" + n + ".xml", std::move(p.drawing));
      zip.add("xl/drawings/_rels/drawing" + n + ".xml.rels", std::move(p.drawingRels));
    }
    if (!p.vml.empty()) {
      zip.add("xl/drawings/vmlDrawing" + n + ".vml", std::move(p.vml));
      zip.add("xl/drawings/_rels/vmlDrawing" + n + ".vml.rels", std::move(p.vmlRels));
    }
    if (!p.comments.empty()) {
      zip.add("xl/comments" + n + ".xml", std::move(p.comments));
      zip.add("xl/drawings/commentsDrawing" + n + ".vml", std::move(p.commentsVml));
    }
  }
  // Runs over the sheets again with t counting across them, the same numbering as in contentTypes.
  // Only the elements of tables were left in place until now, so the sizes still hold; tableRels
  // must have an element for each table, empty where there are no relationships.
  for (int i = 1, t = 1; i <= book.sheetCount(); ++i) {
    SheetParts& p = sheets[i - 1];
    for (std::size_t k = 0; k < p.tables.size(); ++k, ++t) {
      zip.add("xl/tables/table" + std::to_string(t) + ".xml", std::move(p.tables[k]));
      if (!p.tableRels[k].empty()) zip.add("xl/tables/_rels/table" + std::to_string(t) + ".xml.rels", std::move(p.tableRels[k]));
    }
  }
  addKeptParts(zip, book.data().kept, keptNames);
  if (macros) zip.add("xl/vbaProject.bin", book.data().kept.vbaProject);
  const auto& links = book.data().kept.externalLinks;
  for (std::size_t i = 0; i < links.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    zip.add("xl/externalLinks/externalLink" + n + ".xml", links[i].xml);
    if (!links[i].rels.empty()) zip.add("xl/externalLinks/_rels/externalLink" + n + ".xml.rels", links[i].rels);
  }
  for (const auto& m : media.items())
    zip.add(m.name, std::string(reinterpret_cast<const char*>(m.bytes->data()), m.bytes->size()));
  return zip.finish();
}

void writeXlsxFile(const Workbook& book, const std::string& path, const XlsxWriteOptions& options) {
  XlsxWriteOptions chosen = options;
  const QString name = QString::fromStdString(path);
  // Can only switch macros off, never on: "Report.XLSM" keeps them, since case is ignored, while
  // "report.xlsx" loses them even if the caller asked to keep them.
  chosen.keepMacros = options.keepMacros && name.endsWith(".xlsm", Qt::CaseInsensitive);
  // The package is built in full before the file is opened, so a failure while building leaves
  // nothing on disk.
  std::string bytes = writeXlsxBytes(book, chosen);
  QSaveFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly))
    throw ETolvaException(TError::Err_report_create, {path, file.errorString().toStdString()});
  // A short write counts as a failure and skips the commit. Without a commit QSaveFile drops its
  // temporary file when it is destroyed, and the target stays untouched.
  if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) || !file.commit())
    throw ETolvaException(TError::Err_report_create, {path, file.errorString().toStdString()});
}

}  // namespace workbook

// Reads the trailer, the catalogue and the page tree of an uncompressed-object PDF
// (as Qt writes it) and appends new objects, a replaced catalogue, a cross-reference
// section and a trailer pointing back at the previous one.
#include "workbook/pdf_outline.h"

#include <QRegularExpression>

#include "foundation/tolva_exception.h"

namespace workbook {
namespace {

// Extends a finished PDF by appending, so the bytes already there keep their offsets.
// addPdfOutline works from the end of the file: the last startxref and trailer give the object
// numbers, objectBody fetches the catalogue and page tree, and the references in /Kids become the
// page targets. The new objects are then written while their byte offsets are collected for the
// closing cross-reference section.
[[noreturn]] void fail(const std::string& what) {
  throw ETolvaException(TError::Err_report_create, {"PDF bookmarks: " + what});
}

// Finds the key as plain text and reads the digits after any blanks: "/Root 7 0 R" gives 7. A
// missing key or a value that does not start with a digit gives -1.
int numberAfter(const QByteArray& text, const QByteArray& key, qsizetype from = 0) {
  qsizetype at = text.indexOf(key, from);
  if (at < 0) return -1;
  at += key.size();
  while (at < text.size() && (text[at] == ' ' || text[at] == '\r' || text[at] == '\n')) ++at;
  qsizetype end = at;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  if (end == at) return -1;
  return text.mid(at, end - at).toInt();
}

// The body of object n ("<< ... >>" between "n 0 obj" and "endobj"), searched from the end
// so that the latest revision wins.
QByteArray objectBody(const QByteArray& pdf, int n) {
  const QByteArray head = QByteArray::number(n) + " 0 obj";
  qsizetype at = pdf.size();
  while ((at = pdf.lastIndexOf(head, at - 1)) >= 0) {
    // The number must start here: for object 2, the text "12 0 obj" also contains "2 0 obj".
    // Position 0 ends the search before pdf[-1] could be read.
    if (at == 0 || pdf[at - 1] == '\n' || pdf[at - 1] == '\r' || pdf[at - 1] == ' ') break;
  }
  if (at < 0) fail("object " + std::to_string(n) + " not found");
  const qsizetype end = pdf.indexOf("endobj", at);
  if (end < 0) fail("object " + std::to_string(n) + " has no end");
  return pdf.mid(at + head.size(), end - at - head.size()).trimmed();
}

// Hex digits need no escaping of brackets or backslashes. FEFF marks the text as UTF-16, so "Aé"
// becomes <FEFF004100E9>; a character outside the basic plane is written as its two surrogates.
QByteArray utf16Hex(const QString& s) {
  QByteArray out = "<FEFF";
  for (QChar c : s) out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
  return out + ">";
}

}  // namespace

QByteArray addPdfOutline(const QByteArray& pdf, const std::vector<OutlineItem>& items) {
  if (items.empty()) return pdf;
  const qsizetype sx = pdf.lastIndexOf("startxref");
  if (sx < 0) fail("no startxref");
  const int prevXref = numberAfter(pdf, "startxref", sx);
  const qsizetype trailerAt = pdf.lastIndexOf("trailer");
  if (trailerAt < 0 || prevXref < 0) fail("no trailer");
  // Cut off at startxref so that the key searches below stay inside this trailer.
  const QByteArray trailer = pdf.mid(trailerAt, sx - trailerAt);
  const int size = numberAfter(trailer, "/Size");
  const int root = numberAfter(trailer, "/Root");
  const int info = numberAfter(trailer, "/Info");
  if (size <= 0 || root <= 0) fail("trailer without /Size or /Root");

  QByteArray catalog = objectBody(pdf, root);
  const int pagesRoot = numberAfter(catalog, "/Pages");
  if (pagesRoot <= 0) fail("catalogue without /Pages");
  const QByteArray pagesBody = objectBody(pdf, pagesRoot);
  const qsizetype kidsAt = pagesBody.indexOf("/Kids");
  const qsizetype open = pagesBody.indexOf('[', kidsAt), close = pagesBody.indexOf(']', open);
  if (kidsAt < 0 || open < 0 || close < 0) fail("page tree without /Kids");
  std::vector<int> pageObjects;
  static const QRegularExpression kRef(QStringLiteral("(\\d+)\\s+0\\s+R"));
  const QString kids = QString::fromLatin1(pagesBody.mid(open + 1, close - open - 1));
  // Each reference counts as one page, in reading order, so the tree must be flat: "[4 0 R 9 0 R]"
  // makes object 4 page 0 and object 9 page 1.
  for (auto it = kRef.globalMatch(kids); it.hasNext();) pageObjects.push_back(it.next().captured(1).toInt());

  // Objects: the outline root, one per item, then the catalogue again under its own number.
  const int outlineRoot = size;
  // /Size is one above the highest number in use. With /Size 20 and three items the root is 20,
  // the items are 21 to 23 and the new /Size is 24.
  const int firstItem = size + 1;
  const int count = static_cast<int>(items.size());
  QByteArray out = pdf;
  if (!out.endsWith('\n')) out += '\n';
  std::vector<std::pair<int, qsizetype>> offsets;
  // Taken before the object is appended, so the offset points at the first digit of its number.
  offsets.emplace_back(outlineRoot, out.size());
  out += QByteArray::number(outlineRoot) + " 0 obj\n<< /Type /Outlines /First " + QByteArray::number(firstItem) +
         " 0 R /Last " + QByteArray::number(firstItem + count - 1) + " 0 R /Count " + QByteArray::number(count) +
         " >>\nendobj\n";
  for (int i = 0; i < count; ++i) {
    const OutlineItem& item = items[static_cast<std::size_t>(i)];
    const int page = std::clamp(item.page, 0, static_cast<int>(pageObjects.size()) - 1);
    if (pageObjects.empty()) fail("no pages");
    offsets.emplace_back(firstItem + i, out.size());
    out += QByteArray::number(firstItem + i) + " 0 obj\n<< /Title " + utf16Hex(item.title) + " /Parent " +
           QByteArray::number(outlineRoot) + " 0 R";
    if (i > 0) out += " /Prev " + QByteArray::number(firstItem + i - 1) + " 0 R";
    if (i + 1 < count) out += " /Next " + QByteArray::number(firstItem + i + 1) + " 0 R";
    out += " /Dest [" + QByteArray::number(pageObjects[static_cast<std::size_t>(page)]) +
           " 0 R /XYZ null null null] >>\nendobj\n";
  }
  // The last ">>" closes the catalogue itself; dictionaries nested in it close earlier.
  const qsizetype end = catalog.lastIndexOf(">>");
  if (end < 0) fail("catalogue is no dictionary");
  catalog.insert(end, "/Outlines " + QByteArray::number(outlineRoot) + " 0 R\n/PageMode /UseOutlines\n");
  // Added last: the table below takes the catalogue from offsets.back() and the outline objects
  // from the entries before it.
  offsets.emplace_back(root, out.size());
  out += QByteArray::number(root) + " 0 obj\n" + catalog + "\nendobj\n";

  const qsizetype xref = out.size();
  auto entry = [](qsizetype offset) {
    // Every entry must be exactly 20 bytes long, blank and newline included, because readers find
    // entries by multiplication.
    return QByteArray::number(static_cast<qlonglong>(offset)).rightJustified(10, '0') + " 00000 n \n";
  };
  out += "xref\n0 1\n0000000000 65535 f \n";
  out += QByteArray::number(root) + " 1\n" + entry(offsets.back().second);
  out += QByteArray::number(outlineRoot) + " " + QByteArray::number(count + 1) + "\n";
  for (std::size_t i = 0; i + 1 < offsets.size(); ++i) out += entry(offsets[i].second);
  out += "trailer\n<< /Size " + QByteArray::number(size + count + 1) + " /Root " + QByteArray::number(root) + " 0 R";
  if (info > 0) out += " /Info " + QByteArray::number(info) + " 0 R";
  // /Prev leads to the older table, which still locates all the objects not rewritten here.
  out += " /Prev " + QByteArray::number(prevXref) + " >>\nstartxref\n" + QByteArray::number(static_cast<qlonglong>(xref)) +
         "\n%%EOF\n";
  return out;
}

}  // namespace workbook

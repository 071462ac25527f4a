/*
 * Completes an XML package by putting the content of downloaded files into it.
 * FillDocumentationXml parses the text, looks up each referenced record in the download list, and
 * either embeds the file as Base64 or removes the reference. The tree is then written back to text
 * and its declaration repaired. The helpers turn unreadable files and numbers into an empty text
 * and 0, so a bad reference is dropped without stopping the rest.
 */
#include "store/documentation_xml.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>

#include "foundation/log.h"
#include "foundation/text_conversion.h"
#include "store/file_download.h"

namespace {
std::string FileContent(const std::string& path) {
  if (path.empty()) return {};
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  // A file that is missing, unreadable or empty gives an empty text in each case; the caller
  // treats them alike.
  content << in.rdbuf();
  return content.str();
}

std::int64_t FileNumber(const pugi::xml_node& doc) {
  std::int64_t id = 0;
  return TryTextToInt64(doc.child("soubornazev").text().as_string(), id) ? id : 0;
}

struct TStringWriter : pugi::xml_writer {
  std::string text;
  void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};
}  // namespace

bool FillDocumentationXml(const std::string& xml, const TFileDownload& files, std::string& out) {
  // Set first, so that both early returns hand back the input unchanged.
  out = xml;
  if (files.Count() == 0) return false;
  pugi::xml_document document;
  // By default pugixml drops the declaration while parsing; parse_declaration keeps it as a node,
  // so it is written out again on saving.
  const pugi::xml_parse_result parsed =
      document.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_declaration, pugi::encoding_utf8);
  if (!parsed) {
    TTolvaLog::Write(TLogLevel::Error, "FillDocumentationXml", std::string("unreadable XML: ") + parsed.description());
    return false;
  }
  bool changed = false;
  for (pugi::xml_node nel : document.document_element().children("nel")) {
    pugi::xml_node doc = nel.child("dokumentace");
    if (!doc) continue;
    const TDownloadFileRecord file = files.GetFile(FileNumber(doc));
    const std::string content = file.Done ? FileContent(file.Target) : std::string();
    if (content.empty()) {
      // Removes a child of nel, not nel itself, so the loop over the nel elements stays valid.
      nel.remove_child(doc);
      continue;
    }
    pugi::xml_node name = doc.child("soubornazev");
    // The element first holds the record number and now gets the file name, so the lookup above
    // has to come before this.
    name.text().set(file.FileName.c_str());
    pugi::xml_node body = doc.child("souborobsah");
    if (!body) body = doc.append_child("souborobsah");
    // fromRawData does not copy: content must stay alive until toBase64 has built its own buffer.
    const QByteArray base64 = QByteArray::fromRawData(content.data(), static_cast<qsizetype>(content.size())).toBase64();
    body.text().set(base64.constData());
    changed = true;
  }
  TStringWriter writer;
  // format_no_declaration only stops pugixml from adding a declaration of its own; one kept from
  // the input is still written.
  document.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  // The declaration as the package's writer left it broken: "utf-8"?" becomes "utf-8".
  static const QRegularExpression broken(QStringLiteral("\"utf-8\"\\?\""), QRegularExpression::CaseInsensitiveOption);
  QString text = QString::fromUtf8(writer.text.data(), static_cast<qsizetype>(writer.text.size()));
  out = text.replace(broken, QStringLiteral("\"utf-8\"")).toStdString();
  // False does not mean that out equals xml: references may have been removed, and the text has
  // been written anew.
  return changed;
}

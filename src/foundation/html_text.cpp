// HTML text routines on plain texts.
#include "foundation/html_text.h"

#include "foundation/text_conversion.h"

namespace {

// Lower case per code unit, so that positions in the result match the text.
QString LowerSameLength(const QString& text) {
  QString s = text;
  for (QChar& c : s) c = c.toLower();
  return s;
}

// The special texts and their entities, in the order both directions replace
// them: "&" first, so that escaping does not touch the entities it writes.
struct THTMLEntity {
  const char* text;
  const char* entity;
};
constexpr THTMLEntity kHTMLEntities[] = {{"&", "&amp;"},   {"<", "&lt;"},   {">", "&gt;"},
                                         {"\"", "&quot;"}, {"'", "&#39;"}, {"\r\n", "<br/>"}};

}  // namespace

// attributeValue lands between the double quotes exactly as given, so a quote inside it must
// arrive as an entity. An empty value with a name still writes the name and a pair of quotes.
std::string BuildHTMLElement(std::string_view content, std::string_view tag,
                             std::string_view attributeName, std::string_view attributeValue) {
  std::string out = "<";
  out.append(tag);
  if (!attributeName.empty()) {
    out += ' ';
    out.append(attributeName);
    out += "=\"";
    out.append(attributeValue);
    out += '"';
  }
  out += '>';
  out.append(content);
  out += "</";
  out.append(tag);
  out += '>';
  return out;
}

QString BuildHTMLElementW(std::string_view content, std::string_view tag,
                          std::string_view attributeName, std::string_view attributeValue) {
  return UTF8ToStr(BuildHTMLElement(content, tag, attributeName, attributeValue));
}

QString BuildHTMLElementStr(const QString& content, const QString& tag,
                            const QString& attributeName, const QString& attributeValue) {
  return UTF8ToStr(BuildHTMLElement(StrToUTF8(content), StrToUTF8(tag), StrToUTF8(attributeName),
                                    StrToUTF8(attributeValue)));
}

// Adds to the end of html and does not clear it, so successive calls build up one text. With Open
// the caller has to write the closing tag itself once the content is complete.
void AppendHTMLTag(std::string_view content, std::string_view tag, THTMLTagEnd end, std::string& html,
                   std::initializer_list<std::string_view> attributes) {
  html += '<';
  html.append(tag);
  html += ' ';
  for (std::string_view attribute : attributes) {
    html += ' ';
    html.append(attribute);
  }
  html += '>';
  html.append(content);
  if (end == THTMLTagEnd::Closed) {
    html += "</";
    html.append(tag);
    html += '>';
  }
}

QString HTMLEscape(const QString& text) {
  QString s = text;
  for (const THTMLEntity& e : kHTMLEntities) s.replace(QLatin1String(e.text), QLatin1String(e.entity));
  return s;
}

std::string HTMLEscapeUTF8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const char* entity = nullptr;
    // Only one-character entries can match: the CR LF entry has a second character, so line breaks
    // pass through. The loop reads the source bytes once and does not rescan its output, so the
    // order of the table does not matter here.
    for (const THTMLEntity& e : kHTMLEntities)
      if (e.text[0] == c && e.text[1] == '\0') entity = e.entity;
    if (entity) out += entity;
    else out += c;
  }
  return out;
}

QString HTMLUnescape(const QString& text) {
  QString s = text;
  for (const THTMLEntity& e : kHTMLEntities) s.replace(QLatin1String(e.entity), QLatin1String(e.text));
  return s;
}

QString StripHTMLTags(const QString& text) {
  QString s = text;
  // The search resumes at the same position, because the removal moves the following text there.
  // In "a<b>c" open is 1 and close is 3, three characters go, and the search continues at "c".
  for (qsizetype open = s.indexOf(u'<'); open >= 0; open = s.indexOf(u'<', open)) {
    const qsizetype close = s.indexOf(u'>', open + 1);
    if (close < 0) break;  // an unclosed "<" and what follows it stay
    s.remove(open, close - open + 1);
  }
  return s;
}

std::string StripHTMLTagsUTF8(std::string_view text) {
  std::string s(text);
  for (size_t open = s.find('<'); open != std::string::npos; open = s.find('<', open)) {
    const size_t close = s.find('>', open + 1);
    if (close == std::string::npos) break;
    s.erase(open, close - open + 1);
  }
  return s;
}

// Positions found in the lower-case copy are used on the original, so the result keeps its case.
// For tag "p" in "<P class=x>Hi</P>", at is 0, close is 10 and end is 13, so the two characters
// from 11 are returned.
QString InnerTextOfTag(const QString& text, const QString& tag) {
  const QString lower = LowerSameLength(text);
  const QString lowerTag = LowerSameLength(tag);
  qsizetype at = lower.indexOf(QStringLiteral("<") + lowerTag);
  if (at < 0) at = lower.indexOf(QStringLiteral("< ") + lowerTag);
  if (at < 0) return text;
  const qsizetype close = text.indexOf(u'>', at);
  if (close < 0) return text;
  // The next "<" may open a nested element; only the text before it is returned.
  const qsizetype end = text.indexOf(u'<', close + 1);
  if (end < 0) return text;
  return text.mid(close + 1, end - close - 1);
}

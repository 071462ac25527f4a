// Small HTML text routines: building elements and tags, escaping the special
// characters and line breaks, removing tags, and the text of the first element
// of a tag. They work on the text and parse no HTML. Any thread may call.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include <QString>

// "<tag name="value">content</tag>", or "<tag>content</tag>" with an empty
// attribute name. Nothing is escaped: content may be markup.
std::string BuildHTMLElement(std::string_view content, std::string_view tag,
                             std::string_view attributeName, std::string_view attributeValue);
QString BuildHTMLElementW(std::string_view content, std::string_view tag,
                          std::string_view attributeName, std::string_view attributeValue);
QString BuildHTMLElementStr(const QString& content, const QString& tag,
                            const QString& attributeName, const QString& attributeValue);
// Whether AppendHTMLTag ends the element with its closing tag.
enum class THTMLTagEnd { Open, Closed };
// Appends "<" + tag + " ", each attribute after a space, ">" + content, and
// "</tag>" when Closed ("<td >5</td>" without attributes).
void AppendHTMLTag(std::string_view content, std::string_view tag, THTMLTagEnd end, std::string& html,
                   std::initializer_list<std::string_view> attributes = {});
// & < > " ' escaped, CR LF pairs as "<br/>".
QString HTMLEscape(const QString& text);
// & < > " ' escaped in a UTF-8 text (data put into a page as text, never as
// markup); line breaks stay as they are.
std::string HTMLEscapeUTF8(std::string_view text);
// The reverse, "&amp;" first (so "&amp;lt;" gives "<").
QString HTMLUnescape(const QString& text);
// Every "<...>" removed; a "<" with no ">" after it and the rest are kept.
QString StripHTMLTags(const QString& text);
std::string StripHTMLTagsUTF8(std::string_view text);
// The text between the first "<tag...>" (found by prefix, case-insensitively)
// and the next "<"; the whole text when any of them is missing.
QString InnerTextOfTag(const QString& text, const QString& tag);

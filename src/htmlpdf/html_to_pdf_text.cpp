// The HTML text of a law page prepared for printing: a small scanner over
// tags and their attributes (the page is not well-formed XML).
#include <QByteArray>
#include <algorithm>
#include <cctype>
#include <map>
#include <string_view>

#include "htmlpdf/html_to_pdf.h"

namespace {

// The cast matters for bytes of 0x80 and above, as in UTF-8 text: std::tolower is undefined for
// negative values.
char LowerAscii(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Position of the next "<name" followed by a blank, "/" or ">", case-insensitive; npos when none.
std::size_t FindTagStart(std::string_view html, std::string_view name, std::size_t from) {
  // The name must be given in lower case, as only the page's letters are lowered. Looking for "p"
  // passes over "<pre>" because of the character after the name, and over "</p>" because of the
  // slash.
  for (std::size_t at = html.find('<', from); at != std::string_view::npos; at = html.find('<', at + 1)) {
    // The character after the name has to exist; any later "<" would be even closer to the end, so
    // the search is over.
    if (at + 1 + name.size() >= html.size()) return std::string_view::npos;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) same = LowerAscii(html[at + 1 + i]) == name[i];
    const char after = html[at + 1 + name.size()];
    if (same && (std::isspace(static_cast<unsigned char>(after)) || after == '>' || after == '/')) return at;
  }
  return std::string_view::npos;
}

struct THtmlAttribute {
  std::string name;
  std::size_t valueStart = 0, valueEnd = 0;  // the value's characters in the text, quotes excluded
};

// The attributes of the tag starting at start; end is set past its ">" (npos for an open tag).
std::vector<THtmlAttribute> ReadTagAttributes(std::string_view html, std::size_t start, std::size_t& end) {
  std::vector<THtmlAttribute> out;
  std::size_t at = start + 1;
  while (at < html.size() && !std::isspace(static_cast<unsigned char>(html[at])) && html[at] != '>') ++at;
  // Stays npos unless a ">" outside a quoted value is reached, which is how callers recognise a
  // tag cut off by the end of the text.
  end = std::string_view::npos;
  while (at < html.size()) {
    while (at < html.size() && (std::isspace(static_cast<unsigned char>(html[at])) || html[at] == '/')) ++at;
    if (at >= html.size()) break;
    if (html[at] == '>') {
      end = at + 1;
      break;
    }
    THtmlAttribute a;
    while (at < html.size() && !std::isspace(static_cast<unsigned char>(html[at])) && html[at] != '=' &&
           html[at] != '>')
      a.name += LowerAscii(html[at++]);
    while (at < html.size() && std::isspace(static_cast<unsigned char>(html[at]))) ++at;
    if (at < html.size() && html[at] == '=') {
      ++at;
      while (at < html.size() && std::isspace(static_cast<unsigned char>(html[at]))) ++at;
      // Inside quotes only the same quote ends the value, so blanks, ">" and the other kind of
      // quote belong to it.
      if (at < html.size() && (html[at] == '"' || html[at] == '\'')) {
        const char quote = html[at++];
        a.valueStart = at;
        while (at < html.size() && html[at] != quote) ++at;
        a.valueEnd = at;
        if (at < html.size()) ++at;
      } else {
        // Without quotes a blank or ">" ends the value; a "/" stays part of it, as addresses need.
        a.valueStart = at;
        while (at < html.size() && !std::isspace(static_cast<unsigned char>(html[at])) && html[at] != '>') ++at;
        a.valueEnd = at;
      }
    } else {
      // An attribute without "=" gets an empty range, so reading its value gives an empty text.
      a.valueStart = a.valueEnd = at;
    }
    if (a.name.empty()) ++at;  // a stray character: step over it
    else out.push_back(std::move(a));
  }
  return out;
}

// Compares whole words between blanks, with case: "note finfo" contains the token "finfo",
// "finfobox" does not.
bool HasClassToken(std::string_view value, std::string_view token) {
  std::size_t at = 0;
  while (at < value.size()) {
    while (at < value.size() && std::isspace(static_cast<unsigned char>(value[at]))) ++at;
    std::size_t end = at;
    while (end < value.size() && !std::isspace(static_cast<unsigned char>(value[end]))) ++end;
    if (value.substr(at, end - at) == token) return true;
    at = end;
  }
  return false;
}

// Removes the first <p class="... finfo ..."> with its content.
void RemoveInfoParagraph(std::string& html) {
  for (std::size_t at = FindTagStart(html, "p", 0); at != std::string::npos; at = FindTagStart(html, "p", at + 1)) {
    std::size_t end = 0;
    const std::vector<THtmlAttribute> attributes = ReadTagAttributes(html, at, end);
    // A tag that never closes has no content to cut out, so the text is left as it is.
    if (end == std::string::npos) return;
    const bool isInfo = std::any_of(attributes.begin(), attributes.end(), [&](const THtmlAttribute& a) {
      return a.name == "class" &&
             HasClassToken(std::string_view(html).substr(a.valueStart, a.valueEnd - a.valueStart), "finfo");
    });
    if (!isInfo) continue;
    // Paragraphs do not nest: the next closing tag ends it.
    std::string lower(html.begin() + static_cast<std::ptrdiff_t>(end), html.end());
    // Lowered only to find "</P>" as well; the removal works on the original text. Positions in
    // this copy count from end, which is added back below.
    std::transform(lower.begin(), lower.end(), lower.begin(), LowerAscii);
    const std::size_t close = lower.find("</p");
    const std::size_t closeEnd = close == std::string::npos ? std::string::npos : lower.find('>', close);
    // With the tag `<p class="finfo">` at 10, end is 27. For the content "Hi" the ">" of "</p>" is
    // at 5 in the copy, so 27 + 5 + 1 - 10 = 23 characters go. Without a closing tag only the
    // opening tag is removed.
    html.erase(at, closeEnd == std::string::npos ? end - at : end + closeEnd + 1 - at);
    return;
  }
}

}  // namespace

std::string PrepareHtmlForPdf(const std::string& html, const TDownloadedImages& images) {
  std::string out = html;
  RemoveInfoParagraph(out);
  if (images.empty()) return out;
  // When an address occurs twice in the list, the first entry counts.
  const std::map<std::string, std::string> byAddress(images.begin(), images.end());
  // The search goes on just behind the "<" and runs through an inserted data address as well;
  // base64 contains no "<", so nothing in it is taken for a tag.
  for (std::size_t at = FindTagStart(out, "img", 0); at != std::string::npos; at = FindTagStart(out, "img", at + 1)) {
    std::size_t end = 0;
    const std::vector<THtmlAttribute> attributes = ReadTagAttributes(out, at, end);
    for (const THtmlAttribute& a : attributes) {
      if (a.name != "src") continue;
      const std::string address = out.substr(a.valueStart, a.valueEnd - a.valueStart);
      const auto found = byAddress.find(address);
      // The address must equal the list's entry character for character. Without bytes for it, the
      // image keeps its source.
      if (address.find("http") == std::string::npos || found == byAddress.end() || found->second.empty()) break;
      // fromRawData only refers to the bytes in the map, which outlives this statement; toBase64
      // then makes a text of its own.
      const QByteArray encoded = QByteArray::fromRawData(found->second.data(), static_cast<int>(found->second.size()))
                                     .toBase64();
      const std::string uri = "data:image/jpg;base64," + encoded.toStdString();
      // The new value has another length, so the positions of the later attributes no longer fit;
      // the loop over them must end here.
      out.replace(a.valueStart, a.valueEnd - a.valueStart, uri);
      break;
    }
  }
  return out;
}

// Turning the HTML subset of report texts into rich text runs.
#include "workbook/template_html_text.h"
#include "foundation/utf8_sequences.h"

#include <cstdlib>
#include <string>

namespace workbook {
namespace {
// Only s is lowered, and only for ASCII letters, so prefix must be given in lower case. pos must
// not lie beyond the end of s, or the unsigned subtraction would wrap.
bool StartsNoCase(std::string_view s, size_t pos, std::string_view prefix) {
  if (s.size() - pos < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = s[pos + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != prefix[i]) return false;
  }
  return true;
}

// Reads an entity at pos ("&amp;"); returns its length, 0 when it is none.
size_t ReadEntity(std::string_view s, size_t pos, std::string& out) {
  static const std::pair<std::string_view, char> kNamed[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  for (const auto& [name, c] : kNamed)
    if (s.substr(pos, name.size()) == name) {
      out += c;
      return name.size();
    }
  if (s.substr(pos, 2) == "&#") {
    size_t semi = s.find(';', pos);
    // A semicolon more than 10 characters away does not belong to the entity; "&#1114111;", the
    // highest code point in decimal, has it at 9.
    if (semi == std::string_view::npos || semi - pos > 10 || semi == pos + 2) return 0;
    std::string digits(s.substr(pos + 2, semi - pos - 2));
    bool hex = digits[0] == 'x' || digits[0] == 'X';
    char* end = nullptr;
    unsigned long cp = std::strtoul(digits.c_str() + (hex ? 1 : 0), &end, hex ? 16 : 10);
    // The number must use up all the digits. For "&#39;" it is 39 and the length returned is 5; on
    // 0 nothing has been added to out.
    if (*end != '\0' || cp == 0 || cp > 0x10FFFF) return 0;
    AppendUTF8CodePoint(out, static_cast<std::uint32_t>(cp));
    return semi - pos + 1;
  }
  return 0;
}
}  // namespace

bool mayHoldHtml(std::string_view text) {
  return text.find('<') != std::string_view::npos || text.find('&') != std::string_view::npos;
}

std::optional<RichText> htmlToRichText(std::string_view s, const Font& cellFont) {
  if (!mayHoldHtml(s)) return std::nullopt;
  RichText result;
  bool bold = false, italic = false, anyMarkup = false, anyFormat = false;
  std::string text;
  // Closes the run collected so far with the format in force, so it must be called before bold or
  // italic changes.
  auto flush = [&] {
    if (text.empty()) return;
    RichTextRun run;
    run.text = std::move(text);
    text.clear();
    if (bold || italic || anyFormat) {
      Font f = cellFont;
      // A bold or italic cell font stays so in every run; a closing tag only ends what an opening
      // tag began.
      f.bold = cellFont.bold || bold;
      f.italic = cellFont.italic || italic;
      run.font = f;
    }
    result.runs.push_back(std::move(run));
  };
  for (size_t i = 0; i < s.size();) {
    if (s[i] == '&') {
      // Decoded characters are not scanned again: "&amp;lt;" gives the text "&lt;". An unknown
      // entity returns 0 and its "&" is copied below.
      if (size_t n = ReadEntity(s, i, text)) {
        i += n;
        anyMarkup = true;
        continue;
      }
    } else if (s[i] == '<') {
      struct Tag {
        std::string_view text;
        int action;  // 0 br, 1 bold on, 2 bold off, 3 italic on, 4 italic off
      };
      static const Tag kTags[] = {{"<br>", 0}, {"<br/>", 0}, {"<br />", 0}, {"<b>", 1},
                                  {"</b>", 2}, {"<i>", 3},  {"</i>", 4}};
      bool matched = false;
      for (const Tag& t : kTags) {
        if (!StartsNoCase(s, i, t.text)) continue;
        matched = anyMarkup = true;
        if (t.action == 0) {
          text += '\n';
        } else {
          flush();
          if (t.action == 1 || t.action == 2) bold = t.action == 1;
          if (t.action == 3 || t.action == 4) italic = t.action == 3;
          // Closing tags alone do not count as formatting, so a stray "</b>" disappears without
          // giving any run a font.
          anyFormat = anyFormat || t.action == 1 || t.action == 3;
        }
        i += t.text.size();
        break;
      }
      if (matched) continue;
    }
    // An unknown tag such as "<u>" is copied byte by byte from here and stays visible.
    text += s[i++];
  }
  if (!anyMarkup) return std::nullopt;
  flush();
  // Runs without own font when nothing was bold or italic: the caller may then store plain text.
  if (!anyFormat)
    for (auto& r : result.runs) r.font.reset();
  return result;
}

}  // namespace workbook

// Parsing of header and footer codes.
#include "workbook/header_footer_codes.h"

#include <cctype>
#include <charconv>

namespace workbook {

namespace {

// Splits a header or footer text into three lists of formatted runs in one pass. Plain characters
// gather in current_, which also carries the format in force, and code() handles what follows an
// '&'. A code that changes the format, adds a field or switches section first calls flush(), which
// closes the gathered text as a run with the format it was typed in. section_ points into the
// parser's own sections_, so the object must not be copied or moved while it runs.
class HeaderFooterParser {
 public:
  explicit HeaderFooterParser(std::string_view text) : text_(text) {}

  HeaderSections run() {
    section_ = &sections_.center;
    for (std::size_t i = 0; i < text_.size();) {
      const char c = text_[i];
      // A single '&' at the very end has no code after it and is kept as text.
      if (c != '&' || i + 1 >= text_.size()) {
        current_.text.push_back(c);
        ++i;
        continue;
      }
      i = code(i + 1);
    }
    // Text after the last code is still pending and would be lost without this.
    flush();
    return std::move(sections_);
  }

 private:
  void flush() {
    if (!current_.text.empty()) section_->push_back(current_);
    // Only the text is cleared; the format stays in force for what follows. Since empty text makes
    // no run, "&B&I" leaves no empty runs behind.
    current_.text.clear();
  }
  void field(HeaderField f) {
    // Flushing first keeps text and field in order and leaves the text of the copied run empty.
    // The field takes the current format.
    flush();
    HeaderRun r = current_;
    r.field = f;
    section_->push_back(r);
  }
  void switchTo(std::vector<HeaderRun>& section) {
    // Must come before section_ changes, or the pending text would land in the new section.
    // Returning to a section used before appends to it.
    flush();
    section_ = &section;
    current_ = {};  // each section starts with the default format
  }
  template <typename F>
  void format(F change) {
    flush();
    change(current_);
  }

  // Reads the code after '&' at i; returns the position after it.
  std::size_t code(std::size_t i) {
    const char c = text_[i];
    switch (c) {
      case '&': current_.text.push_back('&'); return i + 1;
      case 'L': switchTo(sections_.left); return i + 1;
      case 'C': switchTo(sections_.center); return i + 1;
      case 'R': switchTo(sections_.right); return i + 1;
      case 'P': field(HeaderField::PageNumber); return i + 1;
      case 'N': field(HeaderField::PageCount); return i + 1;
      case 'D': field(HeaderField::Date); return i + 1;
      case 'T': field(HeaderField::Time); return i + 1;
      case 'A': field(HeaderField::SheetName); return i + 1;
      case 'F': field(HeaderField::FileName); return i + 1;
      case 'Z': field(HeaderField::FilePath); return i + 1;
      case 'G': field(HeaderField::Picture); return i + 1;
      case 'B': format([](HeaderRun& r) { r.bold = !r.bold; }); return i + 1;
      case 'I': format([](HeaderRun& r) { r.italic = !r.italic; }); return i + 1;
      case 'S': format([](HeaderRun& r) { r.strike = !r.strike; }); return i + 1;
      case 'U':
        // Single and double underline share one setting: the same code twice turns it off, while
        // the other code replaces it. Superscript and subscript work alike.
        format([](HeaderRun& r) { r.underline = r.underline == Underline::Single ? Underline::None : Underline::Single; });
        return i + 1;
      case 'E':
        format([](HeaderRun& r) { r.underline = r.underline == Underline::Double ? Underline::None : Underline::Double; });
        return i + 1;
      case 'X':
        format([](HeaderRun& r) { r.script = r.script == Script::Superscript ? Script::Normal : Script::Superscript; });
        return i + 1;
      case 'Y':
        format([](HeaderRun& r) { r.script = r.script == Script::Subscript ? Script::Normal : Script::Subscript; });
        return i + 1;
      case '"': return font(i + 1);
      case 'K': return color(i + 1);
      default:
        break;
    }
    if (std::isdigit(static_cast<unsigned char>(c))) {
      // Takes up to three digits: "&12Page" sets size 12 and goes on with "Page". A size of 0 is
      // consumed without effect.
      std::size_t end = i;
      while (end < text_.size() && end - i < 3 && std::isdigit(static_cast<unsigned char>(text_[end]))) ++end;
      int size = 0;
      std::from_chars(text_.data() + i, text_.data() + end, size);
      if (size > 0) format([size](HeaderRun& r) { r.fontSize = size; });
      return end;
    }
    return i + 1;  // an unknown code is dropped
  }

  // &"Name,Style": "-" keeps the font name; the style words set bold and italic.
  std::size_t font(std::size_t i) {
    const std::size_t end = text_.find('"', i);
    // Without a closing quote the rest of the text is dropped.
    if (end == std::string_view::npos) return text_.size();
    std::string_view fontText = text_.substr(i, end - i);
    std::string_view name = fontText.substr(0, fontText.find(','));
    std::string_view style = fontText.find(',') == std::string_view::npos ? std::string_view() : fontText.substr(fontText.find(',') + 1);
    format([&](HeaderRun& r) {
      if (!name.empty() && name != "-") r.fontName = std::string(name);
      // A style sets both flags outright instead of toggling them: "Bold Italic" turns both on,
      // "Regular" turns both off. Without a style they stay as they were.
      if (!style.empty()) {
        std::string lower;
        for (char ch : style) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(ch))));
        r.bold = lower.find("bold") != std::string::npos || lower.find("tučné") != std::string::npos;
        r.italic = lower.find("italic") != std::string::npos || lower.find("kurzíva") != std::string::npos;
      }
    });
    return end + 1;
  }

  // &KRRGGBB: the text colour.
  std::size_t color(std::size_t i) {
    // With fewer than six characters left there is no full colour, and the remainder is dropped.
    if (i + 6 > text_.size()) return text_.size();
    std::uint32_t v = 0;
    auto r = std::from_chars(text_.data() + i, text_.data() + i + 6, v, 16);
    // The colour changes only if all six characters are hex digits. "01+000" stops at the plus, so
    // the colour stays, but the six characters are still skipped and do not show up as text.
    if (r.ptr == text_.data() + i + 6) format([v](HeaderRun& run) { run.color = Color::rgb(v); });
    return i + 6;
  }

  std::string_view text_;
  HeaderSections sections_;
  std::vector<HeaderRun>* section_ = nullptr;
  HeaderRun current_;
};

}  // namespace

HeaderSections parseHeaderFooter(std::string_view text) { return HeaderFooterParser(text).run(); }

}  // namespace workbook

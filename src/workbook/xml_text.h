// XML text building for the package writers: a growing buffer with escaping of
// texts and attributes, invalid UTF-8 replaced, control characters as _xHHHH_.
#pragma once

#include <string>
#include <string_view>

namespace workbook::detail {

class XmlText {
 public:
  std::string& str() { return out_; }
  XmlText& raw(std::string_view s) {
    out_.append(s);
    return *this;
  }
  XmlText& raw(char c) {
    out_.push_back(c);
    return *this;
  }
  // Text between tags: & < > escaped.
  XmlText& text(std::string_view s);
  // Attribute value in double quotes: also " escaped.
  XmlText& attrValue(std::string_view s);
  // name="value" with a leading blank.
  XmlText& attr(std::string_view name, std::string_view value);
  XmlText& attr(std::string_view name, long long value);
  XmlText& attrNumber(std::string_view name, double value);
  XmlText& integer(long long value);
  XmlText& number(double value);

 private:
  void escaped(std::string_view s, bool attribute);
  std::string out_;
};

// Writes a number in its shortest form that reads back the same (as std::to_chars
// does), without locale; a value that is not finite is written 0. Needs 32 chars of
// room; returns the end.
char* writeNumber(char* out, double value);

// True when the text needs xml:space="preserve" (blanks at an end, tabs, line breaks).
bool needsSpacePreserve(std::string_view s);

// Decodes the _xHHHH_ escapes of workbook files (a literal "_x" is written "_x005F_x").
std::string decodeEscapedChars(std::string_view s);

}  // namespace workbook::detail

// Character classes and trimming of data texts, byte by byte. UTF-8 lead and
// continuation bytes fall in no class, so a multi-byte character is never cut.
// Locale-free: what counts as a digit or a letter does not depend on the process.
#pragma once

#include <string_view>

// Blank in the program's sense: a control character or the space (codes 0..32).
constexpr bool IsBlankChar(char c) { return static_cast<unsigned char>(c) < 33; }
// White space of JSON and XML: space, tab, CR and LF.
constexpr bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// Space or tab: the blanks inside one line.
constexpr bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool IsAsciiAlnum(char c) { return IsAsciiLetter(c) || IsDigit(c); }
// A character of a field name or an SQL word: [A-Za-z0-9_].
constexpr bool IsWordChar(char c) { return IsAsciiAlnum(c) || c == '_'; }

// The text without the characters of the class at the start, the end or both.
template <typename Class>
constexpr std::string_view TrimLeftIf(std::string_view s, Class inClass) {
  while (!s.empty() && inClass(s.front())) s.remove_prefix(1);
  return s;
}
template <typename Class>
constexpr std::string_view TrimRightIf(std::string_view s, Class inClass) {
  while (!s.empty() && inClass(s.back())) s.remove_suffix(1);
  return s;
}
template <typename Class>
constexpr std::string_view TrimIf(std::string_view s, Class inClass) {
  return TrimRightIf(TrimLeftIf(s, inClass), inClass);
}

// Blanks (codes 0..32) removed at both ends / at the start.
constexpr std::string_view TrimBlanks(std::string_view s) { return TrimIf(s, IsBlankChar); }
constexpr std::string_view TrimBlanksLeft(std::string_view s) { return TrimLeftIf(s, IsBlankChar); }
// JSON and XML white space removed at both ends.
constexpr std::string_view TrimWhiteSpace(std::string_view s) { return TrimIf(s, IsWhiteSpace); }

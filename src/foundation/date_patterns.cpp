// Numeric date patterns: what a date field's mask can hold and read back.
#include "foundation/date_patterns.h"

namespace {

bool IsPatternLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::string NumericDatePattern(std::string_view pattern) {
  std::string out;
  std::size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    if (c == '\'') {
      // A quoted literal ("d 'de' MMMM") is text, not a field: left out.
      const std::size_t end = pattern.find('\'', i + 1);
      i = end == std::string_view::npos ? pattern.size() : end + 1;
      continue;
    }
    if (!IsPatternLetter(c)) {
      out += c;
      ++i;
      continue;
    }
    std::size_t n = 1;
    while (i + n < pattern.size() && pattern[i + n] == c) ++n;
    i += n;
    if (c == 'd' && n >= 3) {
      // A weekday name and what parts it from the date go.
      while (i < pattern.size() && !IsPatternLetter(pattern[i]) && pattern[i] != '\'') ++i;
      continue;
    }
    if (c == 'M' && n >= 3) out += "MM";
    else if (c == 'y' && n <= 2) out += "yyyy";
    else out.append(n, c);
  }
  // Only the fields and their separators: no separator before the first or after the last.
  const std::size_t first = out.find_first_of("dMy");
  const std::size_t last = out.find_last_of("dMy");
  if (first == std::string::npos) return std::string(pattern);
  out = out.substr(first, last - first + 1);
  // Fields parted by spaces (or a space and a dot) take a dot: a mask's blanks are spaces.
  std::string parted;
  for (std::size_t k = 0; k < out.size();) {
    if (IsPatternLetter(out[k])) {
      parted += out[k++];
      continue;
    }
    std::size_t end = k;
    while (end < out.size() && !IsPatternLetter(out[end])) ++end;
    std::string separator = out.substr(k, end - k);
    std::string trimmed;
    for (char s : separator)
      if (s != ' ') trimmed += s;
    parted += trimmed.empty() ? std::string(".") : trimmed.substr(0, 1);
    k = end;
  }
  return parted;
}

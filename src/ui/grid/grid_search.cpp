// Search texts of the grids. The word test is the literal form of the word
// pattern "[;\s,(\[]" text "[\s,.!;)\]]": no regular expression is compiled
// per pass, and the typed text needs no escaping.
#include "ui/grid/grid_search.h"

#include "foundation/search_folding.h"

namespace {
bool IsSpace(char c, bool blankOnly) {
  if (blankOnly) return c == ' ';
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
bool OpensWord(char c, bool blankOnly) { return c == ';' || c == ',' || c == '(' || c == '[' || IsSpace(c, blankOnly); }
bool ClosesWord(char c, bool blankOnly) {
  return c == ',' || c == '.' || c == '!' || c == ';' || c == ')' || c == ']' || IsSpace(c, blankOnly);
}
}  // namespace

std::string SearchTextOf(std::string_view typed) {
  std::size_t begin = 0;
  std::size_t end = typed.size();
  while (begin < end && static_cast<unsigned char>(typed[begin]) < 33) ++begin;
  while (end > begin && static_cast<unsigned char>(typed[end - 1]) < 33) --end;
  return FoldSearchText(typed.substr(begin, end - begin));
}

bool WordMatches(std::string_view haystack, std::string_view text, TWordSpace space) {
  const bool blankOnly = space == TWordSpace::BlankOnly;
  if (text.empty()) return false;
  for (std::size_t pos = haystack.find(text, 1); pos != std::string_view::npos; pos = haystack.find(text, pos + 1)) {
    const std::size_t after = pos + text.size();
    if (after >= haystack.size()) return false;
    if (OpensWord(haystack[pos - 1], blankOnly) && ClosesWord(haystack[after], blankOnly)) return true;
  }
  return false;
}

int SearchDelayMs(int rowCount) {
  if (rowCount < 1000) return 50;
  if (rowCount < 2000) return 100;
  if (rowCount < 5000) return 200;
  if (rowCount < 8000) return 350;
  return 450;
}

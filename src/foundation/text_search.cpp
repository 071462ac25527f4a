// Text search and wording helpers.
#include "foundation/text_search.h"

#include "foundation/char_classes.h"

namespace {

// PluralEnding cuts this ending off the word before it adds the one for the count. An empty result
// means the language has no rule here, and the word is then returned unchanged.
std::string_view PluralSuffix(std::string_view language) {
  if (language == "EN") return "s";
  if (language == "CZ" || language == "SK") return "ky";
  return {};
}

// Gives the ending that follows the bare stem. The case matters for a count of 1 in CZ and SK
// alone: from the stem "polož" come "položka", or "položku" in case 4, then "položky" for 2 to 4
// and "položek" (CZ) or "položiek" (SK) for 5.
std::string_view EndingFor(std::string_view language, int64_t count, int grammaticalCase) {
  const bool english = language == "EN";
  if (count == 1) {
    if (english) return {};
    return grammaticalCase == 4 ? "ku" : "ka";
  }
  if (count >= 2 && count <= 4) return english ? "s" : "ky";
  // 0, 5 and more, and negative counts.
  if (english) return "s";
  return language == "SK" ? "iek" : "ek";
}

}  // namespace

// The 1-based start becomes a 0-based offset for find, and the hit is shifted back: "ab" in
// "abcab" from 2 searches from offset 1, hits offset 3 and gives 4.
size_t PosUTF8(std::string_view text, std::string_view piece, size_t start) {
  if (text.empty() || piece.empty()) return 0;
  if (start < 1) start = 1;
  if (start > text.size()) return 0;
  const size_t hit = text.find(piece, start - 1);
  return hit == std::string_view::npos ? 0 : hit + 1;
}

// An empty piece counts as contained, because find reports it at offset 0; PosUTF8 gives 0 for it.
bool ContainsUTF8(std::string_view text, std::string_view piece) {
  return text.find(piece) != std::string_view::npos;
}

qsizetype FastPosW(const QString& piece, const QString& text, qsizetype start) {
  if (piece.isEmpty() || text.isEmpty() || start < 1) return 0;
  if (start - 1 + piece.size() > text.size()) return 0;
  const qsizetype hit = text.indexOf(piece, start - 1);
  return hit < 0 ? 0 : hit + 1;
}

bool StartsWithTrimmed(std::string_view text, std::string_view prefix) {
  if (text.empty() || prefix.empty()) return false;
  while (!text.empty() && IsBlankChar(text.front())) text.remove_prefix(1);
  // substr shortens itself to the text that is left, so a prefix longer than that compares
  // unequal.
  return text.substr(0, prefix.size()) == prefix;
}

qsizetype CountOccurrences(const QString& piece, const QString& text) {
  if (piece.isEmpty()) return 0;
  qsizetype count = 0;
  // The search resumes behind the whole hit, which keeps the occurrences from overlapping.
  for (qsizetype hit = text.indexOf(piece); hit >= 0; hit = text.indexOf(piece, hit + piece.size())) {
    ++count;
  }
  return count;
}

std::string TextBetweenMarkers(std::string_view text, std::string_view startMarker,
                               std::string_view endMarker) {
  if (startMarker.empty() || endMarker.empty()) return {};
  const size_t s = text.find(startMarker);
  if (s == std::string_view::npos) return {};
  const size_t begin = s + startMarker.size();
  // The search starts one byte behind the start marker: in "a())b" with "(" and ")" begin is 2,
  // the hit is at 3 and the result is ")".
  const size_t e = text.find(endMarker, begin + 1);
  if (e == std::string_view::npos) return {};
  return std::string(text.substr(begin, e - begin));
}

QString TextBetweenW(const QString& startMarker, const QString& endMarker, const QString& text) {
  if (startMarker.isEmpty() || endMarker.isEmpty()) return {};
  const qsizetype s = text.indexOf(startMarker);
  if (s < 0) return {};
  const qsizetype begin = s + startMarker.size();
  const qsizetype e = text.indexOf(endMarker, begin + 1);
  if (e < 0) return {};
  return text.mid(begin, e - begin);
}

std::string PluralEnding(std::string_view word, int64_t count, std::string_view language,
                         int grammaticalCase) {
  const std::string_view suffix = PluralSuffix(language);
  if (suffix.empty()) return std::string(word);
  std::string_view stem = word;
  while (stem.size() >= suffix.size() && stem.substr(stem.size() - suffix.size()) == suffix) {
    stem.remove_suffix(suffix.size());
  }
  // Nothing was cut, so the word does not have the expected plural form and gets no new ending.
  if (stem.size() == word.size()) return std::string(word);
  return std::string(stem) + std::string(EndingFor(language, count, grammaticalCase));
}

int AlphabetGroupIndex(const QString& text, int groups) {
  if (text.isEmpty()) return 0;
  // Only the first character counts; one character upper-cased stays one character.
  const char16_t c = text.at(0).toUpper().unicode();
  const bool letter = c >= 'A' && c <= 'Z';
  if (groups == 3) {
    if (!letter) return 2;
    return c <= 'I' ? 0 : c <= 'Q' ? 1 : 2;
  }
  // Each value of groups other than 3 uses the five-part split.
  if (!letter) return 4;
  return c <= 'E' ? 0 : c <= 'K' ? 1 : c <= 'P' ? 2 : c <= 'U' ? 3 : 4;
}

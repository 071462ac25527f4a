// Folding of searched texts. ASCII takes a fast path; every other character
// is folded once through Qt's decomposition and kept in a table, so a search
// over many rows never decomposes the same letter twice.
#include "foundation/search_folding.h"

#include <array>
#include <mutex>
#include <unordered_map>

#include "foundation/text_conversion.h"

namespace {

// Letters without a decomposition to a base letter.
struct FoldPair {
  char32_t from;
  const char* to;
};
constexpr FoldPair kExtraFolds[] = {
    {U'ł', "l"}, {U'Ł', "l"}, {U'đ', "d"}, {U'Đ', "d"}, {U'ø', "o"}, {U'Ø', "o"},
    {U'ß', "ss"}, {U'ẞ', "ss"}, {U'æ', "ae"}, {U'Æ', "ae"}, {U'œ', "oe"}, {U'Œ', "oe"},
    {U'þ', "th"}, {U'Þ', "th"}, {U'ð', "d"}, {U'Ð', "d"}, {U'ħ', "h"}, {U'Ħ', "h"},
    {U'ı', "i"}, {U'ŀ', "l"}, {U'Ŀ', "l"}, {U'ŧ', "t"}, {U'Ŧ', "t"},
};

std::string FoldCodePoint(char32_t cp) {
  for (const FoldPair& pair : kExtraFolds) {
    if (pair.from == cp) return pair.to;
  }
  const QString decomposed = QString::fromUcs4(&cp, 1).normalized(QString::NormalizationForm_KD);
  QString kept;
  for (QChar c : decomposed) {
    const QChar::Category cat = c.category();
    if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining || cat == QChar::Mark_Enclosing)
      continue;
    kept += c;
  }
  return StrToUTF8(kept.toLower());
}

// Folds of the code points below this bound are kept in a flat table.
constexpr char32_t kTableBound = 0x3000;

class FoldTable {
 public:
  const std::string& Of(char32_t cp) {
    if (cp < kTableBound) {
      std::call_once(once_, [this] {
        for (char32_t c = 0x80; c < kTableBound; ++c) flat_[c] = FoldCodePoint(c);
      });
      return flat_[cp];
    }
    std::lock_guard lock(lock_);
    auto it = rest_.find(cp);
    if (it == rest_.end()) it = rest_.emplace(cp, FoldCodePoint(cp)).first;
    return it->second;
  }

 private:
  std::once_flag once_;
  std::array<std::string, kTableBound> flat_;
  std::mutex lock_;
  std::unordered_map<char32_t, std::string> rest_;
};

FoldTable& Table() {
  static FoldTable table;
  return table;
}

// Length of a well-formed UTF-8 sequence at text[i] and its code point; 0 when malformed.
std::size_t DecodeUtf8(std::string_view text, std::size_t i, char32_t& cp) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  std::size_t len = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    cp = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    cp = b0 & 0x07;
  } else {
    return 0;
  }
  if (i + len > text.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return len;
}

}  // namespace

void AppendFoldedText(std::string& out, std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (static_cast<unsigned char>(c) < 0x80) {
      out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
      ++i;
      continue;
    }
    char32_t cp = 0;
    const std::size_t len = DecodeUtf8(text, i, cp);
    if (len == 0) {
      out += c;
      ++i;
      continue;
    }
    out += Table().Of(cp);
    i += len;
  }
}

std::string FoldSearchText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendFoldedText(out, text);
  return out;
}

QString FoldSearchText(const QString& text) {
  return UTF8ToStr(FoldSearchText(StrToUTF8(text)));
}

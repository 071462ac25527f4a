// Unicode case-folding comparison for the store's collation.
#include "store/store_collation.h"

#include <sqlite3.h>

#include <QChar>

#include "foundation/tolva_exception.h"

namespace {

// Decodes one UTF-8 sequence at i. A malformed byte stands for itself, mapped
// into the low-surrogate range so that the order stays total and stable.
char32_t DecodeUtf8(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  auto cont = [&](std::size_t k) {
    return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
  };
  auto bits = [&](std::size_t k) { return static_cast<char32_t>(s[i + k] & 0x3F); };
  if (b0 >= 0xC2 && b0 <= 0xDF && cont(1)) {
    char32_t cp = ((b0 & 0x1F) << 6) | bits(1);
    i += 2;
    return cp;
  }
  if (b0 >= 0xE0 && b0 <= 0xEF && cont(1) && cont(2)) {
    char32_t cp = ((b0 & 0x0F) << 12) | (bits(1) << 6) | bits(2);
    if (cp >= 0x800) {
      i += 3;
      return cp;
    }
  }
  if (b0 >= 0xF0 && b0 <= 0xF4 && cont(1) && cont(2) && cont(3)) {
    char32_t cp = ((b0 & 0x07) << 18) | (bits(1) << 12) | (bits(2) << 6) | bits(3);
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      i += 4;
      return cp;
    }
  }
  i += 1;
  return 0xDC00 + b0;
}

inline unsigned char FoldAscii(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

int Collate(void*, int lengthA, const void* a, int lengthB, const void* b) {
  return CompareNoCase(std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(lengthA)),
                       std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(lengthB)));
}

}  // namespace

int CompareNoCase(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[j]);
    if ((ca | cb) < 0x80) {
      const unsigned char fa = FoldAscii(ca);
      const unsigned char fb = FoldAscii(cb);
      if (fa != fb) return fa < fb ? -1 : 1;
      ++i;
      ++j;
      continue;
    }
    // Some non-ASCII letters fold onto ASCII ones (the Kelvin sign onto k), so
    // both sides go through the full folding here.
    const char32_t xa = QChar::toCaseFolded(DecodeUtf8(a, i));
    const char32_t xb = QChar::toCaseFolded(DecodeUtf8(b, j));
    if (xa != xb) return xa < xb ? -1 : 1;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

void RegisterNoCaseCollation(sqlite3* db) {
  if (sqlite3_create_collation(db, "SYSTEMNOCASE", SQLITE_UTF8, nullptr, &Collate) != SQLITE_OK) {
    throw ETolvaException(TError::Err_init, {"Cannot register the collation SYSTEMNOCASE",
                                             sqlite3_errmsg(db)});
  }
}

// Editing of UTF-8 data texts: trimming, case, pieces, replace, format, append.
#include "foundation/text_editing.h"

#include <algorithm>
#include <utility>

#include "foundation/char_classes.h"
#include "foundation/text_conversion.h"
#include "foundation/tolva_exception.h"
#include "foundation/utf8_sequences.h"
#include "foundation/variant_conversion.h"

namespace {

// Trims every byte whose code is at most maxCode from the chosen ends.
std::string_view TrimCodes(std::string_view s, unsigned maxCode, bool start, bool end) {
  // Codes are compared unsigned; as signed chars, the bytes of non-ASCII characters could be
  // negative and would be trimmed as well. The end never passes the start, so a text of nothing
  // but trimmed codes gives an empty view.
  size_t b = 0, e = s.size();
  if (start) {
    while (b < e && static_cast<unsigned char>(s[b]) <= maxCode) ++b;
  }
  if (end) {
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= maxCode) --e;
  }
  return s.substr(b, e - b);
}

constexpr unsigned kBlankMax = 32;

// The first character; a broken sequence counts as one byte.
std::string_view FirstCharacter(std::string_view s) {
  if (s.empty()) return s;
  // The floor of 1 keeps a sequence length of 0 from giving an empty piece for a text that has
  // content.
  return s.substr(0, std::max<size_t>(UTF8SequenceAt(s, 0), 1));
}

std::string ArgumentText(const TVariant& arg) {
  // References are followed first, so the kind tested is that of the value behind them. Empty and
  // null values give an empty text, and their placeholder vanishes from the formatted result.
  const TVariant& v = arg.Deref();
  switch (v.kind()) {
    case TVariant::Kind::Empty:
    case TVariant::Kind::Null:
    case TVariant::Kind::Reference:
      return {};
    default:
      return VarToUTF8Safe(v);
  }
}

}  // namespace

// --- Trimming and brackets ---

std::string TrimUTF8(std::string_view text) {
  return std::string(TrimCodes(text, kBlankMax, true, true));
}

void TrimUTF8InPlace(std::string& text) {
  const std::string_view t = TrimCodes(text, kBlankMax, true, true);
  // An equal size means nothing was trimmed, so the string is left alone. Otherwise the view still
  // points into text, hence the separate copy before the assignment.
  if (t.size() == text.size()) return;
  text = std::string(t);
}

std::string TrimRightUTF8(std::string_view text) {
  return std::string(TrimCodes(text, kBlankMax, false, true));
}

std::string TrimDoubleQuotes(std::string_view text) {
  // 34 is the code of the double quote, and it is an upper limit: blanks, control codes and "!" at
  // the ends go too.
  return std::string(TrimCodes(text, 34, true, true));
}

std::string TrimSingleQuotes(std::string_view text) {
  // 39 is the apostrophe; the limit also takes the double quote and "!", "#", "$", "%" and "&" at
  // either end.
  return std::string(TrimCodes(text, 39, true, true));
}

std::string TrimQuotedToken(std::string_view text) {
  const std::string_view t = TrimCodes(text, 39, true, true);
  // After an underscore only the next whole character is kept: "'_abc'" gives "a", and a lone "_"
  // gives an empty text.
  if (!t.empty() && t[0] == '_') return std::string(FirstCharacter(t.substr(1)));
  return std::string(t);
}

void TrimQuotedTokenInPlace(std::string& text) { text = TrimQuotedToken(text); }

std::string StripBrackets(std::string_view text) {
  // A lone bracket stays as it is. In longer texts each end loses at most one bracket,
  // independently of the other: "[a" gives "a" and "[[a]]" gives "[a]".
  if (text.size() <= 1) return std::string(text);
  if (text.front() == '[') text.remove_prefix(1);
  if (!text.empty() && text.back() == ']') text.remove_suffix(1);
  return std::string(text);
}

std::string StrPosAfterTrim(std::string_view text, std::string_view piece, int mode) {
  // An empty piece matches everywhere without shortening the text, so the loops below would never
  // end. An unknown mode returns the text unchanged.
  if (piece.empty() || mode < tmStart || mode > tmBoth) return std::string(text);
  if (mode == tmStart || mode == tmBoth) {
    while (text.substr(0, piece.size()) == piece) text.remove_prefix(piece.size());
  }
  if (mode == tmEnd || mode == tmBoth) {
    while (text.size() >= piece.size() && text.substr(text.size() - piece.size()) == piece)
      text.remove_suffix(piece.size());
  }
  return std::string(text);
}

void TrimSubstrInPlace(std::string& text, std::string_view piece, int mode) {
  text = StrPosAfterTrim(text, piece, mode);
}

std::string StripTrailingDigits(std::string_view text) {
  // The first character always stays, even a digit: "H300" gives "H" and "123" gives "1".
  size_t e = text.size();
  while (e > 1 && IsDigit(text[e - 1])) --e;
  return std::string(text.substr(0, e));
}

QString StripTrailingDigitsW(const QString& text) {
  qsizetype e = text.size();
  while (e > 1 && text.at(e - 1) >= u'0' && text.at(e - 1) <= u'9') --e;
  return text.left(e);
}

QString StripAmpersand(const QString& text) {
  // Only the first "&" goes, so "A&&B" keeps one.
  const qsizetype at = text.indexOf(u'&');
  if (at < 0) return text;
  QString s = text;
  s.remove(at, 1);
  return s;
}

// --- Case and pieces ---

std::string UpperUTF8(std::string_view text) {
  // Pure ASCII skips the way through UTF-16. Otherwise the full Unicode mapping applies and can
  // change the length ("ß" becomes "SS"). LowerUTF8 is no counterpart, as it changes only A to Z.
  bool ascii = true;
  for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  // Broken UTF-8 keeps its bytes: only A-Z change then.
  if (!ascii && IsValidUTF8(text)) return StrToUTF8(UTF8ToStr(text).toUpper());
  std::string s(text);
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return s;
}

std::string LowerUTF8(std::string_view text) {
  std::string s(text);
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return s;
}

std::string CapitalizeUTF8(std::string_view text) {
  // The whole first character is taken, not its first byte, so "äb" becomes "Äb".
  const std::string_view first = FirstCharacter(text);
  return UpperUTF8(first) + std::string(text.substr(first.size()));
}

QString CapitalizeFirst(const QString& text, bool keepCase) {
  QString s = text;
  // With keepCase false, "hELLO" gives "Hello"; with true, "HELLO". Only ASCII letters change, so
  // a leading "ä" stays small, unlike in CapitalizeUTF8.
  if (!keepCase) {
    for (QChar& c : s) {
      if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
    }
  }
  if (!s.isEmpty() && s[0] >= u'a' && s[0] <= u'z') s[0] = QChar(s[0].unicode() - 32);
  return s;
}

std::string LeftUTF8(std::string_view text, int64_t n) {
  // n counts bytes, not characters. A negative n must stop here, since the cast would turn it into
  // a huge count and return the whole text.
  if (n <= 0) return {};
  return std::string(text.substr(0, static_cast<size_t>(n)));
}

std::string RightUTF8(std::string_view text, int64_t n) {
  if (n <= 0) return {};
  // Also keeps the subtraction below from wrapping when n exceeds the size.
  if (static_cast<uint64_t>(n) >= text.size()) return std::string(text);
  return std::string(text.substr(text.size() - static_cast<size_t>(n)));
}

QString TextAfterUnderscore(const QString& text) {
  const qsizetype at = text.indexOf(u'_');
  return at < 0 ? text : text.mid(at + 1);
}

// --- Replace, format, append ---

std::string ReplaceAllUTF8(std::string_view text, std::string_view oldPiece,
                           std::string_view newPiece) {
  // An empty oldPiece would be found at the same place again and again, and the loop would not
  // end.
  if (text.empty() || oldPiece.empty() || oldPiece == newPiece) return std::string(text);
  std::string out;
  size_t from = 0;
  for (size_t at = text.find(oldPiece); at != std::string_view::npos;
       at = text.find(oldPiece, from)) {
    out.append(text.substr(from, at - from));
    out.append(newPiece);
    // The search goes on behind the replaced piece and only in the original text, so a newPiece
    // containing oldPiece is not replaced again: "a" to "aa" ends normally.
    from = at + oldPiece.size();
  }
  out.append(text.substr(from));
  return out;
}

void ReplaceAllInPlace(std::string& text, std::string_view oldPiece, std::string_view newPiece) {
  if (text.empty() || oldPiece.empty() || oldPiece == newPiece) return;
  if (text.find(oldPiece) == std::string::npos) return;
  // The result is complete before text is overwritten, so the pieces may be views into text
  // itself.
  text = ReplaceAllUTF8(text, oldPiece, newPiece);
}

std::string FormatUTF8To(std::string_view pattern, std::initializer_list<TVariant> args) {
  if (args.size() > kMaxFormatArgs)
    throw ETolvaException(TError::Err_invalid_value, {"FormatUTF8: too many args (max=32)!"});
  std::string out;
  auto next = args.begin();
  size_t from = 0;
  for (size_t at = pattern.find('%'); at != std::string_view::npos;
       at = pattern.find('%', from)) {
    out.append(pattern.substr(from, at - from));
    // The position moves past the "%" before arguments are checked, so the sign is not copied:
    // "a%b%c" with the single argument X gives "aXbc". Only the pattern is searched, so a "%"
    // inside an argument stays, and surplus arguments are ignored.
    from = at + 1;
    if (next == args.end()) break;  // the rest goes out unchanged
    out.append(ArgumentText(*next++));
  }
  out.append(pattern.substr(from));
  return out;
}

void FormatInPlace(std::string& text, std::initializer_list<TVariant> args) {
  text = FormatUTF8To(text, args);
}

void AddSeparated(std::string& text, std::string_view item, std::string_view separator) {
  // Emptiness is the only sign of a first item, so adding an empty item to an empty text leaves no
  // trace.
  if (text.empty()) {
    text.assign(item);
    return;
  }
  text.append(separator);
  text.append(item);
}

void AddSeparatedIfAny(std::string& text, std::string_view item, std::string_view separator) {
  if (!item.empty()) AddSeparated(text, item, separator);
}

void SwapTexts(std::string& a, std::string& b) { std::swap(a, b); }

bool SameTextASCII(std::string_view a, std::string_view b) {
  // Folding A to Z never changes the length, so different sizes settle it at once. Other letters
  // must match byte for byte: "Ä" and "ä" differ.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

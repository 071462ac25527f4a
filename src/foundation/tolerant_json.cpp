// The tolerant JSON cursor and the conversions to strict JSON.
#include "foundation/tolerant_json.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include <boost/json.hpp>

#include "foundation/char_classes.h"
#include "foundation/tolva_exception.h"
#include "foundation/utf8_sequences.h"

namespace tolerant_json {
namespace {

// Deeper nesting is refused rather than risking the stack on hostile input.
constexpr int kMaxDepth = 512;

// Decides where an unquoted name ends, both for the cursor and for WalkMembers. A digit may also
// come first, so {1:2} has the name "1".
bool IsBareNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$';
}
// Changes A to Z alone; the bytes of longer UTF-8 sequences pass through, so names with diacritics
// must match exactly in those letters.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads four hex digits at i, most significant first: "00e1" goes 0, 0, 14, 14 * 16 + 1 = 225. On
// false out may hold a partial value, so callers must not use it.
bool ReadHex4(std::string_view s, std::size_t i, std::uint32_t& out) {
  if (i + 4 > s.size()) return false;
  out = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    int h = HexValue(s[i + k]);
    if (h < 0) return false;
    out = out * 16 + static_cast<std::uint32_t>(h);
  }
  return true;
}

bool NameEqualsNoCase(std::string_view a, std::string_view b) {
  // Lowering ASCII letters keeps the length, so names of different length cannot match and the
  // loop may index both with one counter.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

[[noreturn]] void ThrowMalformed(std::string_view text, std::size_t pos) {
  // The excerpt holds up to 40 bytes, starting 20 before the position: for position 50 it covers
  // bytes 30 to 69. The position must not lie behind the end of the text, or substr itself throws.
  std::string near(text.substr(pos > 20 ? pos - 20 : 0, 40));
  throw ETolvaException(TError::Err_data_parse,
                        {"Malformed JSON at byte " + std::to_string(pos), near});
}

}  // namespace

void JsonCursor::SkipBlanks() {
  while (pos_ < text_.size() && IsWhiteSpace(text_[pos_])) ++pos_;
}

// Blanks are skipped first, so trailing blanks do not count as leftover text.
bool JsonCursor::AtEnd() {
  SkipBlanks();
  return pos_ >= text_.size();
}

// Moves past blanks but not past the character it returns. The '\0' at the end of the text matches
// no bracket, comma or colon, so a Consume of one of these fails there without a check of its own.
char JsonCursor::Peek() {
  SkipBlanks();
  return pos_ < text_.size() ? text_[pos_] : '\0';
}

// On a mismatch the character stays unread, so callers can try one separator after another, such
// as "," and then "}".
bool JsonCursor::Consume(char c) {
  if (Peek() != c) return false;
  ++pos_;
  return true;
}

bool JsonCursor::ReadValue(ValueKind& kind, std::string_view& raw) {
  return ReadValueAt(0, kind, raw);
}

// Expects pos_ just after the opening quote; leaves it after the closing one.
bool JsonCursor::ReadStringBody() {
  const std::size_t n = text_.size();
  const char* p = text_.data();
  while (pos_ < n) {
    const unsigned char c = static_cast<unsigned char>(p[pos_]);
    if (c == '"') {
      ++pos_;
      return true;
    }
    if (c == '\\') {
      // A backslash as the last byte has nothing to escape, so the string is unfinished.
      if (pos_ + 1 >= n) return false;
      const char e = p[pos_ + 1];
      if (e == 'u') {
        std::uint32_t cp;
        // The digits are checked here but their value is dropped; UnescapeString decodes them and
        // joins surrogate pairs. The step of 6 covers the backslash, the "u" and four digits.
        if (!ReadHex4(text_, pos_ + 2, cp)) return false;
        pos_ += 6;
        continue;
      }
      // strchr also finds the terminating zero of its list, so a zero byte after the backslash has
      // to be refused separately.
      if (!std::strchr("\"\\/bfnrt", e) || e == '\0') return false;
      pos_ += 2;
      continue;
    }
    // Raw control characters must be escaped in JSON. The cast to unsigned above matters here:
    // with a signed char the bytes from 0x80 up would be negative and refused too.
    if (c < 0x20) return false;
    ++pos_;
  }
  return false;
}

// Follows the strict JSON number grammar: "1.", "1e" and ".5" fail. After a leading 0 no further
// digit is taken, so "012" reads as "0" and the caller fails on the "12" where it expects a
// separator.
bool JsonCursor::ReadNumber() {
  const std::size_t n = text_.size();
  auto digit = [&](std::size_t i) { return i < n && text_[i] >= '0' && text_[i] <= '9'; };
  if (pos_ < n && text_[pos_] == '-') ++pos_;
  if (!digit(pos_)) return false;
  if (text_[pos_] == '0') {
    ++pos_;
  } else {
    while (digit(pos_)) ++pos_;
  }
  if (pos_ < n && text_[pos_] == '.') {
    ++pos_;
    if (!digit(pos_)) return false;
    while (digit(pos_)) ++pos_;
  }
  if (pos_ < n && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    ++pos_;
    if (pos_ < n && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    if (!digit(pos_)) return false;
    while (digit(pos_)) ++pos_;
  }
  return true;
}

// What follows the word is not looked at: "truex" reads as true and leaves the "x", which the
// caller then finds in place of a comma, a bracket or the end.
bool JsonCursor::ReadWord(std::string_view word) {
  if (text_.substr(pos_, word.size()) != word) return false;
  pos_ += word.size();
  return true;
}

// The name is a view into the text with its escapes still in it; escaped tells the caller to pass
// it through UnescapeString. Bare and single-quoted names clear strict_, by which ToStrictJson
// knows that it has to rewrite the text.
bool JsonCursor::ReadName(std::string_view& name, bool& escaped) {
  SkipBlanks();
  if (pos_ >= text_.size()) return false;
  const std::size_t start = pos_;
  if (text_[pos_] == '"') {
    ++pos_;
    if (!ReadStringBody()) return false;
    // pos_ is now behind the closing quote, so the length leaves out both quotes: for "ab" at 0
    // pos_ is 4 and the length 2.
    name = text_.substr(start + 1, pos_ - start - 2);
    escaped = name.find('\\') != std::string_view::npos;
    return true;
  }
  if (text_[pos_] == '\'') {
    // A name in single quotes, as the program's own object templates write them.
    const std::size_t close = text_.find('\'', start + 1);
    if (close == std::string_view::npos) return false;
    // The next single quote ends the name, even after a backslash.
    name = text_.substr(start + 1, close - start - 1);
    for (const char c : name)
      if (static_cast<unsigned char>(c) < 0x20) return false;
    pos_ = close + 1;
    strict_ = false;
    escaped = name.find('\\') != std::string_view::npos;
    return true;
  }
  while (pos_ < text_.size() && IsBareNameChar(text_[pos_])) ++pos_;
  if (pos_ == start) return false;
  strict_ = false;
  name = text_.substr(start, pos_ - start);
  escaped = false;
  return true;
}

// Checks the whole value, nested parts included, and returns just its outer extent and kind; the
// names and values read on the way are dropped. raw views the text from the first byte of the
// value to its last, quotes and brackets included.
bool JsonCursor::ReadValueAt(int depth, ValueKind& kind, std::string_view& raw) {
  SkipBlanks();
  if (pos_ >= text_.size()) return false;
  const std::size_t start = pos_;
  const char c = text_[pos_];
  switch (c) {
    case '"':
      ++pos_;
      if (!ReadStringBody()) return false;
      kind = ValueKind::String;
      break;
    case '{': {
      // The outermost container has depth 0, so 512 nested containers pass and the next one is
      // refused. The check stands before the recursion that would use the stack.
      if (depth >= kMaxDepth) return false;
      ++pos_;
      // The empty object is handled apart from the loop, because in the loop a name must follow
      // each comma; that is why {"a":1,} is refused.
      if (!Consume('}')) {
        for (;;) {
          std::string_view name;
          bool escaped;
          ValueKind k;
          std::string_view r;
          if (!ReadName(name, escaped) || !Consume(':') || !ReadValueAt(depth + 1, k, r)) return false;
          if (Consume(',')) continue;
          if (Consume('}')) break;
          return false;
        }
      }
      kind = ValueKind::Object;
      break;
    }
    case '[': {
      if (depth >= kMaxDepth) return false;
      ++pos_;
      // As with objects, a value must follow each comma, so [1,] fails while [] passes.
      if (!Consume(']')) {
        for (;;) {
          ValueKind k;
          std::string_view r;
          if (!ReadValueAt(depth + 1, k, r)) return false;
          if (Consume(',')) continue;
          if (Consume(']')) break;
          return false;
        }
      }
      kind = ValueKind::Array;
      break;
    }
    case 't':
      if (!ReadWord("true")) return false;
      kind = ValueKind::True;
      break;
    case 'f':
      if (!ReadWord("false")) return false;
      kind = ValueKind::False;
      break;
    case 'n':
      if (!ReadWord("null")) return false;
      kind = ValueKind::Null;
      break;
    default:
      if (!ReadNumber()) return false;
      kind = ValueKind::Number;
      break;
  }
  raw = text_.substr(start, pos_ - start);
  return true;
}

namespace {

// Character classes for the fast skip: 1 quote, 2 opening, 3 closing bracket.
constexpr std::array<std::uint8_t, 256> kSkipClass = [] {
  // The braces set all entries to 0, the class of bytes that the skip passes over.
  std::array<std::uint8_t, 256> t{};
  t[static_cast<unsigned char>('"')] = 1;
  t[static_cast<unsigned char>('[')] = 2;
  t[static_cast<unsigned char>('{')] = 2;
  t[static_cast<unsigned char>(']')] = 3;
  t[static_cast<unsigned char>('}')] = 3;
  return t;
}();

// p is just after an opening quote; returns the position after the closing one.
inline const char* SkipStringBody(const char* p, const char* end) {
  while (p < end) {
    const char c = *p++;
    if (c == '"') return p;
    // Steps over the escaped byte, so that \" does not end the string. This may put p one past end
    // when the backslash is the last byte; the loop then stops and the result is null.
    if (c == '\\') ++p;
  }
  return nullptr;
}

#if defined(__SSE2__)
// Bit i set where chunk byte i equals c.
inline unsigned BytesEqual(__m128i chunk, char c) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(c))));
}

// Set bits of a 16-bit mask, without a library call on plain x86-64.
inline int BitCount16(unsigned x) {
  // Adds neighbouring bits in pairs, then in groups of 4, 8 and 16. For 1011 in binary the pairs
  // hold 1 and 2, and their sum is 3.
  x = x - ((x >> 1) & 0x5555u);
  x = (x & 0x3333u) + ((x >> 2) & 0x3333u);
  x = (x + (x >> 4)) & 0x0F0Fu;
  return static_cast<int>((x + (x >> 8)) & 0x1Fu);
}

// Sixteen bytes at a time while the depth cannot reach zero: pull answers
// hold containers of many megabytes, skipped before they are read. Stops
// (depth and string state kept) where the byte loop has to decide.
const char* SkipContainerChunks(const char* p, const char* end, int& depth, bool& inString) {
  while (end - p >= 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (inString) {
      const unsigned stops = BytesEqual(chunk, '"') | BytesEqual(chunk, '\\');
      if (stops == 0) {
        p += 16;
        continue;
      }
      // The lowest set bit belongs to the first such byte in the text, so whichever of quote or
      // backslash comes first decides.
      const int at = __builtin_ctz(stops);
      if (p[at] == '\\') {
        // Jumps over the backslash and the byte it escapes. With the backslash in the last byte of
        // the chunk this is 17 bytes, which can lead one past end; SkipContainer tests for that.
        p += at + 2;
        continue;
      }
      p += at + 1;
      inString = false;
      continue;
    }
    // quotes & -quotes keeps the lowest bit, and one less sets all bits below it: quotes at bytes
    // 5 and 9 give 0x20 and then 0x1F, so bytes 0 to 4 count. Brackets from the first quote on may
    // be string content.
    const unsigned quotes = BytesEqual(chunk, '"');
    // Only the bytes before the first quote count here.
    const unsigned before = quotes ? (quotes & (0u - quotes)) - 1 : 0xFFFFu;
    const unsigned opens = (BytesEqual(chunk, '[') | BytesEqual(chunk, '{')) & before;
    const unsigned closes = (BytesEqual(chunk, ']') | BytesEqual(chunk, '}')) & before;
    if ((opens | closes) != 0) {
      const int closed = BitCount16(closes);
      // The masks give counts but not the order of the brackets, so all closing ones are taken off
      // first. If that could reach zero, the byte loop must find the exact place. It also does so
      // for the first bracket, while depth is still 0.
      if (depth - closed <= 0) return p;  // the container may end here
      depth += BitCount16(opens) - closed;
    }
    if (quotes) {
      // Goes on right behind the quote, so the rest of this chunk is loaded again and judged as
      // string content.
      p += __builtin_ctz(quotes) + 1;
      inString = true;
    } else {
      p += 16;
    }
  }
  return p;
}
#endif

// p is at an opening bracket; returns the position after its closing bracket.
const char* SkipContainer(const char* p, const char* end) {
  // Both kinds of bracket share one counter, and whether each pair matches is not checked here;
  // ReadValueAt does that.
  int depth = 0;
#if defined(__SSE2__)
  bool inString = false;
  for (;;) {
    p = SkipContainerChunks(p, end, depth, inString);
    if (p > end) return nullptr;
    // Fewer than 16 bytes are left inside a string, so the byte version looks for its end.
    if (inString) {
      p = SkipStringBody(p, end);
      if (!p) return nullptr;
      inString = false;
      continue;
    }
    // The bytes up to the next quote one by one; the chunks resume after it.
    const char* const stop = std::min(end, p + 16);
    // The text ended before the depth came back to zero, so the container is not closed.
    if (p >= stop) return nullptr;
    while (p < stop) {
      switch (kSkipClass[static_cast<unsigned char>(*p++)]) {
        case 0: break;
        case 1: inString = true; break;
        case 2: ++depth; break;
        default:
          if (--depth == 0) return p;
          break;
      }
      // A break inside the switch leaves just the switch, so the flag is tested here to return to
      // the chunks at the start of the string content.
      if (inString) break;
    }
  }
#endif
  // Builds without SSE2 do the whole walk here; with it, the loop above leaves the function by a
  // return.
  while (p < end) {
    switch (kSkipClass[static_cast<unsigned char>(*p++)]) {
      case 0: break;
      case 1:
        p = SkipStringBody(p, end);
        if (!p) return nullptr;
        break;
      case 2: ++depth; break;
      default:
        if (--depth == 0) return p;
        break;
    }
  }
  return nullptr;
}

}  // namespace

// Finds the end of the value without checking what is inside, unlike ReadValue. A caller that
// needs well-formed content has to parse raw afterwards.
bool JsonCursor::SkipValueFast(ValueKind& kind, std::string_view& raw) {
  SkipBlanks();
  const std::size_t n = text_.size();
  if (pos_ >= n) return false;
  const char* p = text_.data();
  const char* end = p + n;
  const std::size_t start = pos_;
  const char c = p[pos_];
  if (c == '"') {
    const char* after = SkipStringBody(p + pos_ + 1, end);
    if (!after || after > end) return false;
    pos_ = static_cast<std::size_t>(after - p);
    kind = ValueKind::String;
  } else if (c == '{' || c == '[') {
    const char* after = SkipContainer(p + pos_, end);
    if (!after) return false;
    pos_ = static_cast<std::size_t>(after - p);
    kind = c == '{' ? ValueKind::Object : ValueKind::Array;
  } else {
    while (pos_ < n && p[pos_] != ',' && p[pos_] != '}' && p[pos_] != ']' && !IsWhiteSpace(p[pos_])) ++pos_;
    // A separator stands where a value should be, as in [,1].
    if (pos_ == start) return false;
    const std::string_view word = text_.substr(start, pos_ - start);
    if (word == "true") {
      kind = ValueKind::True;
    } else if (word == "false") {
      kind = ValueKind::False;
    } else if (word == "null") {
      kind = ValueKind::Null;
    } else {
      // Any other word is reported as a number unchecked; whether it really is one shows when
      // NumberIsInteger reads it.
      kind = ValueKind::Number;
    }
  }
  raw = text_.substr(start, pos_ - start);
  return true;
}

std::string UnescapeString(std::string_view quoted) {
  // Raw values come with their quotes and names without, and both are accepted. The size test
  // keeps a lone quote from counting as both ends.
  if (quoted.size() >= 2 && quoted.front() == '"' && quoted.back() == '"') {
    quoted = quoted.substr(1, quoted.size() - 2);
  }
  std::string out;
  out.reserve(quoted.size());
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    const char c = quoted[i];
    // A backslash at the very end has nothing to escape and is copied as it is.
    if (c != '\\' || i + 1 >= quoted.size()) {
      out += c;
      continue;
    }
    const char e = quoted[++i];
    switch (e) {
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        std::uint32_t cp;
        if (!ReadHex4(quoted, i + 1, cp)) {
          out += e;
          break;
        }
        // i stands on the "u"; this moves it to the last digit and the loop's own step goes beyond
        // it.
        i += 4;
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 2 < quoted.size() && quoted[i + 1] == '\\' &&
            quoted[i + 2] == 'u') {
          std::uint32_t low;
          if (ReadHex4(quoted, i + 3, low) && low >= 0xDC00 && low <= 0xDFFF) {
            // Joins the two halves of a pair: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600. i moves over the second escape just when it is a low surrogate; otherwise
            // the next round decodes it on its own.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            i += 6;
          }
        }
        if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;  // a lone surrogate is no character
        AppendUTF8CodePoint(out, static_cast<std::uint32_t>(cp));
        break;
      }
      // The quote, the backslash and the slash stand for themselves, and so does any character
      // that is no known escape.
      default: out += e; break;
    }
  }
  return out;
}

std::string ValueText(ValueKind kind, std::string_view raw) {
  if (kind == ValueKind::String) {
    // Without a backslash there is nothing to decode, so cutting off the two quotes is enough. raw
    // must still have them.
    if (raw.find('\\') == std::string_view::npos) return std::string(raw.substr(1, raw.size() - 2));
    return UnescapeString(raw);
  }
  return std::string(raw);
}

// False for a fraction, an exponent, leftover characters or a value outside int64, such as
// 9223372036854775808. Use asInteger just after true: "12x" stores 12 and still returns false.
bool NumberIsInteger(std::string_view raw, std::int64_t& asInteger) {
  if (raw.find_first_of(".eE") != std::string_view::npos) return false;
  const char* first = raw.data();
  const char* last = raw.data() + raw.size();
  auto [ptr, ec] = std::from_chars(first, last, asInteger);
  return ec == std::errc() && ptr == last;
}

// Reads as far as the text forms a number and ignores the rest; the result stays 0 when it does
// not begin with one.
double NumberAsDouble(std::string_view raw) {
  double value = 0;
  std::from_chars(raw.data(), raw.data() + raw.size(), value);
  return value;
}

// Also takes an integer written as a string: "42" with its quotes gives 42. Escapes are not
// decoded, so a string that has them is refused.
bool ReadInt64(ValueKind kind, std::string_view raw, std::int64_t& out) {
  if (kind == ValueKind::String) {
    raw = raw.substr(1, raw.size() - 2);
  } else if (kind != ValueKind::Number) {
    return false;
  }
  return NumberIsInteger(raw, out);
}

namespace {

inline const char* SkipBlankChars(const char* p, const char* end) {
  while (p < end && IsWhiteSpace(*p)) ++p;
  return p;
}

// Skips a number or literal: up to the next separator.
inline const char* SkipScalar(const char* p, const char* end) {
  while (p < end && *p != ',' && *p != '}' && *p != ']' && !IsWhiteSpace(*p)) ++p;
  return p;
}

}  // namespace

namespace {

// raw must not be empty, because its first byte is read at once; WalkMembers makes sure of that
// before it calls visit.
ValueKind KindOfRaw(std::string_view raw) {
  switch (raw.front()) {
    case '"': return ValueKind::String;
    case '{': return ValueKind::Object;
    case '[': return ValueKind::Array;
    default:
      return raw == "true"    ? ValueKind::True
             : raw == "false" ? ValueKind::False
             : raw == "null"  ? ValueKind::Null
                              : ValueKind::Number;
  }
}

// A pointer walk of the top level only: nested values are skipped by bracket
// and quote counting without looking inside. Calls visit(key, escaped, raw)
// for each member in order until it returns true; false once the text ends,
// is malformed or no object.
template <class Visit>
bool WalkMembers(std::string_view objectText, Visit&& visit) {
  const char* p = objectText.data();
  const char* const end = p + objectText.size();
  p = SkipBlankChars(p, end);
  if (p >= end || *p != '{') return false;
  ++p;
  for (;;) {
    p = SkipBlankChars(p, end);
    // Also the way out for an empty object. The caller cannot tell a missing member from a
    // malformed text, as both give false.
    if (p >= end || *p == '}') return false;
    const char* keyStart;
    const char* keyEnd;
    bool escaped = false;
    if (*p == '"') {
      keyStart = ++p;
      while (p < end && *p != '"') {
        if (*p == '\\') {
          escaped = true;
          ++p;
        }
        ++p;
      }
      if (p >= end) return false;
      keyEnd = p++;
    } else {
      keyStart = p;
      while (p < end && IsBareNameChar(*p)) ++p;
      if (p == keyStart) return false;
      keyEnd = p;
    }
    p = SkipBlankChars(p, end);
    if (p >= end || *p != ':') return false;
    p = SkipBlankChars(p + 1, end);
    if (p >= end) return false;

    const std::string_view key(keyStart, static_cast<std::size_t>(keyEnd - keyStart));
    const char* valueStart = p;
    switch (*p) {
      case '"': p = SkipStringBody(p + 1, end); break;
      case '{':
      case '[': p = SkipContainer(p, end); break;
      default: p = SkipScalar(p, end); break;
    }
    // Null means a string or container without its end; no movement means that there is no value,
    // as in {"a":,}.
    if (!p || p == valueStart) return false;
    // The visit comes before the separator is looked at, so nothing behind the accepted member is
    // read or checked.
    if (visit(key, escaped, std::string_view(valueStart, static_cast<std::size_t>(p - valueStart)))) return true;
    p = SkipBlankChars(p, end);
    if (p >= end || *p != ',') return false;
    ++p;
  }
}

}  // namespace

// This is the hot path of JsonGet.
bool FindMember(std::string_view objectText, std::string_view name, ValueKind& kind,
                std::string_view& raw) {
  // The first member whose name matches without regard to ASCII case wins. When none does, kind
  // and raw keep what the caller had in them.
  return WalkMembers(objectText, [&](std::string_view key, bool escaped, std::string_view value) {
    if (!(escaped ? NameEqualsNoCase(UnescapeString(key), name) : NameEqualsNoCase(key, name))) return false;
    raw = value;
    kind = KindOfRaw(value);
    return true;
  });
}

// kinds and raws must have room for as many entries as names. A name that is not found keeps the
// kind None, and its raws entry is not written, so test the kind first.
void FindMembers(std::string_view objectText, const std::vector<std::string_view>& names, ValueKind* kinds,
                 std::string_view* raws) {
  std::size_t missing = names.size();
  for (std::size_t i = 0; i < names.size(); ++i) kinds[i] = ValueKind::None;
  if (missing == 0) return;
  WalkMembers(objectText, [&](std::string_view key, bool escaped, std::string_view value) {
    // Declared outside the if because key becomes a view of it and is used until the visit ends.
    std::string unescaped;
    if (escaped) {
      unescaped = UnescapeString(key);
      key = unescaped;
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
      // An entry already found is skipped, so the first of duplicate members counts. The loop goes
      // on after a match, which fills each entry when the same name is requested twice.
      if (kinds[i] != ValueKind::None || !NameEqualsNoCase(key, names[i])) continue;
      raws[i] = value;
      kinds[i] = KindOfRaw(value);
      --missing;
    }
    // Ends the walk once each requested name has its value, leaving the rest of the object unread.
    return missing == 0;
  });
}

namespace {

boost::json::value BuildValue(JsonCursor& cursor, int depth) {
  const std::size_t at = cursor.Pos();
  const char c = cursor.Peek();
  if (c == '{' || c == '[') {
    // Containers are opened here and not through ReadValue, so the depth limit has to be applied
    // again.
    if (depth >= kMaxDepth) ThrowMalformed(cursor.Text(), at);
    cursor.Consume(c);
    if (c == '{') {
      boost::json::object object;
      if (cursor.Consume('}')) return object;
      for (;;) {
        std::string_view name;
        bool escaped;
        if (!cursor.ReadName(name, escaped) || !cursor.Consume(':')) ThrowMalformed(cursor.Text(), cursor.Pos());
        boost::json::value member = BuildValue(cursor, depth + 1);
        // With duplicate names the last value wins, whereas FindMember gives the first. Names that
        // differ in case stay separate members here.
        object.insert_or_assign(escaped ? UnescapeString(name) : std::string(name), std::move(member));
        if (cursor.Consume(',')) continue;
        if (cursor.Consume('}')) return object;
        ThrowMalformed(cursor.Text(), cursor.Pos());
      }
    }
    boost::json::array array;
    if (cursor.Consume(']')) return array;
    for (;;) {
      array.push_back(BuildValue(cursor, depth + 1));
      if (cursor.Consume(',')) continue;
      if (cursor.Consume(']')) return array;
      ThrowMalformed(cursor.Text(), cursor.Pos());
    }
  }
  ValueKind kind;
  std::string_view raw;
  // Containers were handled above, so this reads a string, number or literal, or fails on anything
  // else.
  if (!cursor.ReadValue(kind, raw)) ThrowMalformed(cursor.Text(), at);
  switch (kind) {
    case ValueKind::String: return boost::json::string(ValueText(kind, raw));
    case ValueKind::True: return true;
    case ValueKind::False: return false;
    case ValueKind::Null: return nullptr;
    default: {
      std::int64_t i;
      // "5" becomes an int64, while "5.0" and integers beyond int64 become doubles.
      if (NumberIsInteger(raw, i)) return i;
      return NumberAsDouble(raw);
    }
  }
}

}  // namespace

boost::json::value Parse(std::string_view text) {
  JsonCursor cursor(text);
  boost::json::value value = BuildValue(cursor, 0);
  // Blanks may follow the value, but any other text raises the error.
  if (!cursor.AtEnd()) ThrowMalformed(text, cursor.Pos());
  return value;
}

namespace {

// Copies a value as strict JSON: names get double quotes, values stay as
// written (the cursor reads strings and numbers strictly), so a number keeps
// its own text.
void WriteStrict(JsonCursor& cursor, int depth, std::string& out) {
  const std::size_t at = cursor.Pos();
  const char open = cursor.Peek();
  if (open != '{' && open != '[') {
    ValueKind kind;
    std::string_view raw;
    if (!cursor.ReadValue(kind, raw)) ThrowMalformed(cursor.Text(), at);
    out += raw;
    return;
  }
  if (depth >= kMaxDepth) ThrowMalformed(cursor.Text(), at);
  // The one loop below serves objects and arrays; they differ in the closing bracket and in the
  // name before each value.
  const char close = open == '{' ? '}' : ']';
  cursor.Consume(open);
  out += open;
  if (cursor.Consume(close)) {
    out += close;
    return;
  }
  for (;;) {
    if (open == '{') {
      std::string_view name;
      bool escaped;
      if (!cursor.ReadName(name, escaped) || !cursor.Consume(':')) ThrowMalformed(cursor.Text(), cursor.Pos());
      // The name is decoded first and then escaped anew by serialize, which adds the double
      // quotes: the single-quoted name 'a"b' comes out as "a\"b".
      out += boost::json::serialize(boost::json::string_view(escaped ? UnescapeString(name) : std::string(name)));
      out += ':';
    }
    WriteStrict(cursor, depth + 1, out);
    if (cursor.Consume(',')) {
      out += ',';
      continue;
    }
    if (cursor.Consume(close)) {
      out += close;
      return;
    }
    ThrowMalformed(cursor.Text(), cursor.Pos());
  }
}

}  // namespace

std::string ToStrictJson(std::string_view valueText) {
  JsonCursor cursor(valueText);
  ValueKind kind;
  std::string_view raw;
  // The first pass just checks. A text that is already strict is returned as written, without the
  // blanks around it but with those inside.
  if (cursor.ReadValue(kind, raw) && cursor.AtEnd() && cursor.Strict()) return std::string(raw);
  // The first cursor has moved, so writing needs a new one from the start. A malformed text also
  // comes here, and WriteStrict raises the error with its position.
  JsonCursor writer(valueText);
  std::string out;
  out.reserve(valueText.size() + 16);
  WriteStrict(writer, 0, out);
  if (!writer.AtEnd()) ThrowMalformed(valueText, writer.Pos());
  return out;
}

}  // namespace tolerant_json

// MaskSecretsForLog: one pass over the string literals of a JSON-like text.
#include "foundation/log_masking.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "foundation/char_classes.h"

namespace {

bool IsSecretName(std::string_view name) {
  // "chcp": the company's register-account password.
  static constexpr std::array<std::string_view, 9> kParts = {
      "pass", "pwd", "token", "hash", "md5", "secret", "authorization", "bearer", "chcp"};
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::any_of(kParts.begin(), kParts.end(),
                     [&](std::string_view part) { return lower.find(part) != std::string::npos; });
}

bool IsTokenChar(char c) {
  return IsWordChar(c) || c == '-';
}

// Base64URL segments joined by dots, long enough to be a signed token rather
// than a file name or a number.
bool LooksLikeToken(std::string_view text) {
  if (text.size() < 60) return false;
  int segments = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = text.find('.', start);
    const std::string_view part = text.substr(start, dot - start);
    if (part.size() < 16 || !std::all_of(part.begin(), part.end(), IsTokenChar)) return false;
    ++segments;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return segments >= 2 && segments <= 3;
}

// End of the string literal that opens at `open` (index past the closing
// quote), or npos when it does not close.
std::size_t LiteralEnd(std::string_view text, std::size_t open) {
  for (std::size_t i = open + 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

std::size_t SkipBlanks(std::string_view text, std::size_t i) {
  while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
  return i;
}

// "Bearer <token>" as written in header texts.
std::string MaskBearer(std::string text) {
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::size_t at = 0;
  while ((at = lower.find("bearer ", at)) != std::string::npos) {
    std::size_t begin = at + 7, end = begin;
    while (end < text.size() && (IsTokenChar(text[end]) || text[end] == '.')) ++end;
    if (end > begin) {
      text.replace(begin, end - begin, kMaskedValue);
      lower.replace(begin, end - begin, kMaskedValue);
    }
    at = begin;
  }
  return text;
}

}  // namespace

std::string MaskSecretsForLog(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool maskNext = false;  // the last literal was a secret member's name
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '"') {
      if (text[i] != ':' && static_cast<unsigned char>(text[i]) > ' ') maskNext = false;
      out += text[i++];
      continue;
    }
    const std::size_t end = LiteralEnd(text, i);
    if (end == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    const std::string_view inner = text.substr(i + 1, end - i - 2);
    const bool isName = SkipBlanks(text, end) < text.size() && text[SkipBlanks(text, end)] == ':';
    if (!isName && (maskNext || LooksLikeToken(inner))) {
      out += '"';
      out += kMaskedValue;
      out += '"';
    } else {
      out.append(text.substr(i, end - i));
    }
    maskNext = isName && IsSecretName(inner);
    i = end;
  }
  return MaskBearer(std::move(out));
}

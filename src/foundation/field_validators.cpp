// Field validators over PCRE2: patterns compiled once, matched against the
// UTF-8 form of the value.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "foundation/field_validators.h"

#include <pcre2.h>

#include <QStringList>

#include <array>
#include <memory>
#include <string_view>

namespace {

// Checks typed values against a small table of patterns, and e-mail addresses with hand-written
// rules. ValidateField finds the row of the kind and matches the value's UTF-8 form against the
// pattern compiled for the same index. IsEmailListValid splits a list and passes each item to
// IsEmailValid, which tests both sides of the "@" with IsEmailPartValid. The hint is written only
// on failure.
struct FieldKind {
  std::string_view kind;
  std::string_view pattern;
  std::string_view hint;
};

// Each pattern needs both "^" and "$", because pcre2_match also accepts a match in the middle of a
// value. The array size must follow the number of rows.
constexpr std::array<FieldKind, 5> kKinds{{
    {"ic", "^[0-9]{8}$", "12345678"},
    {"psc", "^[0-9]{5}$", "12345"},
    {"dic", "^CZ[0-9]{8,10}$", "CZ12345678(90)"},
    {"tel", "^[+]{0,1}[0-9]{9,12}$", "(+012)012345678"},
    {"url",
     R"(^(?:http(s)?:\/\/)?[\w.-]+(?:\.[\w\.-]+)+[\w\-\._~:/?#[\]@!\$&'\(\)\*\+,;=.]+$)",
     "https://www.example.com"},
}};

constexpr std::string_view kEmailListExample = "info@example.com;office@example.com";

struct CodeDeleter {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
using Pattern = std::unique_ptr<pcre2_code, CodeDeleter>;

// "$" must not accept a line feed before the end: the whole value has to match.
Pattern Compile(std::string_view pattern) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  // A pattern that does not compile gives a null pointer, which Matches treats as no match, so its
  // kind refuses every value.
  return Pattern(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                               PCRE2_UTF | PCRE2_DOLLAR_ENDONLY, &error, &offset, nullptr));
}

// Compiled once; a compiled pcre2_code is safe to share between threads.
const std::array<Pattern, kKinds.size()>& Patterns() {
  // The language makes initialization of a local static happen once even when several threads
  // arrive together.
  static const std::array<Pattern, kKinds.size()> patterns = [] {
    std::array<Pattern, kKinds.size()> p;
    for (size_t i = 0; i < kKinds.size(); ++i) p[i] = Compile(kKinds[i].pattern);
    return p;
  }();
  return patterns;
}

bool Matches(const pcre2_code* pattern, const QString& value) {
  if (pattern == nullptr) return false;
  const QByteArray utf8 = value.toUtf8();
  // Match data is written during matching, so each call has its own while the compiled pattern is
  // shared.
  std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(
      pcre2_match_data_create_from_pattern(pattern, nullptr));
  if (!data) return false;
  const int rc = pcre2_match(pattern, reinterpret_cast<PCRE2_SPTR>(utf8.constData()),
                             static_cast<PCRE2_SIZE>(utf8.size()), 0, 0, data.get(), nullptr);
  // Negative codes mean no match or an error, and both count as a refusal.
  return rc >= 0;
}

}  // namespace

bool ValidateField(const QString& kind, QString& hint, const QString& value) {
  for (size_t i = 0; i < kKinds.size(); ++i) {
    // The kind is compared case-sensitively; an unlisted one falls through the loop and is
    // accepted.
    if (kind != QLatin1String(kKinds[i].kind.data(), kKinds[i].kind.size())) continue;
    if (Matches(Patterns()[i].get(), value)) return true;
    hint = QString::fromUtf8(kKinds[i].hint.data(), kKinds[i].hint.size());
    return false;
  }
  return true;
}

bool IsEmailPartValid(const QString& text) {
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                    u == '-' || u == '.' || u == '_';
    if (!ok) return false;
  }
  return true;
}

bool IsEmailValid(const QString& address) {
  const qsizetype at = address.indexOf(QLatin1Char('@'));
  if (at < 0) return false;
  const QString local = address.left(at);
  // Split at the first "@"; a second one ends up in the domain, where IsEmailPartValid refuses it.
  const QString domain = address.mid(at + 1);
  if (local.isEmpty() || domain.size() < 5) return false;
  const qsizetype dot = domain.indexOf(QLatin1Char('.'));
  // "ab.cz" has two characters after the dot and passes; "abc.d" has one and fails.
  if (dot < 0 || domain.size() - (dot + 1) < 2) return false;
  return IsEmailPartValid(local) && IsEmailPartValid(domain);
}

bool IsEmailListValid(const QString& list, QString& hint) {
  // Preset for the empty list, whose hint then ends in "[]".
  QString failing = list;
  bool valid = false;
  if (!list.isEmpty()) {
    valid = true;
    // split keeps empty items, so a trailing ";" makes the list invalid.
    for (const QString& item : list.split(QLatin1Char(';'))) {
      if (!IsEmailValid(item)) {
        failing = item;
        valid = false;
        break;
      }
    }
  }
  if (valid) return true;
  hint = QString::fromUtf8(kEmailListExample.data(), kEmailListExample.size()) +
         QStringLiteral("\r\n[") + failing + QLatin1Char(']');
  return false;
}

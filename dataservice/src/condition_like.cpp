// The bounded LIKE of clients' conditions.
#include "condition_like.h"

#include <sqlite3.h>

#include <string>
#include <vector>

namespace {
// One code point of UTF-8 text at `at`, moving `at` past it; a stray byte is one character.
char32_t NextCodePoint(std::string_view s, std::size_t& at) {
  // Reads without a bounds check, so `at` must be below the size. The lead byte tells how many
  // bytes follow: C3 A9 gives 3, then (3 << 6) | 0x29 = 233.
  const auto b = static_cast<unsigned char>(s[at++]);
  int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  char32_t c = more == 3 ? b & 0x07 : more == 2 ? b & 0x0F : more == 1 ? b & 0x1F : b;
  // Stops at the first byte that is no continuation byte, so a cut-off sequence does not swallow
  // the character after it.
  while (more-- > 0 && at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80)
    c = (c << 6) | (static_cast<unsigned char>(s[at++]) & 0x3F);
  return c;
}

// Letters outside ASCII come back unchanged and therefore match in their exact case only.
char32_t FoldAscii(char32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// One pattern element. `c` has a meaning for Char alone and is stored already folded, so matching
// folds just the text's side.
struct Token {
  enum Kind { Any, One, Char } kind;
  char32_t c = 0;
};

// Reading the clock at every step would cost more than the step itself; a match shorter than 16384
// steps never reads it.
constexpr unsigned kStepsBetweenClockChecks = 1u << 14;
}  // namespace

// Compiles the pattern into tokens, then walks the text once with a single resume point. For
// "a%bc" on "abbc", "%" is noted at text position 1; "b" matches there, "c" fails at 2, so the
// resume point moves to 2, where "bc" matches to the end.
TLikeOutcome BoundedLike(std::string_view pattern, std::string_view text, char32_t escape,
                         const TStatementDeadline* deadline) {
  std::vector<Token> tokens;
  for (std::size_t at = 0; at < pattern.size();) {
    char32_t c = NextCodePoint(pattern, at);
    // An escaped "%" or "_" becomes an ordinary Char token, which is why the escape is tested
    // before the wildcards.
    if (escape && c == escape && at < pattern.size()) tokens.push_back({Token::Char, FoldAscii(NextCodePoint(pattern, at))});
    else if (c == '%') {
      // A run of "%" means the same as one and is stored as one token.
      if (tokens.empty() || tokens.back().kind != Token::Any) tokens.push_back({Token::Any});
    } else if (c == '_') tokens.push_back({Token::One});
    else tokens.push_back({Token::Char, FoldAscii(c)});
  }
  // Greedy matching with one way back: to the last "%" seen, one character
  // further into the text each time. Earlier "%" never need revisiting, so the
  // work is bounded by pattern length times text length.
  std::size_t p = 0, t = 0;
  // tokens.size() stands for "no % seen yet"; a real token index is always smaller.
  std::size_t starP = tokens.size(), starT = 0;
  unsigned steps = 0;
  while (t < text.size()) {
    if (deadline && ++steps % kStepsBetweenClockChecks == 0 && deadline->Passed())
      return TLikeOutcome::TimedOut;
    if (p < tokens.size() && tokens[p].kind == Token::Any) {
      starP = p++;
      starT = t;
      continue;
    }
    // The position moves on by whole characters through `next`, so "_" takes a complete UTF-8
    // sequence and not one byte.
    std::size_t next = t;
    const char32_t c = NextCodePoint(text, next);
    if (p < tokens.size() && (tokens[p].kind == Token::One || tokens[p].c == FoldAscii(c))) {
      ++p;
      t = next;
      continue;
    }
    // Without an earlier "%" nothing can absorb the mismatch, so the answer is final.
    if (starP == tokens.size()) return TLikeOutcome::NoMatch;
    p = starP + 1;
    NextCodePoint(text, starT);
    t = starT;
  }
  while (p < tokens.size() && tokens[p].kind == Token::Any) ++p;
  // Tokens left over once the text has ended mean no match, apart from a closing "%", which may
  // stand for nothing.
  return p == tokens.size() ? TLikeOutcome::Match : TLikeOutcome::NoMatch;
}

namespace {
struct LikeContext {
  const TStatementDeadline* deadline;
  int maxPattern;
};

// Adapts SQLite's calling convention to BoundedLike and turns a timeout into an SQL error, which
// ends the statement.
void LikeFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
  const auto* like = static_cast<const LikeContext*>(sqlite3_user_data(context));
  // SQL's "x LIKE y" calls like(y, x): the pattern comes first.
  const auto* pattern = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
  // Returning without setting a result yields SQL NULL, as LIKE does for a NULL operand.
  if (!pattern || !text) return;  // NULL
  // The byte count is asked for after sqlite3_value_text, so it belongs to the UTF-8 form of the
  // value.
  const int patternBytes = sqlite3_value_bytes(argv[0]);
  if (patternBytes > like->maxPattern) {
    sqlite3_result_error(context, "LIKE or GLOB pattern too complex", -1);
    return;
  }
  char32_t escape = 0;
  if (argc == 3) {
    const auto* e = reinterpret_cast<const char*>(sqlite3_value_text(argv[2]));
    if (!e) return;
    const std::string_view es(e, static_cast<std::size_t>(sqlite3_value_bytes(argv[2])));
    std::size_t at = 0;
    if (!es.empty()) escape = NextCodePoint(es, at);
    // `at` stands behind the first character; anything left after it means the text holds more
    // than one.
    if (es.empty() || at != es.size()) {
      sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
      return;
    }
  }
  const auto outcome = BoundedLike(
      std::string_view(pattern, static_cast<std::size_t>(patternBytes)),
      std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(argv[1]))), escape,
      like->deadline);
  if (outcome == TLikeOutcome::TimedOut) {
    sqlite3_result_error(context, "the condition ran past its time limit", -1);
    return;
  }
  sqlite3_result_int(context, outcome == TLikeOutcome::Match);
}
}  // namespace

void RegisterBoundedLike(sqlite3* db, const TStatementDeadline* deadline, int maxPatternBytes) {
  auto* context = new LikeContext{deadline, maxPatternBytes};
  // The connection owns the context: freed with the two functions' last reference.
  sqlite3_create_function_v2(db, "like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, context,
                             LikeFunction, nullptr, nullptr, nullptr);
  // Both registrations share one context, so just this one passes a deleter; a second would free
  // it twice.
  sqlite3_create_function_v2(db, "like", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, context,
                             LikeFunction, nullptr, nullptr,
                             [](void* p) { delete static_cast<LikeContext*>(p); });
}

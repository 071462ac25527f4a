// LIKE for clients' conditions: the same matching as SQLite's own (ASCII case
// folding, "%", "_" and an optional ESCAPE character), but in time linear in
// the text for each pattern position instead of backtracking without bound,
// and it gives up with an error once the statement's deadline has passed, so
// that one call over a long text cannot outlast the time limit.
#pragma once

#include <chrono>
#include <string_view>

struct sqlite3;

// The deadline of the statement running on one connection.
struct TStatementDeadline {
  std::chrono::steady_clock::time_point at = std::chrono::steady_clock::time_point::max();
  bool Passed() const { return std::chrono::steady_clock::now() > at; }
};

// Replaces "like" (two and three arguments) on the connection; `deadline`
// and the pattern limit hold for every call. `deadline` outlives the connection.
void RegisterBoundedLike(sqlite3* db, const TStatementDeadline* deadline, int maxPatternBytes);

// The match itself, or TimedOut once the deadline has passed.
// `escape` 0: none. Exposed for tests.
enum class TLikeOutcome { Match, NoMatch, TimedOut };
TLikeOutcome BoundedLike(std::string_view pattern, std::string_view text, char32_t escape,
                         const TStatementDeadline* deadline);

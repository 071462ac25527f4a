// The case-insensitive collation of the store's text columns ("SYSTEMNOCASE"):
// compares UTF-8 texts after simple Unicode case folding, so Č/č and Ř/ř are
// equal just as A/a are. ASCII runs take a fast path.
#pragma once

#include <string_view>

struct sqlite3;

// <0, 0 or >0 as a sorts before, equal to or after b ignoring case.
int CompareNoCase(std::string_view a, std::string_view b);

// Registers the collation under kNoCaseCollation on a connection; throws on failure.
void RegisterNoCaseCollation(sqlite3* db);

// The SQL function JsonGet(data, field): the value of a top-level member of a
// record's JSON text, found by scanning the text without building a document.
// A string gives text, a number an integer or real, an object or array its JSON
// text, true/false 1/0; null, a missing field or a non-text first argument give NULL.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/tolerant_json.h"

struct sqlite3;

// What JsonGet gives for a member's value (kind and raw as FindMember finds
// them): Text (text, a view into raw or scratch), Integer, Real or Null.
struct TJsonGetValue {
  enum Kind { Null, Text, Integer, Real } kind = Null;
  std::string_view text;
  std::int64_t integer = 0;
  double real = 0;
};
TJsonGetValue JsonGetValue(tolerant_json::ValueKind kind, std::string_view raw, std::string& scratch);

// Registers JsonGet (two arguments, deterministic) on a connection; throws on failure.
// With `stop`, each call first asks stop(context) and, when it says so, fails
// with an error instead of scanning the text (a statement past its deadline).
using TJsonGetStop = bool (*)(const void* context);
void RegisterJsonGet(sqlite3* db, TJsonGetStop stop = nullptr, const void* context = nullptr);

// The SQL function JsonGet(data, field): the value of a top-level member of a
// record's JSON text, found by scanning the text without building a document.
// A string gives text, a number an integer or real, an object or array its JSON
// text, true/false 1/0; null, a missing field or a non-text first argument give NULL.
#pragma once

struct sqlite3;

// Registers JsonGet (two arguments, deterministic) on a connection; throws on failure.
void RegisterJsonGet(sqlite3* db);

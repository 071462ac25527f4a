// Answer texts written straight from stored JSON texts, without building a
// document first: a large pull is written in one pass and its first byte is
// not held back by building and copying a tree of every row. The text is the
// same, byte for byte, as the one made by parsing and writing the document.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "service_database.h"

// Appends the stored JSON text as parsing it and writing it with
// SerializeJson would (no spaces, plain decimal numbers); false, with `out`
// as it was, when that is not certain (not JSON, or a repeated member name).
bool AppendCanonicalJson(std::string& out, std::string_view text);

// Appends a row as TServiceDatabase::RowJson would write it.
void AppendRowText(std::string& out, const TServiceRow& row, bool deleted);

// Appends a JSON text string (quoted and escaped as SerializeJson writes it).
void AppendJsonString(std::string& out, std::string_view text);

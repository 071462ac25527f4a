// A service answer of realistic product rows for the store benchmarks.
#pragma once

#include <cstddef>
#include <string>

// The object form {"fieldCount":7,"values":[...],"rowCount":n} of n product
// rows (about 1 KB of record JSON each), the same for every call with the same n.
std::string MakeProductAnswer(std::size_t rows);

// The record field the query benchmark selects on, and a value and a pattern
// that match some of the rows.
inline constexpr const char* kQueryField = "dodavatel";
std::string QueryValue();
std::string QueryPattern();

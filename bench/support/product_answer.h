// Realistic product rows for the benchmarks: as a service answer for the store
// and snapshot benchmarks, as rows for the stand-in service of the pull.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The object form {"fieldCount":7,"values":[...],"rowCount":n} of n product
// rows (about 1 KB of record JSON each), the same for every call with the same n.
std::string MakeProductAnswer(std::size_t rows);

// The same n rows one by one: ID, record JSON, name and index number.
struct TProductRow {
  std::int64_t id = 0;
  std::string data;
  std::string name;
  std::int64_t indexInt = 0;
};
std::vector<TProductRow> MakeProductRows(std::size_t rows);

// The record field the query benchmark selects on, and a value and a pattern
// that match some of the rows.
inline constexpr const char* kQueryField = "dodavatel";
std::string QueryValue();
std::string QueryPattern();

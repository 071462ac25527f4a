// The key/value rows of a safety data sheet for the sheet's field grid: one
// row per register-item field the sheet fills, with its caption and display
// text, written into the working table ldMSDSTransfer. Main thread.
#pragma once

#include <cstdint>

class TAllData;

// Whether the rows include the product name.
enum class TProductName { Without, With };
// Empties ldMSDSTransfer and writes the rows of sheet id (the product name
// only With); false, leaving the table alone, when no field qualifies.
bool MSDSKeyValueTable(TAllData& registry, TProductName name, std::int64_t id);

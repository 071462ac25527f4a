// The readable text of one record field for grids, editors and reports:
// components by their captions, transport data by its short text, yes/no
// fields, lookup columns by the names of the rows they point into; and any
// field value written as JSON. Nothing raises on missing data.
// Main thread, or any thread that may read the store.
#pragma once

#include <string>

#include "foundation/variant.h"

class TAllData;
struct TColumnInfo;

// The display text of value in the column: "items" the component captions
// with concentrations, "adr" the transport short text, "scenar" yes/no,
// "substance" the caption by index, lookup columns (type code 3) and
// "skupenstvi" the names of the rows; otherwise the value as text.
// Empty for an empty or null value.
std::string CellDisplayText(TAllData& registry, const TVariant& value, const TColumnInfo& column);

// The value written as JSON: texts quoted, numbers and booleans as they are,
// empty and null as null.
std::string VariantToJSONText(const TVariant& value);

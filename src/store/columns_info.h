// Column definitions of a table as the table object keeps them: which record
// fields exist and how they show, plus the table-level values in element 0
// (title, fixed filter, index fields). They are loaded by the column
// definition loader that the registry is given (TAllData::SetColumnsLoader).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a column holds and which control edits it: the type codes of the
// column definitions ("c", "m", "l", ... in that order).
enum class TColumnType : std::uint8_t {
  None = 0,         // ""    not edited
  Text = 1,         // "c"
  MultiLang = 2,    // "m"   one value per language
  Lookup = 3,       // "l"   identifiers picked from another table
  Integer = 4,      // "ci"
  Flag = 5,         // "cb"  a check box
  Decimal = 6,      // "cf"
  Range = 7,        // "cfe" a number or a range of numbers
  Language = 8,     // "cm"  a language picked from the language table
  Date = 9,         // "d"
  ListText = 10,    // "jl"  a text picked from a translated list
  ListIndex = 11,   // "jli" the index of an item of a translated list
  Calculated = 12,  // "cal" computed, not edited
  SignedRange = 13  // "cfen"
};

struct TColumnInfo {
  std::string FieldName;
  std::string Caption;
  std::int32_t MaxLength = 0;
  std::int32_t Width = 0;
  bool Visible = false;
  std::uint8_t SortType = 0;  // position in the grid sort kinds
  std::uint8_t ValueKind = 0;
  std::uint8_t TypeCode = 0;
  std::uint8_t Display = 0;
  std::uint8_t Alignment = 0;  // 0 left, 1 right, 2 centre
  bool PerLanguage = false;    // type code "m": the value differs by language
  // Table-level values, kept in element 0 only.
  bool TableFlag = false;
  std::string Title;
  std::vector<std::string> FilterFields;
  std::vector<std::string> FilterValues;
  std::string IndexCharField;  // "ic"
  std::string IndexIntField;   // "i"
};

using TColumnsInfo = std::vector<TColumnInfo>;

inline TColumnType ColumnTypeOf(std::uint8_t typeCode) { return static_cast<TColumnType>(typeCode); }
inline TColumnType ColumnTypeOf(const TColumnInfo& column) { return ColumnTypeOf(column.TypeCode); }

// The text index field ("ic") or the number index field ("i"); empty for a
// table without definitions.
enum class TIndexField { Number, Text };
inline std::string GetIndexField(const TColumnsInfo& cols, TIndexField field) {
  if (cols.empty()) return {};
  return field == TIndexField::Text ? cols.front().IndexCharField : cols.front().IndexIntField;
}

// Column definitions of a table as the table object keeps them: which record
// fields exist and how they show, plus the table-level values in element 0
// (title, fixed filter, index fields). They are loaded by the column
// definition loader that the registry is given (TAllData::SetColumnsLoader).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// The text index field ("ic") when text is set, else the number index field
// ("i"); empty for a table without definitions.
inline std::string GetIndexField(const TColumnsInfo& cols, bool text) {
  if (cols.empty()) return {};
  return text ? cols.front().IndexCharField : cols.front().IndexIntField;
}

// The questions asked of a table's column definitions: which column has a
// field or caption, the shown columns' names, captions, widths, sort kinds
// and alignments, the table-level title, fixed filter and flag, and the
// editor type codes of the type texts. Field names and captions compare
// exactly. Any thread (definitions are values).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/columns_info.h"

// The type code of a type text ("" 0, "c" 1 ... "cfen" 13); 255 for others.
std::uint8_t ParseTypeCode(std::string_view typeText);
// Value kind and alignment of a type code (only its low 7 bits count).
std::uint8_t EditKindOfType(std::uint8_t code);
std::uint8_t AlignmentOfType(std::uint8_t code);

int IndexOfColumn(const TColumnsInfo& cols, std::string_view fieldName);
int IndexOfCaption(const TColumnsInfo& cols, std::string_view caption);
TColumnInfo GetColumnInfo(const TColumnsInfo& cols, std::string_view fieldName);
TColumnInfo GetColumnInfoByCaption(const TColumnsInfo& cols, std::string_view caption);
std::string GetColumnCaption(const TColumnsInfo& cols, std::string_view fieldName);

// All definitions, or only those with Visible set, in order.
enum class TColumnSet { All, Visible };
std::vector<std::string> ColumnNames(const TColumnsInfo& cols, TColumnSet columns);
std::vector<std::string> ColumnCaptions(const TColumnsInfo& cols, TColumnSet columns);
std::vector<std::int32_t> ColumnWidths(const TColumnsInfo& cols, TColumnSet columns);
std::vector<std::uint8_t> ColumnSortTypes(const TColumnsInfo& cols, TColumnSet columns);
inline std::vector<std::string> VisibleColumnNames(const TColumnsInfo& c) { return ColumnNames(c, TColumnSet::Visible); }
inline std::vector<std::string> VisibleColumnCaptions(const TColumnsInfo& c) { return ColumnCaptions(c, TColumnSet::Visible); }
inline std::vector<std::int32_t> VisibleWidths(const TColumnsInfo& c) { return ColumnWidths(c, TColumnSet::Visible); }
inline std::vector<std::uint8_t> VisibleSortTypes(const TColumnsInfo& c) { return ColumnSortTypes(c, TColumnSet::Visible); }
std::vector<std::uint8_t> VisibleAlignments(const TColumnsInfo& cols);

// Shows exactly the listed fields.
void MarkVisibleColumns(TColumnsInfo& cols, const std::vector<std::string>& fieldNames);
// Appends the definitions of other whose fields cols lacks, in order.
void AddMissingColumns(TColumnsInfo& cols, const TColumnsInfo& other);
void DeleteColumnInfo(TColumnsInfo& cols, std::string_view fieldName);

// Table-level values of element 0; empty lists read empty and ignore writes.
void SetColumnsTitle(TColumnsInfo& cols, const std::string& title);
std::string GetColumnsTitle(const TColumnsInfo& cols);
void SetColumnsFilter(TColumnsInfo& cols, std::vector<std::string> fields, std::vector<std::string> values);
std::vector<std::string> GetColumnsFilterFields(const TColumnsInfo& cols);
std::vector<std::string> GetColumnsFilterValues(const TColumnsInfo& cols);
bool GetColumnsTableFlag(const TColumnsInfo& cols);

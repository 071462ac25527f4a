// TSQLTolvaTableDB: the rows of one SQL statement copied out of the store (so
// nothing outlives the store's lock), with the row identifiers kept aside, and
// the lookups, conversions and in-place changes that query callers use.
// Row 0 holds the column names, rows 1..RowCount() the values. A result is used
// by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QString>

#include "foundation/sql_lists.h"
#include "foundation/variant.h"
#include "platform/large_array.h"

class SqliteStore;
struct TMemberSelect;

// The order list of one order sort: the place of each listed value.
class TOrderList {
 public:
  explicit TOrderList(const std::vector<std::string>& values);
  // The value's place in the list from 0; -1 when it is not listed.
  int Position(std::string_view value) const;
  // Position of a minus position of b: unlisted values come first.
  int CompareOrderPosition(std::string_view a, std::string_view b) const;

 private:
  std::unordered_map<std::string, int> positions_;
};

// How a column's values sort and are written as JSON.
enum class TSQLFieldType : std::uint8_t { Unknown, Text, AnsiText, Integer, Float, Currency, DateTime };

class TSQLTolvaTableDB {
 public:
  // Runs a statement on the store and keeps its rows and the query's options.
  // A statement that the database rejects raises ETolvaException.
  static std::unique_ptr<TSQLTolvaTableDB> CreateForStatement(const SqliteStore& store, std::string_view sql,
                                                              std::uint16_t options = 0);
  // The rows of a member select (see BuildMemberSelect): the same result as
  // CreateForStatement gives for the statement as built with JsonGet.
  static std::unique_ptr<TSQLTolvaTableDB> CreateForMembers(const SqliteStore& store, const TMemberSelect& select,
                                                            std::uint16_t options = 0);
  // No rows, the one column ID (the result of "SELECT ID from TEMP where ID < 0").
  static std::unique_ptr<TSQLTolvaTableDB> CreateEmpty();
  // A result of its own with the source's columns, column types, identifiers and
  // rows (not its options); changing one leaves the other as it is.
  static std::unique_ptr<TSQLTolvaTableDB> CreateCopy(const TSQLTolvaTableDB& source);
  // A result of its own made of text columns and rows given by the caller
  // (a missing cell is null), with the identifiers hidden; rows beyond the
  // identifiers are left out, short rows end in nulls.
  static std::unique_ptr<TSQLTolvaTableDB> CreateForRows(
      std::vector<std::string> names, const std::vector<std::int64_t>& ids,
      const std::vector<std::vector<std::optional<std::string>>>& rows);

  // Column types by table: the fixed columns of the register tables, or for a
  // data-file table (ldtableN) its column definitions as (name, type code):
  // 1 integer, 3 number with decimals, 5 date-time, others text. Call it only
  // when the table object has column definitions.
  void SetFieldTypesForDataSet(int loadData, const std::vector<std::pair<std::string, int>>& columnTypes = {});
  void SetFieldType(int column, TSQLFieldType type);
  TSQLFieldType FieldType(int column) const;

  // ---- cells
  int RowCount() const { return rowCount_; }
  int FieldCount() const { return static_cast<int>(names_.size()); }
  std::uint16_t Options() const { return options_; }
  // Column by name, without regard to case; -1 when missing.
  int FieldIndex(std::string_view name) const;
  bool IsNull(int row, int column) const;
  // Row 0 gives the column name; a null, missing row or column gives "".
  std::string_view GetU(int row, int column) const;
  QString GetString(int row, int column) const;
  // By the column type: integer, number, text; null for a null cell, empty when missing.
  TVariant GetVariant(int row, int column) const;
  // The row's identifier (hidden or in a visible ID column); 0 when the result has none.
  std::int64_t IDColumnHiddenValue(int row) const;

  // ---- tests and lookups (keys compare without regard to case)
  bool HasData() const;
  bool HasIDColumn() const { return hasHiddenIds_; }
  int FindKeyRow(std::string_view value, std::string_view keyColumn) const;
  std::string LookupUTF8(std::string_view value, std::string_view keyColumn, std::string_view resultColumn) const;
  QString LookupString(std::string_view value, std::string_view keyColumn, std::string_view resultColumn) const;
  TVariant GetFirstRowVar(int column) const;
  TVariant GetFirstRowVar(std::string_view column) const;
  // The cell read as a number with "," or "." as decimal separator; 0 when it is none.
  double GetFloat(int row, int column) const;

  // ---- conversions
  std::vector<std::string> GetRowToJSONArray(int row) const;
  std::vector<TVariant> GetRowToVariantArray(int row) const;
  // The column's values; the name "ID" gives the identifiers. A missing column
  // leaves the array as it was.
  void GetColToArray(int column, std::vector<std::string>& values) const;
  void GetColToArray(std::string_view column, std::vector<std::string>& values) const;
  // A JSON array of strings; "" when there are no values.
  std::string GetColToJSONArray(int column) const;
  std::string GetColToJSONArray(std::string_view column) const;
  // "('a','b')", or with Bare "(a,b)" (numbers only bare, empty values left out); "" when none.
  std::string GetColToSQLList(std::string_view column, TSQLNumbers numbers) const;
  // A cell holding a JSON array text as its texts; another cell as itself; an empty cell as none.
  std::vector<std::string> GetJSONToArray(int row, int column) const;
  void GetIDs(std::vector<std::int64_t>& ids) const;
  // Rows first..last (0 = from the first / to the last) with "id" first: an
  // array of objects, one line per row, when Objects, else
  // {"fieldCount","values","rowCount"}; "[]" when empty. Numbers keep their text.
  enum class TRowsForm { Compact, Objects };
  std::string ToJSONWithID(TRowsForm form, int firstRow = 0, int lastRow = 0) const;

  // ---- row-by-row stepping
  void ResetStep() { stepRow_ = 0; }
  // Moves to the next row; false after the last one.
  bool Step();
  int StepRow() const { return stepRow_; }

  // ---- changes in place
  bool DeleteID(std::int64_t id);
  // Rows of other whose ID this result holds replace those rows, the others are
  // appended; columns are matched by name. An empty result takes other's rows.
  void MergeByID(const TSQLTolvaTableDB& other);
  void AppendTable(const TSQLTolvaTableDB& other);
  // Orders the rows as the identifiers are listed; rows not listed come first.
  void SortByIDOrder(const std::vector<std::int64_t>& ids);
  // Orders the rows by the place of the column's value in the list (a JSON array
  // text or values separated by ";"); values not listed come first. A list of
  // fewer than two values or column -1 changes nothing.
  void SortByValueOrder(std::string_view list, int column);

 private:
  // A cell's text lies in text_ (all texts back to back, so a large result is
  // one block instead of a string per cell). A cell is 8 bytes, as a large
  // result holds millions: the offset in the low 40 bits, the size + 1 in the
  // high 24 (0: null). A text too long for that lies after its 8-byte length.
  struct Cell {
    std::uint64_t bits = 0;
    bool null() const { return (bits >> kOffsetBits) == 0; }
    bool longText() const { return (bits >> kOffsetBits) == kLongMark; }
    std::size_t offset() const { return static_cast<std::size_t>(bits & kOffsetMask); }
    // The text's size (long texts: see TextOf).
    std::size_t shortSize() const { return static_cast<std::size_t>((bits >> kOffsetBits) - 1); }
  };
  static constexpr int kOffsetBits = 40;
  static constexpr std::uint64_t kOffsetMask = (std::uint64_t{1} << kOffsetBits) - 1;
  static constexpr std::uint64_t kLongMark = (std::uint64_t{1} << (64 - kOffsetBits)) - 1;

  TSQLTolvaTableDB() = default;
  const Cell* CellAt(int row, int column) const;
  std::string_view TextOf(const Cell& cell) const;
  // The bytes a cell takes in text_ (a long text's length included).
  std::size_t StoredSize(const Cell& cell) const;
  Cell StoreText(std::string_view text);
  // A copy of another result's cell (none: a null cell) with its text in text_.
  Cell CopyCell(const TSQLTolvaTableDB& other, const Cell* source);
  // Drops the texts of replaced cells once they take most of text_.
  void CompactTexts();
  int VisibleIdColumn() const;
  void TakeRowsOf(const TSQLTolvaTableDB& other);
  void AppendRowFrom(const TSQLTolvaTableDB& other, int row, const std::vector<int>& columnMap);
  void ReplaceRowFrom(int target, const TSQLTolvaTableDB& other, int row, const std::vector<int>& columnMap);
  std::vector<int> ColumnMapFrom(const TSQLTolvaTableDB& other) const;
  void ReorderRows(const std::vector<int>& order);
  // Stable order by the place of each row's key (rowKeys[row], from row 1) in the list.
  void SortByOrderList(const TOrderList& list, const std::vector<std::string>& rowKeys);

  std::vector<std::string> names_;
  std::vector<TSQLFieldType> types_;
  // Both on pages of their own once large (see large_array.h).
  std::vector<Cell, TLargeArrayAllocator<Cell>> cells_;  // row by row, FieldCount() cells each
  TLargeString text_;               // the cells' texts
  std::size_t deadBytes_ = 0;       // texts of replaced cells still in text_
  std::vector<std::int64_t> ids_;   // one per row when hasHiddenIds_
  bool hasHiddenIds_ = false;
  int rowCount_ = 0;
  int stepRow_ = 0;
  std::uint16_t options_ = 0;
};

// Compares two texts read as data dates ("yyyy-MM-dd" of the data format);
// an unreadable text counts as 0. -1, 0 or 1.
int CompareDataDates(std::string_view a, std::string_view b);

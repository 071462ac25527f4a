// The result table: copying a statement's rows, lookups, conversions and the
// in-place merges and sorts.
#include "store/result_table.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <unordered_map>

#include <QDate>
#include <boost/json.hpp>

#include "foundation/dates_locale.h"
#include "foundation/format_settings.h"
#include "foundation/json_list_texts.h"
#include "foundation/sql_lists.h"
#include "foundation/text_conversion.h"
#include "foundation/tolerant_json.h"
#include "store/json_get.h"
#include "store/load_data.h"
#include "store/query_builder.h"
#include "store/sqlite_store.h"
#include "store/store_collation.h"
#include "foundation/text_editing.h"

namespace {

// Compares the whole declaration, ignoring ASCII case, so "VARCHAR(20)" gives Unknown. Unknown is
// not treated as text later: ToJSONWithID then lets the value itself decide whether it is quoted.
TSQLFieldType TypeOfDeclaration(std::string_view declared) {
  if (SameTextASCII(declared, "INTEGER")) return TSQLFieldType::Integer;
  if (SameTextASCII(declared, "TEXT")) return TSQLFieldType::Text;
  if (SameTextASCII(declared, "REAL") || SameTextASCII(declared, "FLOAT")) return TSQLFieldType::Float;
  return TSQLFieldType::Unknown;
}

// The fixed column types of the register tables.
struct FixedColumnType {
  LoadData table;
  const char* column;
  TSQLFieldType type;
};

// These entries replace the type read from the declaration. Text matters even for values that look
// like numbers: "12" in a Text column is quoted by ToJSONWithID and stays a string in GetVariant,
// while in an Unknown column it would go out as a bare 12.
constexpr FixedColumnType kFixedColumnTypes[] = {
    {ldAdr, "lq1", TSQLFieldType::Text},
    {ldAdr, "lq2", TSQLFieldType::Text},
    {ldAdr, "cbz", TSQLFieldType::Text},
    {ldTIS, "tel", TSQLFieldType::Text},
    {ldTIS, "fax", TSQLFieldType::Text},
    {ldEccs, "r", TSQLFieldType::Text},
    {ldMSDS, "nazev_prod", TSQLFieldType::Text},
    {ldMSDS, "producer_id", TSQLFieldType::Text},
    {ldMSDS, "kategorie", TSQLFieldType::Text},
    {ldMSDS, "files", TSQLFieldType::Text},
    {ldMSDS, "format", TSQLFieldType::Text},
    {ldMSDS, "typ", TSQLFieldType::Text},
    {ldMSDS, "datum_expirace", TSQLFieldType::DateTime},
    {ldAouI, "rsp_ks", TSQLFieldType::Float},
    {ldAouI, "skl_ks", TSQLFieldType::Float},
    {ldAouI, "prmn_ks", TSQLFieldType::Float},
    {ldAouI, "rsp", TSQLFieldType::Float},
    {ldAouI, "skl", TSQLFieldType::Float},
    {ldAouI, "prmn", TSQLFieldType::Float},
    {ldMSDSI, "revize", TSQLFieldType::Float},
    {ldMSDSI, "datum_bl", TSQLFieldType::DateTime},
    {ldMSDSI, "filetyp", TSQLFieldType::Integer},
    {ldMSDSI, "typmsds", TSQLFieldType::Integer},
    {ldClassI, "cl", TSQLFieldType::Text},
    {ldClassI, "m", TSQLFieldType::Integer},
    {ldClassI, "sllow", TSQLFieldType::Float},
    {ldClassI, "slhigh", TSQLFieldType::Float},
    {ldClassI, "h", TSQLFieldType::Text},
    {ldMSDSMixture, "bl", TSQLFieldType::Text},
    {ldMSDSMixture, "content", TSQLFieldType::Float},
    {ldStorageClass, "class", TSQLFieldType::Text},
    {ldGHSHP, "veta", TSQLFieldType::Text},
    {ldChangeLog, "log", TSQLFieldType::Text},
    {ldChangeLog, "user", TSQLFieldType::Text},
    {ldChangeLog, "ido", TSQLFieldType::Text},
    {ldChangeLog, "o", TSQLFieldType::Text},
    {ldFiles, "name", TSQLFieldType::AnsiText},
    {ldFiles, "no", TSQLFieldType::Integer},
    {ldStorage, "typ", TSQLFieldType::Text},
};

// Codes 1, 3 and 5 have types of their own; any other code falls back to Text, so an unknown one
// is quoted rather than read as a number.
TSQLFieldType TypeOfCode(int code) {
  switch (code) {
    case 1: return TSQLFieldType::Integer;
    case 3: return TSQLFieldType::Float;
    case 5: return TSQLFieldType::DateTime;
    default: return TSQLFieldType::Text;
  }
}

// DateTime is left out on purpose of the JSON output: dates must be quoted there.
bool IsNumericType(TSQLFieldType type) {
  return type == TSQLFieldType::Integer || type == TSQLFieldType::Float || type == TSQLFieldType::Currency;
}

// A JSON number or literal written exactly as the whole text.
bool ReadsAsJsonScalar(std::string_view text) {
  tolerant_json::JsonCursor cursor(text);
  tolerant_json::ValueKind kind;
  std::string_view raw;
  // AtEnd turns away "12 13", and the size comparison turns away text with anything around the
  // value, so " 12" is later written as a quoted string with its blank kept.
  if (!cursor.ReadValue(kind, raw) || !cursor.AtEnd() || raw.size() != text.size()) return false;
  return kind == tolerant_json::ValueKind::Number || kind == tolerant_json::ValueKind::True ||
         kind == tolerant_json::ValueKind::False || kind == tolerant_json::ValueKind::Null;
}

// The items of an order list: a JSON array text or values separated by ";".
std::vector<std::string> OrderListItems(std::string_view list) {
  // Blanks and control characters (bytes below 33) are skipped only to find a leading "["; the
  // list itself is passed on whole.
  std::size_t start = 0;
  while (start < list.size() && static_cast<unsigned char>(list[start]) < 33) ++start;
  if (start < list.size() && list[start] == '[') return JSONArrayToTexts(list);
  return SplitToTexts(list, ";");
}

}  // namespace

// ---- construction

std::unique_ptr<TSQLTolvaTableDB> TSQLTolvaTableDB::CreateForStatement(const SqliteStore& store,
                                                                       std::string_view sql,
                                                                       std::uint16_t options) {
  // Copies every row at once, so the result no longer needs the statement or the store. "select
  // ID, name" gives one visible column, name, with the identifiers in ids_; "select ID" alone
  // keeps ID as an ordinary visible column.
  std::unique_ptr<TSQLTolvaTableDB> result(new TSQLTolvaTableDB());
  result->options_ = options;
  SqliteStatement statement = store.Prepare(sql);
  const int columns = statement.ColumnCount();
  int idColumn = -1;
  for (int c = 0; c < columns; ++c) {
    // Only the first column named ID can be set aside; a second one stays among the visible
    // columns.
    if (idColumn < 0 && SameTextASCII(statement.ColumnName(c), "ID")) idColumn = c;
  }
  // The identifiers are kept aside when there is anything else to show.
  result->hasHiddenIds_ = idColumn >= 0 && columns > 1;
  for (int c = 0; c < columns; ++c) {
    if (result->hasHiddenIds_ && c == idColumn) continue;
    result->names_.emplace_back(statement.ColumnName(c));
    result->types_.push_back(TypeOfDeclaration(statement.ColumnDeclType(c)));
  }
  while (statement.Step()) {
    for (int c = 0; c < columns; ++c) {
      if (result->hasHiddenIds_ && c == idColumn) {
        result->ids_.push_back(statement.ColumnInt64(c));
        continue;
      }
      // A database null becomes the default Cell, which IsNull can tell apart from an empty text
      // stored by StoreText.
      result->cells_.push_back(statement.IsNull(c) ? Cell{} : result->StoreText(statement.ColumnText(c)));
    }
    ++result->rowCount_;
  }
  return result;
}

std::unique_ptr<TSQLTolvaTableDB> TSQLTolvaTableDB::CreateForMembers(const SqliteStore& store,
                                                                     const TMemberSelect& select,
                                                                     std::uint16_t options) {
  using tolerant_json::ValueKind;
  // Like CreateForStatement, but some columns are members of a JSON text held in one column of the
  // statement. Column 0 must be the identifier. With one real column followed by members "a" and
  // "b", memberOf is {-1, 0, 1} and members is {"a", "b"}, so all members of a row are found in a
  // single pass over its text.
  std::unique_ptr<TSQLTolvaTableDB> result(new TSQLTolvaTableDB());
  result->options_ = options;
  SqliteStatement statement = store.Prepare(select.sql);
  result->hasHiddenIds_ = true;
  std::vector<std::string_view> members;
  std::vector<int> memberOf;  // per result column: index in members, -1 for a real column
  for (const TMemberSelect::Column& c : select.columns) {
    result->names_.push_back(c.name);
    if (c.member.empty()) {
      result->types_.push_back(TypeOfDeclaration(statement.ColumnDeclType(c.column)));
      memberOf.push_back(-1);
    } else {
      result->types_.push_back(TSQLFieldType::Unknown);
      memberOf.push_back(static_cast<int>(members.size()));
      members.push_back(c.member);
    }
  }
  // kinds and raws run parallel to members and are reused for every row.
  std::vector<ValueKind> kinds(members.size());
  std::vector<std::string_view> raws(members.size());
  // A number that is no integer reads as SQLite writes a real.
  std::optional<SqliteStatement> real;
  std::string unescaped;
  // Large enough for any 64-bit integer, whose longest text, -9223372036854775808, has 20
  // characters; to_chars therefore cannot run out of room.
  char digits[24];
  while (statement.Step()) {
    result->ids_.push_back(statement.ColumnInt64(0));
    if (statement.ColumnType(select.dataColumn) == SQLITE_TEXT) {
      tolerant_json::FindMembers(statement.ColumnText(select.dataColumn), members, kinds.data(), raws.data());
    } else {
      // Without this reset a row whose data is no text would show the members found in the row
      // before it.
      std::fill(kinds.begin(), kinds.end(), ValueKind::None);
    }
    for (std::size_t c = 0; c < select.columns.size(); ++c) {
      const int m = memberOf[c];
      if (m < 0) {
        const int column = select.columns[c].column;
        // Real columns are addressed by their place in the statement, which need not match their
        // place in the result.
        result->cells_.push_back(statement.IsNull(column) ? Cell{} : result->StoreText(statement.ColumnText(column)));
        continue;
      }
      const TJsonGetValue value =
          JsonGetValue(kinds[static_cast<std::size_t>(m)], raws[static_cast<std::size_t>(m)], unescaped);
      Cell cell;
      switch (value.kind) {
        case TJsonGetValue::Text: cell = result->StoreText(value.text); break;
        case TJsonGetValue::Integer: {
          const auto end = std::to_chars(digits, digits + sizeof digits, value.integer).ptr;
          cell = result->StoreText(std::string_view(digits, static_cast<std::size_t>(end - digits)));
          break;
        }
        case TJsonGetValue::Real:
          // Prepared at the first real number and kept for the later ones, so results without any
          // never pay for it.
          if (!real) real.emplace(store.Prepare("select ?1"));
          // SQLite refuses a new binding on a statement that has been stepped, so the reset must
          // come before BindDouble. The text of the previous number is already copied by then.
          real->Reset();
          real->BindDouble(1, value.real);
          // SQLite binds a NaN as null; the test leaves such a cell null.
          if (real->Step() && !real->IsNull(0)) cell = result->StoreText(real->ColumnText(0));
          break;
        case TJsonGetValue::Null: break;
      }
      result->cells_.push_back(cell);
    }
    ++result->rowCount_;
  }
  return result;
}

// Has a visible ID column and no rows. MergeByID and AppendTable replace even this column with
// those of the other table, because they take it over whole when there are no rows here.
std::unique_ptr<TSQLTolvaTableDB> TSQLTolvaTableDB::CreateEmpty() {
  std::unique_ptr<TSQLTolvaTableDB> result(new TSQLTolvaTableDB());
  result->names_.emplace_back("ID");
  result->types_.push_back(TSQLFieldType::Integer);
  return result;
}

std::unique_ptr<TSQLTolvaTableDB> TSQLTolvaTableDB::CreateCopy(const TSQLTolvaTableDB& source) {
  std::unique_ptr<TSQLTolvaTableDB> result(new TSQLTolvaTableDB());
  result->TakeRowsOf(source);
  return result;
}

void TSQLTolvaTableDB::SetFieldTypesForDataSet(int loadData,
                                               const std::vector<std::pair<std::string, int>>& columnTypes) {
  // Data file tables take their types from the given codes, other tables from the fixed list, and
  // columnTypes is then ignored. Columns the result lacks are skipped. Only types_ changes: cells
  // stay texts and are converted when read.
  if (IsDataFileTable(loadData)) {
    for (const auto& [name, code] : columnTypes) {
      const int column = FieldIndex(name);
      if (column >= 0) types_[column] = TypeOfCode(code);
    }
    return;
  }
  for (const auto& fixed : kFixedColumnTypes) {
    if (fixed.table != loadData) continue;
    const int column = FieldIndex(fixed.column);
    if (column >= 0) types_[column] = fixed.type;
  }
}

void TSQLTolvaTableDB::SetFieldType(int column, TSQLFieldType type) {
  if (column >= 0 && column < FieldCount()) types_[column] = type;
}

TSQLFieldType TSQLTolvaTableDB::FieldType(int column) const {
  return column >= 0 && column < FieldCount() ? types_[column] : TSQLFieldType::Unknown;
}

// ---- cells

int TSQLTolvaTableDB::FieldIndex(std::string_view name) const {
  // The first match wins. An identifier column set aside in ids_ is not in names_, so asking for
  // "ID" then usually gives -1; use IDColumnHiddenValue for it.
  for (int c = 0; c < FieldCount(); ++c) {
    if (SameTextASCII(names_[c], name)) return c;
  }
  return -1;
}

// Rows count from 1 and columns from 0, with cells_ laid out row after row: with 3 columns, row 2,
// column 1 is cell (2 - 1) * 3 + 1 = 4. Row 0 and anything out of range give nullptr. The pointer
// lasts only until cells_ changes.
const TSQLTolvaTableDB::Cell* TSQLTolvaTableDB::CellAt(int row, int column) const {
  if (row < 1 || row > rowCount_ || column < 0 || column >= FieldCount()) return nullptr;
  return &cells_[static_cast<std::size_t>(row - 1) * names_.size() + static_cast<std::size_t>(column)];
}

// Returns a view into text_, so it must not be held across StoreText or CompactTexts. A long text
// is preceded by its 8-byte size.
std::string_view TSQLTolvaTableDB::TextOf(const Cell& cell) const {
  if (cell.null()) return {};
  if (!cell.longText()) return {text_.data() + cell.offset(), cell.shortSize()};
  std::uint64_t size = 0;
  // Copied with memcpy because the offset follows the texts before it and need not be aligned for
  // a 64-bit read.
  std::memcpy(&size, text_.data() + cell.offset(), sizeof size);
  return {text_.data() + cell.offset() + sizeof size, static_cast<std::size_t>(size)};
}

// Counts the bytes a cell occupies in text_, including the size prefix of a long text.
// CompactTexts copies by this number and deadBytes_ is kept in it, so all three must agree.
std::size_t TSQLTolvaTableDB::StoredSize(const Cell& cell) const {
  if (cell.null()) return 0;
  return cell.longText() ? sizeof(std::uint64_t) + TextOf(cell).size() : cell.shortSize();
}

TSQLTolvaTableDB::Cell TSQLTolvaTableDB::StoreText(std::string_view text) {
  const std::size_t offset = text_.size();
  // A larger offset would spill into the size bits that share the same 64-bit word.
  if (offset > kOffsetMask) throw std::length_error("result texts too large");
  Cell cell;
  // A short text keeps its size plus one beside the offset, so an empty text stores 1 and differs
  // from a null cell. Five bytes at offset 100 give (6 << kOffsetBits) | 100. Sizes that would
  // reach kLongMark go into text_ ahead of the text instead.
  if (text.size() + 1 < kLongMark) {
    cell.bits = (static_cast<std::uint64_t>(text.size() + 1) << kOffsetBits) | offset;
  } else {
    const std::uint64_t size = text.size();
    text_.append(reinterpret_cast<const char*>(&size), sizeof size);
    cell.bits = (kLongMark << kOffsetBits) | offset;
  }
  text_.append(text);
  return cell;
}

TSQLTolvaTableDB::Cell TSQLTolvaTableDB::CopyCell(const TSQLTolvaTableDB& other, const Cell* source) {
  // A null source also stands for a column the other table lacks, since CellAt answers nullptr for
  // column -1; the new cell is then null.
  if (!source || source->null()) return Cell{};
  // The text is copied out first: other may be this result, whose text_ grows.
  const std::string text(other.TextOf(*source));
  return StoreText(text);
}

void TSQLTolvaTableDB::CompactTexts() {
  // Rewriting waits until at least 1 MiB is dead and that is half of text_ or more. With 3 MiB of
  // text, 1 MiB dead changes nothing, while 2 MiB dead leads to a copy of the remaining 1 MiB.
  if (deadBytes_ < (std::size_t{1} << 20) || deadBytes_ < text_.size() / 2) return;
  TLargeString kept;
  kept.reserve(text_.size() - deadBytes_);
  for (Cell& cell : cells_) {
    if (cell.null()) continue;
    const std::size_t offset = kept.size();
    // StoredSize and offset still refer to the old text_, so the cell is changed only after its
    // bytes are copied, and text_ is replaced only after the loop.
    kept.append(text_, cell.offset(), StoredSize(cell));
    // Only the offset bits change; the size or long mark above them stays.
    cell.bits = (cell.bits & ~kOffsetMask) | offset;
  }
  text_ = std::move(kept);
  deadBytes_ = 0;
}

bool TSQLTolvaTableDB::IsNull(int row, int column) const {
  const Cell* cell = CellAt(row, column);
  // A cell outside the table counts as null.
  return !cell || cell->null();
}

// Row 0 gives the column names. Null cells, empty texts and places outside the table all read as
// an empty view; IsNull separates null from empty. The view is valid only while the texts stay
// unchanged.
std::string_view TSQLTolvaTableDB::GetU(int row, int column) const {
  if (row == 0) return column >= 0 && column < FieldCount() ? std::string_view(names_[column]) : std::string_view();
  const Cell* cell = CellAt(row, column);
  return cell ? TextOf(*cell) : std::string_view();
}

QString TSQLTolvaTableDB::GetString(int row, int column) const { return UTF8ToStr(GetU(row, column)); }

// A place outside the table, row 0 included, gives an empty variant, and a null cell gives Null.
// Text that does not parse as its column's number type is returned as a string rather than lost;
// dates are strings too.
TVariant TSQLTolvaTableDB::GetVariant(int row, int column) const {
  const Cell* cell = CellAt(row, column);
  if (!cell) return TVariant();
  if (cell->null()) return TVariant::Null();
  std::int64_t integer;
  double number;
  switch (types_[column]) {
    case TSQLFieldType::Integer:
      if (TryTextToInt64(TextOf(*cell), integer)) return TVariant(integer);
      break;
    case TSQLFieldType::Float:
    case TSQLFieldType::Currency:
      if (TryUTF8ToFloatAny(TextOf(*cell), number)) return TVariant(number);
      break;
    default: break;
  }
  return TVariant(std::string(TextOf(*cell)));
}

int TSQLTolvaTableDB::VisibleIdColumn() const { return hasHiddenIds_ ? -1 : FieldIndex("ID"); }

// Gives 0 for a row out of range, for a table without an ID column and for an ID text that is no
// integer, so 0 cannot be told from a stored 0.
std::int64_t TSQLTolvaTableDB::IDColumnHiddenValue(int row) const {
  if (row < 1 || row > rowCount_) return 0;
  if (hasHiddenIds_) return ids_[static_cast<std::size_t>(row - 1)];
  const int column = VisibleIdColumn();
  std::int64_t id = 0;
  if (column >= 0 && !TryTextToInt64(GetU(row, column), id)) return 0;
  return id;
}

// ---- tests and lookups

bool TSQLTolvaTableDB::HasData() const { return rowCount_ > 0 && FieldCount() > 0 && !IsNull(1, 0); }

// Scans from the top and returns the first match, ignoring case. Null key cells read as empty
// text, so an empty value finds them. Matches start at row 1, which leaves -1 free for "not
// found".
int TSQLTolvaTableDB::FindKeyRow(std::string_view value, std::string_view keyColumn) const {
  const int column = FieldIndex(keyColumn);
  if (column < 0) return -1;
  for (int row = 1; row <= rowCount_; ++row) {
    if (CompareNoCase(GetU(row, column), value) == 0) return row;
  }
  return -1;
}

std::string TSQLTolvaTableDB::LookupUTF8(std::string_view value, std::string_view keyColumn,
                                         std::string_view resultColumn) const {
  const int row = FindKeyRow(value, keyColumn);
  const int column = FieldIndex(resultColumn);
  // A missing key, an unknown column and a null result cell all come back as empty text.
  if (row < 0 || column < 0) return {};
  return std::string(GetU(row, column));
}

QString TSQLTolvaTableDB::LookupString(std::string_view value, std::string_view keyColumn,
                                       std::string_view resultColumn) const {
  return UTF8ToStr(LookupUTF8(value, keyColumn, resultColumn));
}

TVariant TSQLTolvaTableDB::GetFirstRowVar(int column) const { return GetVariant(1, column); }

TVariant TSQLTolvaTableDB::GetFirstRowVar(std::string_view column) const {
  // An unknown name becomes column -1, for which GetVariant returns an empty variant.
  return GetVariant(1, FieldIndex(column));
}

double TSQLTolvaTableDB::GetFloat(int row, int column) const {
  double value = 0;
  // Null, empty and non-numeric cells all count as 0.
  if (!TryUTF8ToFloatAny(GetU(row, column), value)) return 0;
  return value;
}

// ---- conversions

std::vector<std::string> TSQLTolvaTableDB::GetRowToJSONArray(int row) const {
  std::vector<std::string> values;
  if (row < 1 || row > rowCount_) return values;
  // Null cells become empty texts here; GetRowToVariantArray keeps them as Null.
  for (int c = 0; c < FieldCount(); ++c) values.emplace_back(GetU(row, c));
  return values;
}

std::vector<TVariant> TSQLTolvaTableDB::GetRowToVariantArray(int row) const {
  std::vector<TVariant> values;
  if (row < 1 || row > rowCount_) return values;
  for (int c = 0; c < FieldCount(); ++c) values.push_back(GetVariant(row, c));
  return values;
}

void TSQLTolvaTableDB::GetColToArray(int column, std::vector<std::string>& values) const {
  // An invalid column returns before the clear, so the caller's values stay as they were; a valid
  // column of an empty table does empty them.
  if (column < 0 || column >= FieldCount()) return;
  values.clear();
  for (int row = 1; row <= rowCount_; ++row) values.emplace_back(GetU(row, column));
}

void TSQLTolvaTableDB::GetColToArray(std::string_view column, std::vector<std::string>& values) const {
  // Identifiers set aside are in ids_ and not among the columns, so the lookup by index below
  // could not reach them.
  if (hasHiddenIds_ && SameTextASCII(column, "ID")) {
    values.clear();
    for (std::int64_t id : ids_) values.push_back(std::to_string(id));
    return;
  }
  GetColToArray(FieldIndex(column), values);
}

namespace {
std::string TextsToJSONArray(const std::vector<std::string>& values) {
  // No values give an empty text, not "[]".
  if (values.empty()) return {};
  boost::json::array array;
  for (const auto& v : values) array.emplace_back(v);
  return boost::json::serialize(array);
}
}  // namespace

std::string TSQLTolvaTableDB::GetColToJSONArray(int column) const {
  std::vector<std::string> values;
  GetColToArray(column, values);
  return TextsToJSONArray(values);
}

std::string TSQLTolvaTableDB::GetColToJSONArray(std::string_view column) const {
  std::vector<std::string> values;
  GetColToArray(column, values);
  return TextsToJSONArray(values);
}

std::string TSQLTolvaTableDB::GetColToSQLList(std::string_view column, TSQLNumbers numbers) const {
  std::vector<std::string> values;
  GetColToArray(column, values);
  // An empty result tells the caller that there is nothing to put into a list.
  if (values.empty()) return {};
  return SQLQuotedList(values, numbers);
}

std::vector<std::string> TSQLTolvaTableDB::GetJSONToArray(int row, int column) const {
  const std::string_view text = GetU(row, column);
  if (text.empty()) return {};
  // Only a text starting with "[" is parsed; any other, and a lone "[", becomes the single item.
  // "a" gives {"a"}.
  if (text.size() >= 2 && text.front() == '[') return JSONArrayToTexts(text);
  return {std::string(text)};
}

void TSQLTolvaTableDB::GetIDs(std::vector<std::int64_t>& ids) const {
  ids.clear();
  // One entry per row in row order, so ids[i] belongs to row i + 1, with 0 where no identifier can
  // be read.
  for (int row = 1; row <= rowCount_; ++row) ids.push_back(IDColumnHiddenValue(row));
}

// One row with id 7 and name "x" is [{"id":7,"name":"x"}] as objects, and otherwise
// {"fieldCount":2,"values":["id","name",7,"x"],"rowCount":1}. Limits of 0 or less mean the first
// and the last row. A table without rows gives "[]" in both forms.
std::string TSQLTolvaTableDB::ToJSONWithID(TRowsForm form, int firstRow, int lastRow) const {
  if (rowCount_ == 0) return "[]";
  if (firstRow <= 0) firstRow = 1;
  if (lastRow <= 0 || lastRow > rowCount_) lastRow = rowCount_;
  const int idColumn = VisibleIdColumn();
  std::vector<std::string> names;  // quoted, "" for the visible ID column
  for (int c = 0; c < FieldCount(); ++c)
    names.push_back(c == idColumn ? std::string() : boost::json::serialize(boost::json::string_view(names_[c])));
  // Numbers and literals go bare with the text they were read with.
  auto appendCell = [&](std::string& out, int row, int column) {
    const Cell* cell = CellAt(row, column);
    if (!cell || cell->null()) {
      out += "null";
      return;
    }
    const TSQLFieldType type = types_[column];
    const std::string_view text = TextOf(*cell);
    // The text must read as a JSON scalar before it goes bare, or the output would be malformed:
    // "1,5" in a Float column is quoted. Types such as Text and DateTime are quoted whatever they
    // hold.
    if ((IsNumericType(type) || type == TSQLFieldType::Unknown) && ReadsAsJsonScalar(text)) {
      out += text;
      return;
    }
    out += boost::json::serialize(boost::json::string_view(text.data(), text.size()));
  };
  std::string out;
  if (form == TRowsForm::Objects) {
    // One line per row.
    out += '[';
    for (int row = firstRow; row <= lastRow; ++row) {
      if (row > firstRow) out += ",\n";
      out += "{\"id\":" + std::to_string(IDColumnHiddenValue(row));
      for (int c = 0; c < FieldCount(); ++c) {
        // A visible ID column is skipped because its value already stands as "id".
        if (c == idColumn) continue;
        out += ',' + names[c] + ':';
        appendCell(out, row, c);
      }
      out += '}';
    }
    out += ']';
    return out;
  }
  // Starts at 1 for the "id" field, which precedes the visible columns.
  int fields = 1;
  out = "{\"fieldCount\":";
  // Built apart from out because fieldCount comes first in the text but is known only after the
  // columns are counted.
  std::string values = "[\"id\"";
  for (int c = 0; c < FieldCount(); ++c) {
    if (c == idColumn) continue;
    values += ',' + names[c];
    ++fields;
  }
  for (int row = firstRow; row <= lastRow; ++row) {
    values += ',' + std::to_string(IDColumnHiddenValue(row));
    for (int c = 0; c < FieldCount(); ++c) {
      if (c == idColumn) continue;
      values += ',';
      appendCell(values, row, c);
    }
  }
  out += std::to_string(fields) + ",\"values\":" + values + "],\"rowCount\":" +
         std::to_string(lastRow - firstRow + 1) + "}";
  return out;
}

// ---- stepping

bool TSQLTolvaTableDB::Step() {
  // stepRow_ is 0 before the first call, so the first Step moves to row 1. At the last row it
  // returns false and stays there.
  if (stepRow_ >= rowCount_) return false;
  ++stepRow_;
  return true;
}

// ---- changes in place

bool TSQLTolvaTableDB::DeleteID(std::int64_t id) {
  // Removes every row with the identifier, not just the first. The kept rows hold their order, and
  // stepping starts over through ReorderRows.
  std::vector<int> keep;
  for (int row = 1; row <= rowCount_; ++row) {
    if (IDColumnHiddenValue(row) != id) keep.push_back(row);
  }
  if (static_cast<int>(keep.size()) == rowCount_) return false;
  ReorderRows(keep);
  return true;
}

std::vector<int> TSQLTolvaTableDB::ColumnMapFrom(const TSQLTolvaTableDB& other) const {
  std::vector<int> map;
  // Maps each column here to its place in other, or -1. Columns {a, b} against {b, c} give {-1,
  // 0}: a becomes null in copied rows and c is dropped.
  for (const auto& name : names_) map.push_back(other.FieldIndex(name));
  return map;
}

void TSQLTolvaTableDB::TakeRowsOf(const TSQLTolvaTableDB& other) {
  names_ = other.names_;
  types_ = other.types_;
  cells_ = other.cells_;
  // The texts are copied whole, dead bytes included, so the offsets inside the copied cells stay
  // right. options_ is not taken over.
  text_ = other.text_;
  deadBytes_ = other.deadBytes_;
  ids_ = other.ids_;
  hasHiddenIds_ = other.hasHiddenIds_;
  rowCount_ = other.rowCount_;
  stepRow_ = 0;
}

void TSQLTolvaTableDB::AppendRowFrom(const TSQLTolvaTableDB& other, int row, const std::vector<int>& columnMap) {
  for (int c = 0; c < FieldCount(); ++c) {
    const Cell cell = CopyCell(other, other.CellAt(row, columnMap[c]));
    cells_.push_back(cell);
  }
  // ids_ must grow with the rows, as IDColumnHiddenValue reads it by row number.
  if (hasHiddenIds_) ids_.push_back(other.IDColumnHiddenValue(row));
  ++rowCount_;
}

void TSQLTolvaTableDB::ReplaceRowFrom(int target, const TSQLTolvaTableDB& other, int row,
                                      const std::vector<int>& columnMap) {
  const std::size_t base = static_cast<std::size_t>(target - 1) * names_.size();
  for (int c = 0; c < FieldCount(); ++c) {
    const Cell cell = CopyCell(other, other.CellAt(row, columnMap[c]));
    // The old text stays behind in text_, so its size must be counted before the cell is
    // overwritten. The identifier needs no change, as MergeByID calls this only for rows with
    // equal identifiers.
    deadBytes_ += StoredSize(cells_[base + static_cast<std::size_t>(c)]);
    cells_[base + static_cast<std::size_t>(c)] = cell;
  }
}

// Rows of other replace rows with the same identifier in place, and the rest are appended.
// Identifiers {5, 7} merged with {7, 9} keep 5, overwrite row 2 and add 9 as row 3. With no rows
// here, other is taken whole, columns included.
void TSQLTolvaTableDB::MergeByID(const TSQLTolvaTableDB& other) {
  if (!other.HasData()) return;
  if (rowCount_ == 0) {
    TakeRowsOf(other);
    return;
  }
  const std::vector<int> map = ColumnMapFrom(other);
  std::unordered_map<std::int64_t, int> rowOfId;
  // Counting down lets the earliest row with an identifier write its entry last.
  for (int row = rowCount_; row >= 1; --row) rowOfId[IDColumnHiddenValue(row)] = row;  // first row wins
  for (int row = 1; row <= other.rowCount_; ++row) {
    const std::int64_t id = other.IDColumnHiddenValue(row);
    auto found = rowOfId.find(id);
    if (found != rowOfId.end()) {
      ReplaceRowFrom(found->second, other, row, map);
    } else {
      AppendRowFrom(other, row, map);
      // An appended row is registered too, so a repeated identifier later in other replaces it
      // instead of adding another row.
      rowOfId.emplace(id, rowCount_);
    }
  }
  CompactTexts();
}

void TSQLTolvaTableDB::AppendTable(const TSQLTolvaTableDB& other) {
  if (!other.HasData()) return;
  if (rowCount_ == 0) {
    TakeRowsOf(other);
    return;
  }
  const std::vector<int> map = ColumnMapFrom(other);
  // Identifiers are not compared, so equal ones end up in separate rows. Nothing is overwritten,
  // hence no dead text to compact.
  for (int row = 1; row <= other.rowCount_; ++row) AppendRowFrom(other, row, map);
}

// order holds old row numbers from 1 in their new sequence: {3, 1} makes old row 3 the first and
// drops row 2. A row may occur at most once, since its text would otherwise be counted twice in
// live. Only cells move; the texts stay where they are.
void TSQLTolvaTableDB::ReorderRows(const std::vector<int>& order) {
  std::vector<Cell, TLargeArrayAllocator<Cell>> cells;
  std::vector<std::int64_t> ids;
  cells.reserve(order.size() * names_.size());
  for (int row : order) {
    const std::size_t base = static_cast<std::size_t>(row - 1) * names_.size();
    for (std::size_t c = 0; c < names_.size(); ++c) cells.push_back(cells_[base + c]);
    if (hasHiddenIds_) ids.push_back(ids_[static_cast<std::size_t>(row - 1)]);
  }
  cells_ = std::move(cells);
  if (hasHiddenIds_) ids_ = std::move(ids);
  rowCount_ = static_cast<int>(order.size());
  // The old step position would now point at a different row.
  stepRow_ = 0;
  // Rows left out leave their texts behind.
  std::size_t live = 0;
  for (const Cell& cell : cells_) live += StoredSize(cell);
  deadBytes_ = text_.size() - live;
  CompactTexts();
}

void TSQLTolvaTableDB::SortByIDOrder(const std::vector<std::int64_t>& ids) {
  std::vector<std::string> keys;
  keys.reserve(ids.size());
  for (std::int64_t id : ids) keys.push_back(std::to_string(id));
  const TOrderList list(keys);
  // Index 0 stays unused so that rowKeys can be indexed by row number.
  std::vector<std::string> rowKeys(static_cast<std::size_t>(rowCount_) + 1);
  for (int row = 1; row <= rowCount_; ++row) rowKeys[row] = std::to_string(IDColumnHiddenValue(row));
  SortByOrderList(list, rowKeys);
}

void TSQLTolvaTableDB::SortByOrderList(const TOrderList& list, const std::vector<std::string>& rowKeys) {
  std::vector<int> order;
  for (int row = 1; row <= rowCount_; ++row) order.push_back(row);
  // Stable, so rows with equal positions, including all rows missing from the list, keep their
  // present order.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return list.CompareOrderPosition(rowKeys[a], rowKeys[b]) < 0;
  });
  ReorderRows(order);
}

void TSQLTolvaTableDB::SortByValueOrder(std::string_view list, int column) {
  if (column < 0 || column >= FieldCount()) return;
  const std::vector<std::string> items = OrderListItems(list);
  // Fewer than two items define no order, so the rows are left alone.
  if (items.size() < 2) return;
  std::vector<std::string> rowKeys(static_cast<std::size_t>(rowCount_) + 1);
  for (int row = 1; row <= rowCount_; ++row) rowKeys[row] = std::string(GetU(row, column));
  SortByOrderList(TOrderList(items), rowKeys);
}

int CompareDataDates(std::string_view a, std::string_view b) {
  // Read as every data date of the program is: one- or two-digit day and month.
  auto day = [](std::string_view text) -> qint64 {
    // An unreadable or invalid date counts as day 0, which puts it before any present-day date and
    // makes two such dates equal.
    const auto date = TextToDate(text, DataFormatSettings());
    return date && date->isValid() ? date->toJulianDay() : 0;
  };
  const qint64 x = day(a);
  const qint64 y = day(b);
  // Yields 1, 0 or -1 without narrowing a 64-bit difference to int.
  return (x > y) - (x < y);
}

TOrderList::TOrderList(const std::vector<std::string>& values) {
  // emplace keeps the first position of a repeated value: {"a", "b", "a"} leaves "a" at 0.
  for (std::size_t i = 0; i < values.size(); ++i) positions_.emplace(values[i], static_cast<int>(i));
}

int TOrderList::Position(std::string_view value) const {
  const auto found = positions_.find(std::string(value));
  return found == positions_.end() ? -1 : found->second;
}

int TOrderList::CompareOrderPosition(std::string_view a, std::string_view b) const {
  // Unlisted values have position -1 and so sort before the listed ones: against {"a", "b"},
  // comparing "x" with "a" gives -1 - 0 = -1.
  return Position(a) - Position(b);
}

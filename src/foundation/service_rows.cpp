// Reading the service's row tables with the tolerant cursor.
#include "foundation/service_rows.h"

#include "foundation/tolva_exception.h"
#include "foundation/text_editing.h"

using tolerant_json::JsonCursor;
using tolerant_json::ValueKind;

namespace {

// Turns a row text into column names and one flat cell vector, where a cell lies at row * column
// count + column. Read picks the object form or expanded rows from the first character and the
// first member name, and both readers move the same cursor forward, taking values through
// ReadCell. A syntax fault raises an exception with the byte position and up to 60 bytes of the
// text around it, so no half-read table reaches the caller.
[[noreturn]] void Malformed(const JsonCursor& cursor, std::string_view what) {
  const std::string_view text = cursor.Text();
  const std::size_t pos = cursor.Pos();
  throw ETolvaException(TError::Err_data_parse,
                        {"Malformed row table: " + std::string(what) + " at byte " + std::to_string(pos),
                         std::string(text.substr(pos > 30 ? pos - 30 : 0, 60))});
}

std::string NameText(std::string_view name, bool escaped) {
  return escaped ? tolerant_json::UnescapeString(name) : std::string(name);
}

// Reads one value as a cell, noting loose syntax inside it.
TServiceRowTable::Cell ReadCell(JsonCursor& cursor) {
  TServiceRowTable::Cell cell;
  // Cleared first so that the flag taken below covers this value alone, not loose member names
  // read before it.
  cursor.ResetStrict();
  if (!cursor.ReadValue(cell.kind, cell.raw)) Malformed(cursor, "bad value");
  cell.strict = cursor.Strict();
  return cell;
}

// True when the object at the cursor starts with the member "fieldCount".
bool IsObjectForm(const JsonCursor& at) {
  // The look ahead runs on a copy, so the caller's cursor stays before the brace and the chosen
  // reader can consume it itself.
  JsonCursor probe = at;
  std::string_view name;
  bool escaped;
  return probe.Consume('{') && probe.ReadName(name, escaped) && name == "fieldCount";
}

}  // namespace

int TServiceRowTable::ColumnIndex(std::string_view name) const {
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (SameTextASCII(columns_[i], name)) return static_cast<int>(i);
  }
  return -1;
}

// Appends a column and keeps the cell layout valid for finished rows; a row still being read is
// not in cells_ yet, so its reader must resize it.
int TServiceRowTable::AddColumn(std::string name) {
  const std::size_t oldCount = columns_.size();
  columns_.push_back(std::move(name));
  if (rows_ > 0) {
    // A column first seen in a later row: widen the rows read so far.
    std::vector<Cell> widened(rows_ * (oldCount + 1));
    for (std::size_t r = 0; r < rows_; ++r) {
      // The row stride grows by one: going from 2 to 3 columns, row 1 column 0 moves from index 2
      // to 3, and each row's new last cell stays None.
      for (std::size_t c = 0; c < oldCount; ++c) widened[r * (oldCount + 1) + c] = cells_[r * oldCount + c];
    }
    cells_ = std::move(widened);
  }
  return static_cast<int>(oldCount);
}

void TServiceRowTable::ReadExpandedRow(JsonCursor& cursor) {
  if (!cursor.Consume('{')) Malformed(cursor, "a row must be an object");
  // Starts with every cell None, so members this row lacks need no further step.
  std::vector<Cell> row(columns_.size());
  if (!cursor.Consume('}')) {
    std::size_t expected = 0;  // rows usually repeat the member order of the first row
    for (;;) {
      std::string_view name;
      bool escaped;
      if (!cursor.ReadName(name, escaped) || !cursor.Consume(':')) Malformed(cursor, "bad member name");
      int column = -1;
      // Tries the column after the previous one before the full search; an escaped name must be
      // unescaped before it can be compared.
      if (!escaped && expected < columns_.size() && SameTextASCII(columns_[expected], name)) {
        column = static_cast<int>(expected);
      } else {
        const std::string text = NameText(name, escaped);
        column = ColumnIndex(text);
        if (column < 0) {
          column = AddColumn(text);
          row.resize(columns_.size());
        }
      }
      expected = static_cast<std::size_t>(column) + 1;
      // A member repeated within a row, also in other ASCII case, overwrites the earlier cell, so
      // the last one wins.
      row[column] = ReadCell(cursor);
      if (cursor.Consume(',')) continue;
      if (cursor.Consume('}')) break;
      Malformed(cursor, "expected , or }");
    }
  }
  cells_.insert(cells_.end(), row.begin(), row.end());
  ++rows_;
}

void TServiceRowTable::ReadObjectForm(JsonCursor& cursor) {
  if (!cursor.Consume('{')) Malformed(cursor, "expected {");
  std::int64_t fieldCount = -1;
  std::vector<Cell> all;
  bool haveValues = false;
  if (!cursor.Consume('}')) {
    for (;;) {
      std::string_view name;
      bool escaped;
      if (!cursor.ReadName(name, escaped) || !cursor.Consume(':')) Malformed(cursor, "bad member name");
      const std::string text = NameText(name, escaped);
      if (text == "values") {
        // Read in place, cell by cell: the bulk of an answer lies here.
        if (!cursor.Consume('[')) Malformed(cursor, "values must be an array");
        haveValues = true;
        if (!cursor.Consume(']')) {
          for (;;) {
            all.push_back(ReadCell(cursor));
            if (cursor.Consume(',')) continue;
            if (cursor.Consume(']')) break;
            Malformed(cursor, "expected , or ]");
          }
        }
      } else {
        // Other members, rowCount among them, are read only to move past them; the row count is
        // worked out from the values instead.
        const Cell cell = ReadCell(cursor);
        if (text == "fieldCount" && !tolerant_json::ReadInt64(cell.kind, cell.raw, fieldCount)) {
          Malformed(cursor, "bad fieldCount");
        }
      }
      if (cursor.Consume(',')) continue;
      if (cursor.Consume('}')) break;
      Malformed(cursor, "expected , or }");
    }
  }
  // Checked after the loop because fieldCount and values may come in either order; without values
  // the table stays empty and fieldCount is not range checked.
  if (!haveValues || all.empty()) return;
  if (fieldCount <= 0 || fieldCount > 100000) Malformed(cursor, "bad fieldCount");
  const auto count = static_cast<std::size_t>(fieldCount);
  // With fieldCount 2, six values make one group of names and two rows, while five values raise.
  if (all.size() < count || all.size() % count != 0) Malformed(cursor, "values do not fill whole rows");
  for (std::size_t c = 0; c < count; ++c) {
    if (all[c].kind != ValueKind::String) Malformed(cursor, "column names must be texts");
    columns_.push_back(tolerant_json::ValueText(ValueKind::String, all[c].raw));
  }
  cells_.assign(all.begin() + static_cast<std::ptrdiff_t>(count), all.end());
  rows_ = cells_.size() / count;
}

TServiceRowTable TServiceRowTable::Read(std::string_view text) {
  TServiceRowTable table;
  JsonCursor cursor(text);
  const char first = cursor.Peek();
  if (first == '\0') return table;
  if (first == '{') {
    if (IsObjectForm(cursor)) {
      table.ReadObjectForm(cursor);
    } else {
      table.ReadExpandedRow(cursor);
    }
  } else if (first == '[') {
    cursor.Consume('[');
    // Only the first element is tested: an object form must be the sole element, whereas otherwise
    // every element is read as a row.
    if (cursor.Peek() == '{' && IsObjectForm(cursor)) {
      table.ReadObjectForm(cursor);
      if (!cursor.Consume(']')) Malformed(cursor, "expected ] after the table");
    } else if (!cursor.Consume(']')) {
      for (;;) {
        table.ReadExpandedRow(cursor);
        if (cursor.Consume(',')) continue;
        if (cursor.Consume(']')) break;
        Malformed(cursor, "expected , or ]");
      }
    }
  } else {
    Malformed(cursor, "expected [ or {");
  }
  if (!cursor.AtEnd()) Malformed(cursor, "text after the table");
  return table;
}

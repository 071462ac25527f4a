// The merge of service rows: read the whole answer first, then write it in one
// transaction with three prepared statements reused for every row.
#include "store/merge_rows.h"

#include <unordered_set>

#include <boost/json.hpp>

#include "foundation/json_writing.h"
#include "foundation/service_rows.h"
#include "foundation/tolerant_json.h"
#include "foundation/tolva_exception.h"
#include "store/sqlite_store.h"
#include "store/table_catalogue.h"

using tolerant_json::ValueKind;

namespace {

using Cell = TServiceRowTable::Cell;

// Column positions of the answer, -1 when it lacks the column.
struct ColumnMap {
  int id, data, lang, state, stamp, indexChar, indexInt;
  explicit ColumnMap(const TServiceRowTable& t)
      : id(t.ColumnIndex("id")),
        data(t.ColumnIndex("data")),
        lang(t.ColumnIndex("lang")),
        state(t.ColumnIndex("state")),
        stamp(t.ColumnIndex("lastmodifieddate")),
        indexChar(t.ColumnIndex("indexchar")),
        indexInt(t.ColumnIndex("indexint")) {}
};

const Cell kMissing{};

const Cell& CellAt(const TServiceRowTable& t, std::size_t row, int column) {
  return column < 0 ? kMissing : t.At(row, static_cast<std::size_t>(column));
}

// A number, or a text holding one; anything else counts as 0.
std::int64_t IntOf(const Cell& cell) {
  std::int64_t value = 0;
  if (!tolerant_json::ReadInt64(cell.kind, cell.raw, value)) return 0;
  return value;
}

// The text to store for a text column; a missing or null value gives fallback.
// Strings are unquoted; other values are kept as strict JSON text.
std::string_view TextOf(const Cell& cell, std::string_view fallback, std::string& scratch) {
  switch (cell.kind) {
    case ValueKind::None: return fallback;
    case ValueKind::Null: return {};
    case ValueKind::String: {
      const std::string_view content = cell.raw.substr(1, cell.raw.size() - 2);
      if (content.find('\\') == std::string_view::npos) return content;
      scratch = tolerant_json::UnescapeString(cell.raw);
      return scratch;
    }
    default:
      if (cell.strict) return cell.raw;
      scratch = tolerant_json::ToStrictJson(cell.raw);
      return scratch;
  }
}

bool IsDeleted(const Cell& cell) {
  if (cell.kind == ValueKind::Number) return cell.raw == "0";
  if (cell.kind == ValueKind::String) return cell.raw == "\"0\"";
  return false;
}

struct Statements {
  SqliteStatement insert;
  SqliteStatement update;
  SqliteStatement remove;
};

Statements PrepareStatements(const SqliteStore& store, const std::string& table, bool multiLang) {
  // On a multi-language table the identifier lives in the explicit ROWID column.
  const std::string key = multiLang ? "ROWID" : "ID";
  std::string insert =
      multiLang ? "INSERT INTO " + table +
                      "(ID,ROWID,Lang,Data,LastModifiedDate,IndexChar,IndexInt) VALUES(?1,?1,?2,?3,?4,?5,?6)"
                : "INSERT INTO " + table +
                      "(ID,Lang,Data,LastModifiedDate,IndexChar,IndexInt) VALUES(?1,?2,?3,?4,?5,?6) "
                      "ON CONFLICT(ID) DO NOTHING";
  return Statements{
      store.Prepare(insert),
      store.Prepare("UPDATE " + table +
                    " SET Lang=?2,Data=?3,LastModifiedDate=?4,IndexChar=?5,IndexInt=?6 WHERE " + key + "=?1"),
      store.Prepare("DELETE FROM " + table + " WHERE " + key + "=?1"),
  };
}

std::unordered_set<std::int64_t> HeldIds(const SqliteStore& store, const std::string& table, bool multiLang) {
  std::unordered_set<std::int64_t> ids;
  auto select = store.Prepare(std::string("SELECT ") + (multiLang ? "ROWID" : "ID") + " FROM " + table);
  while (select.Step()) {
    if (!select.IsNull(0)) ids.insert(select.ColumnInt64(0));
  }
  return ids;
}

// The five stored fields of one row.
struct TStoredFields {
  std::string_view lang, data;
  std::int64_t stamp = 0;
  std::string_view indexChar;
  std::int64_t indexInt = 0;
};

// Binds the identifier to parameter 1 and the fields to 2..6, runs the insert
// or update and readies it for the next row; gives the rows it changed.
int WriteRow(SqliteStatement& s, std::int64_t id, const TStoredFields& f) {
  if (id == 0) {
    s.BindNull(1);  // no identifier: the table numbers the row
  } else {
    s.BindInt64(1, id);
  }
  s.BindText(2, f.lang).BindText(3, f.data).BindInt64(4, f.stamp).BindText(5, f.indexChar).BindInt64(6, f.indexInt);
  const int changed = s.Run();
  s.Reset();
  return changed;
}

}  // namespace

void MergeServiceRows(const SqliteStore& store, int loadData, std::string_view text,
                      std::int64_t& highestStamp, TUpdateRecordArray& actions, TMergeMode mode) {
  const bool knownIds = mode == TMergeMode::Update;
  actions.clear();
  highestStamp = 0;
  const auto& entry = CatalogueEntry(loadData);
  if (!entry.HasTable()) {
    throw ETolvaException(TError::Err_invalid_value, {"No table to merge into", std::to_string(loadData)});
  }
  const TServiceRowTable rows = TServiceRowTable::Read(text);
  if (rows.RowCount() == 0) return;

  const std::string table = SqlTableName(entry.RecordClass);
  const bool multiLang = IsMultiLangTable(loadData);
  const ColumnMap col(rows);

  auto lock = store.Acquire();
  std::unordered_set<std::int64_t> held;
  if (knownIds) held = HeldIds(store, table, multiLang);

  SqliteStore::Transaction transaction(store);
  try {
    Statements st = PrepareStatements(store, table, multiLang);
    actions.resize(rows.RowCount());
    std::string langScratch, dataScratch, charScratch;
    for (std::size_t r = 0; r < rows.RowCount(); ++r) {
      const std::int64_t id = IntOf(CellAt(rows, r, col.id));
      const std::int64_t stamp = IntOf(CellAt(rows, r, col.stamp));
      if (stamp > highestStamp) highestStamp = stamp;
      const bool deleted = IsDeleted(CellAt(rows, r, col.state));
      TUpdateRecord& action = actions[r];
      action.ID = id;

      if (deleted) {
        // Only a row the table holds (update mode) is removed; others are left.
        if (knownIds && held.count(id) != 0) {
          st.remove.BindInt64(1, id);
          st.remove.Run();
          st.remove.Reset();
          held.erase(id);
          action.Action = uaDeleted;
        } else {
          action.Action = uaIgnored;
        }
        continue;
      }

      const TStoredFields fields{TextOf(CellAt(rows, r, col.lang), "A", langScratch),
                                 TextOf(CellAt(rows, r, col.data), "{}", dataScratch), stamp,
                                 TextOf(CellAt(rows, r, col.indexChar), "", charScratch),
                                 IntOf(CellAt(rows, r, col.indexInt))};

      if (knownIds && id != 0 && held.count(id) != 0 && WriteRow(st.update, id, fields) > 0) {
        action.Action = uaUpdated;
        continue;
      }
      if (WriteRow(st.insert, id, fields) > 0) {
        action.Action = uaAdded;
        if (id == 0 && !multiLang) action.ID = store.LastInsertRowId();
        if (knownIds) held.insert(action.ID);
        continue;
      }
      // The ID is taken: the row is an update, not an addition.
      WriteRow(st.update, id, fields);
      action.Action = uaUpdated;
    }
  } catch (...) {
    // Keep what was written before the failure, then report it.
    transaction.Commit();
    throw;
  }
  transaction.Commit();
}

std::string FillRowsText(const boost::json::array& documents, std::string_view language) {
  boost::json::array values;
  values.reserve(7 + documents.size() * 7);
  for (const char* name : {"id", "data", "lang", "lastmodifieddate", "state", "indexchar", "indexint"}) {
    values.emplace_back(name);
  }
  std::int64_t number = 0;
  for (const auto& document : documents) {
    values.emplace_back(++number);
    values.push_back(document);
    values.emplace_back(language);
    values.emplace_back(0);
    values.emplace_back(1);
    values.emplace_back("");
    values.emplace_back(0);
  }
  boost::json::object form;
  form["fieldCount"] = 7;
  form["values"] = std::move(values);
  form["rowCount"] = static_cast<std::int64_t>(documents.size());
  return SerializeJson(form);
}

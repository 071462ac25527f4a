// Column definitions. Both "cols" documents are JSON arrays of arrays; items
// missing at the end count as 0 (an empty type text), so short rows of older
// definitions still load.
#include "store/columns_loader.h"

#include <boost/json.hpp>
#include <unordered_map>

#include "foundation/char_classes.h"
#include "foundation/log.h"
#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/column_queries.h"
#include "store/columns_load_batch.h"
#include "store/result_table.h"
#include "store/sqlite_store.h"

namespace json = boost::json;

namespace {

std::string TextItem(const json::array& a, std::size_t k) {
  if (k >= a.size() || a[k].is_null()) return {};
  if (a[k].is_string()) return std::string(a[k].as_string());
  return json::serialize(a[k]);
}

std::int64_t NumberItem(const json::array& a, std::size_t k) {
  if (k >= a.size()) return 0;
  if (a[k].is_int64()) return a[k].as_int64();
  if (a[k].is_uint64()) return static_cast<std::int64_t>(a[k].as_uint64());
  if (a[k].is_double()) return static_cast<std::int64_t>(a[k].as_double());
  if (a[k].is_string()) return UTF8ToInt64Def(std::string(a[k].as_string()), 0);
  return 0;
}

json::array ArrayOf(std::string_view text) {
  json::error_code ec;
  json::value v = json::parse(text, ec);
  if (ec || !v.is_array()) return {};
  return std::move(v.as_array());
}

bool BoolText(std::string_view text) {
  return text == "1" || text == "true" || text == "True" || text == "TRUE" || text == "-1";
}

}  // namespace

struct TColumnsLoadBatch::TRows {
  const TAllData* tables = nullptr;
  TColumnsLoadBatch::TRows* outer = nullptr;
  bool read = false;
  std::int64_t changes = 0;  // of the store when read
  std::unique_ptr<TSQLTolvaTableDB> rows;  // n, cols, m, i, ic
  std::unordered_map<std::string, int> rowOfKey;  // the first row of each key, as the store orders them
};

namespace {

thread_local TColumnsLoadBatch::TRows* t_batch = nullptr;

// The table-info row of a key: its four structure fields from column first on.
struct TStructureRow {
  std::unique_ptr<TSQLTolvaTableDB> own;
  const TSQLTolvaTableDB* table = nullptr;
  int row = 0;
  int first = 0;
  bool Found() const { return table != nullptr && row > 0; }
  std::string_view Get(int field) const { return table->GetU(row, first + field); }
  bool IsNull(int field) const { return table->IsNull(row, first + field); }
};

TStructureRow StructureRow(const TAllData& tables, TBasicData& info, const std::string& key) {
  TStructureRow found;
  TColumnsLoadBatch::TRows* batch = t_batch;
  // The batch stands in for the key's query only where that reads every row
  // (no indexed key column, one schema) and compares "n" as text: the rows keep
  // a number's text, which the query would not take for a key ending in a digit.
  const auto batchStandsIn = [&] {
    if (batch == nullptr || batch->tables != &tables) return false;
    if (!key.empty() && (IsDigit(key.back()) || key == "true" || key == "false")) return false;
    const TQueryTable target = info.QueryTarget();
    return target.indexCharField.empty() && !target.twoSchemas;
  };
  if (!batchStandsIn()) {
    found.own = info.Select({"n"}, {key}, {"cols", "m", "i", "ic"}, 0, "");
    found.table = found.own.get();
    found.row = found.own && found.own->HasData() ? 1 : 0;
    return found;
  }
  const SqliteStore* store = tables.State().Server.get();
  const std::int64_t changes = store ? store->ChangeCount() : 0;
  if (!batch->read || batch->changes != changes) {
    batch->rows = info.Select({}, {}, {"n", "cols", "m", "i", "ic"}, 0, "");
    batch->rowOfKey.clear();
    // As the key's own query: the rows whose "n" is that text, the first of them.
    for (int row = 1; batch->rows && row <= batch->rows->RowCount(); ++row)
      if (!batch->rows->IsNull(row, 0)) batch->rowOfKey.emplace(std::string(batch->rows->GetU(row, 0)), row);
    batch->changes = changes;
    batch->read = true;
  }
  found.table = batch->rows.get();
  found.first = 1;
  if (auto at = batch->rowOfKey.find(key); at != batch->rowOfKey.end()) found.row = at->second;
  return found;
}

}  // namespace

TColumnsLoadBatch::TColumnsLoadBatch(const TAllData& tables) : rows_(std::make_unique<TRows>()) {
  rows_->tables = &tables;
  rows_->outer = t_batch;
  t_batch = rows_.get();
}

TColumnsLoadBatch::~TColumnsLoadBatch() { t_batch = rows_->outer; }

TColumnsInfo LoadColumnsInfo(TAllData& tables, const std::string& tableName, const std::string& language) {
  TColumnsInfo cols;
  LoadData source = ldTranslator;
  if (!language.empty() && language != tables.State().GetLanguage()) {
    source = ldExtTranslator;
    if (!tables.LoadLanguageTable(language, "tolva", ldExtTranslator, "translator")) return cols;
  }
  TBasicData* info = tables.GetObject(ldTableInfo);
  TBasicData* translator = tables.GetObject(source);
  if (!info || !translator) return cols;
  const std::string key = StripTrailingDigits(tableName);
  const TStructureRow structure = StructureRow(tables, *info, key);
  if (!structure.Found()) return cols;
  for (const json::value& inner : ArrayOf(structure.Get(0))) {
    if (!inner.is_array()) continue;
    const json::array& a = inner.as_array();
    TColumnInfo c;
    c.FieldName = TextItem(a, 0);
    c.TypeCode = ParseTypeCode(TextItem(a, 1));
    c.ValueKind = EditKindOfType(c.TypeCode);
    c.Alignment = AlignmentOfType(c.TypeCode);
    c.PerLanguage = c.TypeCode == 2;
    c.MaxLength = static_cast<std::int32_t>(NumberItem(a, 2));
    c.SortType = static_cast<std::uint8_t>(NumberItem(a, 3));
    c.Display = static_cast<std::uint8_t>(NumberItem(a, 4));
    cols.push_back(std::move(c));
  }
  if (cols.empty()) return cols;
  const std::string_view flag = structure.Get(1);
  cols.front().TableFlag = structure.IsNull(1) || flag.empty() || BoolText(flag);
  if (!structure.IsNull(2)) cols.front().IndexIntField = std::string(structure.Get(2));
  if (!structure.IsNull(3)) cols.front().IndexCharField = std::string(structure.Get(3));
  // Captions: the row of the key whose "typ" is 1 (stored as a number or a text).
  auto texts = translator->Select({"n"}, {key}, {"cols", "t", "typ"}, 0, "");
  bool captioned = false;
  for (int row = 1; texts && row <= texts->RowCount(); ++row) {
    if (UTF8ToInt64Def(texts->GetU(row, 2), -1) != 1) continue;
    captioned = true;
    for (const json::value& inner : ArrayOf(texts->GetU(row, 0))) {
      if (!inner.is_array()) continue;
      const json::array& a = inner.as_array();
      const int i = IndexOfColumn(cols, TextItem(a, 0));
      if (i < 0) continue;
      TColumnInfo& c = cols[static_cast<std::size_t>(i)];
      c.Caption = TextItem(a, 1);
      c.Width = static_cast<std::int32_t>(NumberItem(a, 2));
      c.Visible = c.Width != -1;
    }
    SetColumnsTitle(cols, std::string(texts->GetU(row, 1)));
    break;
  }
  // Without its captions the list cannot show: say which row the language lacks.
  if (!captioned)
    TTolvaLog::Write(TLogLevel::Warning, "Columns",
                     "no caption row \"" + key + "\" in language " +
                         (language.empty() ? tables.State().GetLanguage() : language));
  return cols;
}

TColumnsInfo LoadColumnsInfoOf(TAllData& tables, LoadData ld, const std::string& language) {
  TBasicData* table = tables.GetObject(ld);
  return table ? LoadColumnsInfo(tables, table->TableName(), language) : TColumnsInfo{};
}

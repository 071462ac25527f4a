// TAllData: the local settings rows of ldLocalIni.
#include <boost/json.hpp>
#include "foundation/json_writing.h"

#include "foundation/text_editing.h"
#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/result_table.h"

namespace json = boost::json;

namespace {

// A row without ID is added by the merge as a new row (language "A", state "1").
void MergeLocalDocument(TBasicData& table, const json::object& document) {
  json::array rows;
  // The merge takes a JSON array of rows with each document under "data": {"n":"ls"} goes in as
  // [{"data":{"n":"ls"}}]. The stamp and the actions it reports are dropped, as local rows need
  // neither here.
  rows.push_back(json::object{{"data", document}});
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  table.MergeRows(json::serialize(rows), stamp, actions, TMergeMode::Insert);
}

// A field as the comparison sees it: texts as they stand, anything else as JSON.
std::string ValueText(const json::value& value) { return TrimUTF8(JsonValueText(value)); }

}  // namespace

bool TAllData::StoreLocalRecord(const json::object& document, const std::string& name) {
  return StoreLocalRow(json::serialize(document), name);
}

// Replaces the row by deleting the first match and merging the new document. The text is parsed
// before anything is deleted, so unreadable text leaves the old row in place.
bool TAllData::StoreLocalRow(const std::string& jsonText, const std::string& name) {
  TBasicData* table = GetObject(ldLocalIni);
  if (table == nullptr) return false;
  json::error_code ec;
  json::value document = json::parse(jsonText, ec);
  if (ec || !document.is_object()) return false;  // never store a row that is no document
  auto found = table->SelectIDs({"n"}, {name}, 0);
  if (found && found->RowCount() > 0) table->DeleteRow(found->IDColumnHiddenValue(1));
  MergeLocalDocument(*table, document.get_object());
  Modified = true;
  return true;
}

// True comes back only when a row was added. An updated row, unchanged values and refused
// arguments all give false, so the result can't serve as a success test. A keyIndex outside names,
// such as -1, means that the name alone identifies the row.
bool TAllData::StoreLocalValues(const std::string& name, const std::vector<std::string>& names,
                                const std::vector<json::value>& values, int keyIndex) {
  TBasicData* table = GetObject(ldLocalIni);
  if (table == nullptr || names.size() != values.size() || names.empty()) return false;
  std::vector<std::string> fields{"n"};
  std::vector<std::string> conditions{name};
  if (keyIndex >= 0 && keyIndex < static_cast<int>(names.size())) {
    fields.push_back(names[static_cast<std::size_t>(keyIndex)]);
    conditions.push_back(ValueText(values[static_cast<std::size_t>(keyIndex)]));
  }
  auto found = table->Select(fields, conditions, names, 0, {});
  const bool isNew = !found || found->RowCount() == 0;
  std::int64_t changedId = 0;
  bool changed = isNew;
  // Rows count from 1, columns from 0. The search ends at the first differing value, and a field
  // the result lacks counts as empty text.
  for (int row = 1; !isNew && row <= found->RowCount() && !changed; ++row) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      const int column = found->FieldIndex(names[i]);
      const std::string stored = column < 0 ? std::string() : TrimUTF8(found->GetU(row, column));
      // Both sides are compared as trimmed text, so a stored 7 equals a passed "7" and causes no
      // rewrite.
      if (stored != ValueText(values[i])) {
        changedId = found->IDColumnHiddenValue(row);
        changed = true;
        break;
      }
    }
  }
  if (!changed) return false;
  // Line breaks stay escaped inside the strings: the row is always valid JSON.
  json::object document{{"n", name}};
  // The new document holds just "n" and the passed pairs. Other fields of the replaced row are not
  // carried over, so callers pass every field they want kept.
  for (std::size_t i = 0; i < names.size(); ++i) document[names[i]] = values[i];
  if (changedId != 0) table->DeleteRow(changedId);
  MergeLocalDocument(*table, document);
  Modified = true;
  return isNew;
}

// Gives the document text of the first row with this name, or nullopt when the table or the row is
// missing.
std::optional<std::string> TAllData::LocalRowData(const std::string& name) {
  TBasicData* table = GetObject(ldLocalIni);
  if (table == nullptr) return std::nullopt;
  auto found = table->Select({"n"}, {name}, {"data"}, 0, {});
  if (!found || found->RowCount() == 0) return std::nullopt;
  return std::string(found->GetU(1, 0));
}

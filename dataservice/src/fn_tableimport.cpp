// "tableimport": rows imported into one of the customer's register files.
#include <boost/json.hpp>

#include "foundation/tolva_exception.h"
#include "register_files.h"
#include "service_call.h"

namespace json = boost::json;

namespace {

TServiceRow ImportedRow(const json::value& data) {
  TServiceRow r;
  r.data = json::serialize(data);
  if (const auto* name = data.as_object().if_contains("nazev_prod"); name && name->is_string())
    r.indexChar = std::string(name->as_string());
  return r;
}

// The exchange form of a data file: its "Rows" replace the file's rows
// ("empty" "1"), or update the rows they name by "ID", which must all be rows
// of this file, exported from it ("RemoteFileName"); checked before anything is written.
json::object ImportFileExport(const TServiceCall& call, const std::string& lic, const std::string& table,
                              bool replace, const json::object& file) {
  const auto* rows = file.if_contains("Rows");
  if (!rows || !rows->is_array()) throw TRefusal(400, "tableimport: \"Rows\" must be an array");
  if (IntegerOf(file, "RowCount", -1) != static_cast<std::int64_t>(rows->as_array().size()))
    throw TRefusal(400, "tableimport: \"RowCount\" does not match \"Rows\"");
  std::vector<TServiceRow> records;
  for (const auto& item : rows->as_array()) {
    const auto* o = item.if_object();
    const auto* data = o ? o->if_contains("Data") : nullptr;
    if (!data || !data->is_object()) throw TRefusal(400, "tableimport: every row needs a \"Data\" object");
    TServiceRow& r = records.emplace_back(ImportedRow(*data));
    r.id = IntegerOf(*o, "ID", 0);
  }
  auto& db = call.service.Database();
  if (replace) {
    for (auto& r : records) r.id = 0;
    const std::int64_t imported = db.ImportNewRecords(lic, table, records, true, call.caller.user, kFirstOwnID, {});
    return json::object{{"imported", imported}};
  }
  if (TextOf(file, "RemoteFileName", false) != table)
    throw TRefusal(400, "tableimport: the rows were exported from another file");
  for (const auto& r : records) {
    const auto old = db.Row(lic, table, r.id);
    if (r.id < kFirstOwnID || !old)
      throw TRefusal(404, "tableimport: no row " + std::to_string(r.id) + " in \"" + table + "\"");
  }
  TWriteTransaction batch(db.Store());
  for (auto r : records) {
    const auto old = db.Row(lic, table, r.id);
    r.lang = old->lang;
    r.indexInt = old->indexInt;
    db.WriteRow(lic, table, r, call.caller.user, kFirstOwnID);
  }
  batch.Commit();
  return json::object{{"imported", static_cast<std::int64_t>(records.size())}};
}

}  // namespace

// data: {"table": file name, "lic", "empty": "1"/"0", "data": the file's
// exchange form as JSON text, or a JSON array text of new rows}.
TServiceResponse FnTableImport(const TServiceCall& call) {
  const auto& body = PayloadObject(call);
  const std::string table = TextOf(body, "table");
  const std::string lic = TextOf(body, "lic");
  RequireOwnSchema(call, lic);
  if (!(call.caller.rights & (kRightEdit | kRightAdmin))) throw TRefusal(403, "tableimport: editing is not allowed");
  auto& db = call.service.Database();
  bool known = false;
  for (const auto& file : RegisterFilesOf(db, lic)) known = known || file.fileName == table;
  if (!known) throw TRefusal(404, "tableimport: no register file \"" + table + "\"");
  const json::value rows = ParseClientJson(call, TextOf(body, "data"), "tableimport: \"data\"");
  const bool replace = TextOf(body, "empty", false) == "1";
  try {
    if (rows.is_object()) return OkAnswer(ImportFileExport(call, lic, table, replace, rows.as_object()));
  } catch (const ETolvaException& e) {
    throw TRefusal(409, std::string("tableimport: nothing stored: ") + e.what());
  }
  if (!rows.is_array()) throw TRefusal(400, "tableimport: \"data\" must be a JSON object or array text");
  for (const auto& row : rows.as_array())
    if (!row.is_object()) throw TRefusal(400, "tableimport: every row must be an object");

  std::vector<TServiceRow> records;
  records.reserve(rows.as_array().size());
  for (const auto& row : rows.as_array()) records.push_back(ImportedRow(row));
  // A failure half-way keeps the old rows; readers see the old rows or all new ones.
  const std::int64_t imported =
      db.ImportNewRecords(lic, table, records, replace, call.caller.user, kFirstOwnID, {});
  return OkAnswer(json::object{{"imported", imported}});
}

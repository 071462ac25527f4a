// "tableimport": rows imported into one of the customer's register files.
#include <boost/json.hpp>

#include "register_files.h"
#include "service_call.h"

namespace json = boost::json;

// data: {"table": file name, "lic", "empty": "1"/"0", "data": JSON text of the rows}.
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
  if (!rows.is_array()) throw TRefusal(400, "tableimport: \"data\" must be a JSON array text");
  for (const auto& row : rows.as_array())
    if (!row.is_object()) throw TRefusal(400, "tableimport: every row must be an object");

  std::vector<TServiceRow> records;
  records.reserve(rows.as_array().size());
  for (const auto& row : rows.as_array()) {
    TServiceRow& r = records.emplace_back();
    r.data = json::serialize(row);
    if (const auto* name = row.as_object().if_contains("nazev_prod"); name && name->is_string())
      r.indexChar = std::string(name->as_string());
  }
  // A failure half-way keeps the old rows; readers see the old rows or all new ones.
  const std::int64_t imported =
      db.ImportNewRecords(lic, table, records, TextOf(body, "empty", false) == "1", call.caller.user,
                          kFirstOwnID, {});
  return OkAnswer(json::object{{"imported", imported}});
}

// "tableimport": rows imported into one of the customer's register files.
#include <algorithm>
#include <boost/json.hpp>
#include <map>
#include <optional>
#include <set>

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

// The workplaces of an exchange form, by their exported ID in the order met;
// a workplace exported alike in every language is stored once, as "A".
struct TImportedWorkplace {
  std::string oldID;
  std::vector<TServiceRow> rows;
};

std::vector<TImportedWorkplace> ImportedWorkplaces(const json::array& aou) {
  std::vector<TImportedWorkplace> places;
  for (const auto& item : aou) {
    const auto* o = item.if_object();
    const auto* data = o ? o->if_contains("Data") : nullptr;
    const auto* lang = o ? o->if_contains("Lang") : nullptr;
    const std::int64_t id = o ? IntegerOf(*o, "ID", 0) : 0;
    if (!data || !data->is_object() || !lang || !lang->is_string() || lang->as_string().empty() || id <= 0)
      throw TRefusal(400, "tableimport: every workplace needs \"ID\", \"Lang\" and a \"Data\" object");
    const std::string oldID = std::to_string(id);
    auto place = std::find_if(places.begin(), places.end(), [&](const auto& p) { return p.oldID == oldID; });
    if (place == places.end()) place = places.insert(places.end(), TImportedWorkplace{oldID, {}});
    TServiceRow r;
    r.lang = std::string(lang->as_string());
    r.data = json::serialize(*data);
    if (const auto* name = data->as_object().if_contains("aou"); name && name->is_string())
      r.indexChar = std::string(name->as_string());
    place->rows.push_back(std::move(r));
  }
  for (auto& place : places) {
    const bool alike = std::all_of(place.rows.begin(), place.rows.end(),
                                   [&](const TServiceRow& r) { return r.data == place.rows.front().data; });
    if (alike) place.rows.resize(1), place.rows.front().lang = "A";
  }
  return places;
}

// The products' workplace entries follow the new IDs; an entry of a workplace
// the form does not list goes (its ID would name another file's workplace).
void MoveWorkplaceEntries(std::vector<TServiceRow>& records, const std::map<std::string, std::int64_t>& moved) {
  for (auto& r : records) {
    json::error_code ec;
    json::value data = json::parse(r.data, ec);
    if (ec || !data.is_object()) continue;
    auto* aou = data.as_object().if_contains("aou");
    if (!aou || !aou->is_array()) continue;
    json::array kept;
    for (auto entry : aou->as_array()) {
      if (!entry.is_array() || entry.as_array().empty()) continue;
      auto& first = entry.as_array()[0];
      const auto to = moved.find(first.is_string() ? std::string(first.as_string()) : json::serialize(first));
      if (to == moved.end()) continue;
      first = first.is_string() ? json::value(std::to_string(to->second)) : json::value(to->second);
      kept.push_back(std::move(entry));
    }
    *aou = std::move(kept);
    r.data = json::serialize(data);
  }
}

// The file's workplace list becomes the form's workplaces. Their new IDs are
// taken first, so the products can name them; the list itself is written by
// Write, inside the products' import, so both change or neither does.
class TWorkplaceReplacement {
 public:
  TWorkplaceReplacement(const TServiceCall& call, std::string lic, std::string list,
                        std::vector<TImportedWorkplace> places)
      : call_(call), lic_(std::move(lic)), list_(std::move(list)), places_(std::move(places)) {
    auto& db = call_.service.Database();
    db.EnsureTable(lic_, list_);
    for (const auto& place : places_) moved_[place.oldID] = db.NewID(lic_, list_, kFirstOwnID);
  }
  // The new IDs by the exported ones.
  const std::map<std::string, std::int64_t>& Moved() const { return moved_; }
  void Write() const {
    auto& db = call_.service.Database();
    std::set<std::int64_t> old;
    for (const auto& item : db.RowsSince(lic_, list_, 0, ""))
      if (item.as_object().at("state") == 1) old.insert(item.as_object().at("id").to_number<std::int64_t>());
    for (std::int64_t id : old) db.DeleteRow(lic_, list_, id, call_.caller.user);
    for (const auto& place : places_)
      for (TServiceRow r : place.rows) {
        r.id = moved_.at(place.oldID);
        db.WriteRow(lic_, list_, r, call_.caller.user, kFirstOwnID);
      }
  }

 private:
  const TServiceCall& call_;
  std::string lic_, list_;
  std::vector<TImportedWorkplace> places_;
  std::map<std::string, std::int64_t> moved_;
};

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
    // With its workplaces the form replaces the workplace list too, in the
    // products' last write; all is checked before the first write.
    std::optional<TWorkplaceReplacement> workplaces;
    if (const auto* aou = file.if_contains("Aou")) {
      if (!aou->is_array() || IntegerOf(file, "AouCount", -1) != static_cast<std::int64_t>(aou->as_array().size()))
        throw TRefusal(400, "tableimport: \"AouCount\" does not match \"Aou\"");
      workplaces.emplace(call, lic, table + "_aoulist", ImportedWorkplaces(aou->as_array()));
      MoveWorkplaceEntries(records, workplaces->Moved());
    }
    const std::int64_t imported =
        db.ImportNewRecords(lic, table, records, true, call.caller.user, kFirstOwnID, {}, [&workplaces] {
          if (workplaces) workplaces->Write();
        });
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
  if (!(call.caller.access.level & (kRightEdit | kRightAdmin))) throw TRefusal(403, "tableimport: editing is not allowed");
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

// The orders of a new data file: empty, copied or merged.
#include "data_file_orders.h"

#include <boost/json.hpp>
#include <map>
#include <set>

#include "register_files.h"

namespace json = boost::json;

namespace {

// Carries out the orders found in a new "files" row: it names the data file, creates its two
// tables and fills them from one or several existing files. ApplyDataFileOrders checks the name
// and all sources before it creates or copies anything, then calls CopyDataFile once per source.
// The orders are finally removed from the row, which is written back. Data flows through LiveRows,
// which turns the database's JSON rows back into records that can be written again.
std::string OrderText(const json::object& o, std::string_view name) {
  const auto* v = o.if_contains(name);
  // A missing order and a null one both read as empty, and the number 1 reads the same as the text
  // "1", so the comparisons with "1" accept either form.
  if (!v || v->is_null()) return {};
  return v->is_string() ? std::string(v->as_string()) : json::serialize(*v);
}

// The rows of a table that are not deleted.
std::vector<TServiceRow> LiveRows(TServiceDatabase& db, const std::string& schema, const std::string& table) {
  std::vector<TServiceRow> rows;
  for (const auto& item : db.RowsSince(schema, table, 0, "")) {
    const auto& o = item.as_object();
    if (o.at("state") != 1) continue;
    TServiceRow r;
    r.id = o.at("id").to_number<std::int64_t>();
    r.lang = std::string(o.at("lang").as_string());
    // The data may arrive as text or as a JSON value; a record holds it as text, so the latter is
    // written out again.
    r.data = o.at("data").is_string() ? std::string(o.at("data").as_string()) : json::serialize(o.at("data"));
    r.indexChar = o.at("indexchar").is_string() ? std::string(o.at("indexchar").as_string()) : std::string();
    r.indexInt = o.at("indexint").to_number<std::int64_t>();
    rows.push_back(std::move(r));
  }
  return rows;
}

// Copies one file's workplaces and products into the new file: workplaces
// get new IDs (several sources may use the same ones) and the products'
// workplace entries follow them; without amounts the entries are dropped.
void CopyDataFile(const TServiceCall& call, const std::string& schema, const std::string& source,
                  const std::string& target, bool withoutAmounts) {
  auto& db = call.service.Database();
  const std::string user = call.caller.user;
  // Maps old workplace IDs to new ones for this source alone. Two merged files that both use
  // workplace 12 thus keep them apart.
  std::map<std::string, std::int64_t> workplaces;
  for (TServiceRow r : LiveRows(db, schema, source + "_aoulist")) {
    const std::string old = std::to_string(r.id);
    auto known = workplaces.find(old);
    r.id = known != workplaces.end() ? known->second : 0;  // the languages of one workplace stay one record
    const TServiceRow stored = db.WriteRow(schema, target + "_aoulist", r, user, kFirstOwnID);
    // Must be filled completely before the products are copied, since their entries are translated
    // through it.
    workplaces[old] = stored.id;
  }
  for (TServiceRow r : LiveRows(db, schema, source)) {
    // Product data that is not a JSON object is copied as it stands.
    json::error_code ec;
    json::value data = json::parse(r.data, ec);
    if (!ec && data.is_object()) {
      if (auto* aou = data.as_object().if_contains("aou"); aou && aou->is_array()) {
        json::array kept;
        for (auto entry : aou->as_array()) {
          // An entry is an array whose first element is the workplace ID; other shapes are
          // dropped.
          if (withoutAmounts || !entry.is_array() || entry.as_array().empty()) continue;
          auto& first = entry.as_array()[0];
          const auto moved = workplaces.find(first.is_string() ? std::string(first.as_string()) : json::serialize(first));
          // An entry whose workplace was not among the live rows copied above would point nowhere
          // in the new file, so it is left out.
          if (moved == workplaces.end()) continue;
          // Keeps the type of the ID: if workplace 12 became 40, "12" turns into "40" and 12 into
          // 40.
          first = first.is_string() ? json::value(std::to_string(moved->second)) : json::value(moved->second);
          kept.push_back(std::move(entry));
        }
        *aou = std::move(kept);
      }
      r.data = json::serialize(data);
    }
    r.id = 0;
    db.WriteRow(schema, target, r, user, kFirstOwnID);
  }
}

}  // namespace

TServiceRow ApplyDataFileOrders(const TServiceCall& call, const std::string& schema, TServiceRow row) {
  auto& db = call.service.Database();
  json::error_code ec;
  json::value data = json::parse(row.data, ec);
  // Without a JSON object there are no orders to read; the row goes back unchanged and no table is
  // created.
  if (ec || !data.is_object()) return row;
  auto& o = data.as_object();
  std::string fileName = OrderText(o, "filename");
  // The row must already have its ID here: row 57 without a name gets the tables "t57" and
  // "t57_aoulist".
  if (fileName.empty()) fileName = "t" + std::to_string(row.id);
  if (!TServiceDatabase::ValidName(fileName)) throw TRefusal(400, "files: invalid \"filename\"");
  std::set<std::string> own;
  for (const auto& file : RegisterFilesOf(db, schema)) own.insert(file.fileName);

  const std::string copyOf = OrderText(o, "cf");
  std::vector<std::string> merged;
  if (const auto* m = o.if_contains("m"); m && !m->is_null() && OrderText(o, "m") != "") {
    // The list is accepted as an array or as a text holding one; null and "" were sorted out
    // before and mean no merge.
    json::value list = m->is_string() ? json::parse(m->as_string(), ec) : *m;
    if (ec || !list.is_array()) throw TRefusal(400, "files: \"m\" must list data files");
    for (const auto& item : list.as_array())
      if (item.is_string()) merged.emplace_back(item.as_string());
    // Entries that are not texts were skipped, so ["a", 3] counts as one file and is refused.
    if (merged.size() < 2) throw TRefusal(400, "files: a merge needs at least two data files");
  }
  for (const auto& source : merged)
    if (!own.contains(source)) throw TRefusal(403, "files: \"" + source + "\" is no data file of the customer");
  if (!copyOf.empty()) {
    // The order has to name the caller's own customer, and the source has to be one of that
    // customer's registered files.
    if (OrderText(o, "cs") != call.caller.lic || !own.contains(copyOf))
      throw TRefusal(403, "files: \"" + copyOf + "\" is no data file of the customer");
  }

  // With neither a copy nor a merge ordered, these two empty tables are the whole result.
  db.EnsureTable(schema, fileName);
  db.EnsureTable(schema, fileName + "_aoulist");
  if (!copyOf.empty()) CopyDataFile(call, schema, copyOf, fileName, OrderText(o, "cr") == "1");
  for (const auto& source : merged) CopyDataFile(call, schema, source, fileName, false);
  // Runs after the copying, and removes the sources' rows in "files" by comparing their stored
  // file names.
  if (!merged.empty() && OrderText(o, "mr") == "1") {
    for (const auto& file : LiveRows(db, schema, "files")) {
      const json::value fd = json::parse(file.data, ec);
      if (!ec && fd.is_object() && std::find(merged.begin(), merged.end(), OrderText(fd.as_object(), "filename")) !=
                                        merged.end())
        db.DeleteRow(schema, "files", file.id, call.caller.user);
    }
  }
  // The orders are taken out before the data is serialized, so the stored row describes the file
  // and no longer how it was made.
  for (const char* order : {"cf", "cs", "cr", "m", "mr"}) o.erase(order);
  o["filename"] = fileName;
  row.data = json::serialize(data);
  row.indexChar = fileName;
  return db.WriteRow(schema, "files", row, call.caller.user, kFirstOwnID);
}

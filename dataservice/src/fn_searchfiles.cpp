// "findinfiles" and "searchfiles": finding records in the customer's
// register files by the value of one field.
#include <boost/json.hpp>

#include <algorithm>

#include "register_files.h"
#include "operation_data.h"
#include "service_call.h"

namespace json = boost::json;

namespace {
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string AsText(const json::value& v) {
  if (v.is_string()) return std::string(v.as_string());
  return json::serialize(v);
}

// The field holds the identifier: the value itself, an element of a list, or
// the first element of a row of a two-dimensional list.
bool HoldsId(const json::value& v, const std::string& id) {
  if (!v.is_array()) return AsText(v) == id;
  for (const auto& e : v.as_array()) {
    if (e.is_array() && !e.as_array().empty() && AsText(e.as_array()[0]) == id) return true;
    if (!e.is_array() && AsText(e) == id) return true;
  }
  return false;
}

std::string Field(const json::object& data, std::string_view name) {
  const auto* v = data.if_contains(name);
  return v ? AsText(*v) : std::string();
}

// The record rows of a file whose field passes the test, with their ID.
template <typename Test>
void ForMatchingRows(TServiceDatabase& db, const std::string& schema, const TRegisterFile& file,
                     const std::string& column, Test test,
                     const std::function<bool(std::int64_t, const json::object&)>& take) {
  for (const auto& row : db.RowsSince(schema, file.fileName, 0, "")) {
    const auto& r = row.as_object();
    if (const auto* state = r.if_contains("state"); state && *state == 0) continue;
    const auto* data = r.if_contains("data");
    if (!data || !data->is_object()) continue;
    const auto* value = data->as_object().if_contains(column);
    if (!value || !test(*value)) continue;
    if (!take(r.at("id").as_int64(), data->as_object())) return;
  }
}

void CheckColumn(const std::string& column) {
  if (!TServiceDatabase::ValidName(column)) throw TRefusal(400, "invalid column name \"" + column + "\"");
}
}  // namespace

// data: {"column", "id", "lic" (-1: the shared account), "limit"}; asynchronous.
// Result: {"Count": rows, "Data": the rows ("n" file, "name", "id", "prod_id",
// "nazev_prod") as a JSON text}.
TServiceResponse FnFindInFiles(const TServiceCall& call) {
  RequireToken(call);
  const auto& body = PayloadObject(call);
  const std::string column = TextOf(body, "column");
  CheckColumn(column);
  const auto* idValue = body.if_contains("id");
  if (!idValue) throw TRefusal(400, "missing member \"id\"");
  const std::string id = AsText(*idValue);
  const std::int64_t limit = IntegerOf(body, "limit", 100);
  // The shared account has no files of its own: its records are found in the caller's files.
  const std::string schema = call.caller.lic;
  auto& db = call.service.Database();
  json::array found;
  for (const auto& file : RegisterFilesOf(db, schema)) {
    ForMatchingRows(db, schema, file, column, [&](const json::value& v) { return HoldsId(v, id); },
                    [&](std::int64_t rowId, const json::object& data) {
                      found.push_back(json::object{{"n", file.fileName}, {"name", file.name}, {"id", rowId},
                                                   {"prod_id", Field(data, "prod_id")},
                                                   {"nazev_prod", Field(data, "nazev_prod")}});
                      return limit <= 0 || static_cast<std::int64_t>(found.size()) < limit;
                    });
  }
  // The rows travel as one JSON text beside their count.
  const json::object result{{"Count", found.size()}, {"Data", json::serialize(found)}};
  const std::string oid = call.service.Operations().Start(
      OperationOwner(call.caller), [result](const TOperationRegistry::PartialSink&) { return json::value(InnerAnswer(result)); });
  if (oid.empty()) throw TRefusal(503, "too many operations running");
  return StateAnswer(TServiceResult::Pending, json::object{{"oid", oid}});
}

// data: {"column", "value", "fbdfiles": [names], "lic", "typ", "styp"}: the
// found records as rows of the working table ("n", "name", "prod_id", "nazev_prod").
TServiceResponse FnSearchFiles(const TServiceCall& call) {
  const auto& body = PayloadObject(call);
  const std::string column = TextOf(body, "column");
  CheckColumn(column);
  const std::string value = Lower(TextOf(body, "value"));
  const std::string lic = TextOf(body, "lic");
  RequireOwnSchema(call, lic);
  std::vector<std::string> forbidden;
  if (const auto* f = body.if_contains("fbdfiles"); f && f->is_array())
    for (const auto& name : f->as_array())
      if (name.is_string()) forbidden.emplace_back(name.as_string());
  const std::int64_t kind = IntegerOf(body, "styp", 0);
  auto& db = call.service.Database();
  // The client's list of files to leave out is a wish, not a check: files of
  // companies the signed-in user does not hold are left out here.
  const std::set<std::int64_t> companies = UserCompaniesOf(db, lic, call.caller.user);
  json::array rows;
  std::int64_t n = 0;
  for (const auto& file : RegisterFilesOf(db, lic)) {
    if (std::find(forbidden.begin(), forbidden.end(), file.fileName) != forbidden.end()) continue;
    if (file.company != 0 && !companies.contains(file.company)) continue;
    ForMatchingRows(
        db, lic, file, column,
        [&](const json::value& v) {
          const std::string text = Lower(AsText(v));
          return kind == 1 ? text == value : text.find(value) != std::string::npos;
        },
        [&](std::int64_t, const json::object& data) {
          rows.push_back(json::object{{"id", ++n},
                                      {"data", json::object{{"n", file.fileName},
                                                            {"name", file.name},
                                                            {"prod_id", Field(data, "prod_id")},
                                                            {"nazev_prod", Field(data, "nazev_prod")}}}});
          return true;
        });
  }
  return OkAnswer(json::array{TableAnswer("temp", lic, std::move(rows))});
}

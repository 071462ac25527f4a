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

namespace {
// A search value that is a JSON array (the keys picked from a list) matches a
// field that holds any of them; another value matches the whole text, or a
// part of it for a partial search. Texts are compared without case.
bool SearchValueMatches(const json::value& field, const std::string& value, bool partial) {
  if (field.is_bool()) return value == (field.as_bool() ? "1" : "0");
  if (!value.empty() && value.front() == '[') {
    boost::system::error_code ec;
    const json::value wanted = json::parse(value, ec);
    if (!ec && wanted.is_array()) {
      json::value lowered = field;
      if (field.is_string()) lowered = json::string(Lower(std::string(field.as_string())));
      if (field.is_array()) {
        for (auto& e : lowered.as_array()) {
          if (e.is_string()) {
            e = json::string(Lower(std::string(e.as_string())));
          } else if (e.is_array() && !e.as_array().empty() && e.as_array()[0].is_string()) {
            e.as_array()[0] = json::string(Lower(std::string(e.as_array()[0].as_string())));
          }
        }
      }
      for (const auto& w : wanted.as_array())
        if (HoldsId(lowered, Lower(AsText(w)))) return true;
      return false;
    }
  }
  const std::string text = Lower(AsText(field));
  return partial ? text.find(value) != std::string::npos : text == value || HoldsId(field, value);
}
}  // namespace

// data: {"column", "value", "fbdfiles": [names], "lic", "typ", "styp" (1: a
// partial match)}: the found records as rows of the working table ("n" the
// file's company, "name" the file, "prod_id", "nazev_prod").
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
  const bool partial = IntegerOf(body, "styp", 0) == 1;
  auto& db = call.service.Database();
  // The client's list of files to leave out is a wish, not a check: files of
  // companies the signed-in user does not hold are left out here.
  json::array rows;
  std::int64_t n = 0;
  for (const auto& file : RegisterFilesOf(db, lic)) {
    if (std::find(forbidden.begin(), forbidden.end(), file.fileName) != forbidden.end()) continue;
    if (file.company != 0 && !call.caller.access.HoldsCompany(file.company)) continue;
    const std::string company = CompanyNameOf(db, lic, file.company);
    ForMatchingRows(
        db, lic, file, column, [&](const json::value& v) { return SearchValueMatches(v, value, partial); },
        [&](std::int64_t, const json::object& data) {
          rows.push_back(json::object{{"id", ++n},
                                      {"data", json::object{{"n", company},
                                                            {"name", file.name},
                                                            {"prod_id", Field(data, "prod_id")},
                                                            {"nazev_prod", Field(data, "nazev_prod")}}}});
          return true;
        });
  }
  return OkAnswer(json::array{TableAnswer("temp", lic, std::move(rows))});
}

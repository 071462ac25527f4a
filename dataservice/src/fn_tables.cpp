// Reading functions: "test", "requestupdate", "requestdata", "history".
#include <boost/json.hpp>

#include "answer_text.h"
#include "client/service_result.h"
#include "foundation/tolva_exception.h"
#include "service_call.h"

namespace json = boost::json;

TServiceResponse FnTest(const TServiceCall& call) {
  json::object status;
  status["http"] = "Ok";
  try {
    call.service.Database().Reader().QueryInt64("SELECT 1");
    status["db"] = "Ok";
  } catch (const ETolvaException&) {
    status["db"] = "NA";
  }
  return OkAnswer(status);
}

// data: [[schema, table, stamp, schema, table, stamp, ...]] (also accepted flat).
// The answer is written as text straight from the stored rows: the same text
// as the document form, made in one pass.
TServiceResponse FnRequestUpdate(const TServiceCall& call) {
  const json::array* triples = &call.envelope.data;
  if (!triples->empty() && (*triples)[0].is_array()) triples = &(*triples)[0].as_array();
  if (triples->size() % 3 != 0)
    throw TRefusal(400, "requestupdate: the list must hold schema, table and stamp triples");
  auto& db = call.service.Database();
  // Every triple is checked before any is read.
  struct Pull {
    std::string schema, table;
    std::int64_t since;
  };
  std::vector<Pull> pulls;
  for (std::size_t i = 0; i < triples->size(); i += 3) {
    const auto& schema = (*triples)[i];
    const auto& table = (*triples)[i + 1];
    const auto& stamp = (*triples)[i + 2];
    if (!schema.is_string() || !table.is_string() || !(stamp.is_int64() || stamp.is_uint64()))
      throw TRefusal(400, "requestupdate: triple " + std::to_string(i / 3 + 1) +
                              " must be a schema text, a table text and a stamp number");
    const std::string s(schema.as_string()), t(table.as_string());
    RequireReadable(call, s);
    if (!TServiceDatabase::ValidName(t)) throw TRefusal(400, "invalid table name \"" + t + "\"");
    pulls.push_back({s, t, stamp.is_int64() ? stamp.as_int64() : static_cast<std::int64_t>(stamp.as_uint64())});
  }
  TServiceResponse r;
  std::string& out = r.body;
  out = "{\"status\":";
  AppendJsonString(out, ServiceResultWord(TServiceResult::Ok));
  out += ",\"result\":[";
  bool firstTable = true;
  for (const auto& pull : pulls) {
    const std::size_t mark = out.size();
    if (!firstTable) out += ',';
    out += "{\"table\":";
    AppendJsonString(out, pull.table);
    out += ",\"schema\":";
    AppendJsonString(out, pull.schema);
    out += ",\"Rows\":[";
    if (db.AppendRowsSince(out, pull.schema, pull.table, pull.since, call.envelope.fields.lang) == 0) {
      out.resize(mark);  // tables without changes are left out
      continue;
    }
    out += "]}";
    firstTable = false;
  }
  out += "],\"time\":" + std::to_string(TServiceDatabase::Now()) + "}";
  return r;
}

// data: [{"t": table, "s": schema, "where": condition}] or [{"t", "s", "lmd": stamp}].
TServiceResponse FnRequestData(const TServiceCall& call) {
  const auto& body = PayloadObject(call);
  const std::string table = TextOf(body, "t");
  const std::string schema = TextOf(body, "s");
  RequireReadable(call, schema);
  if (!TServiceDatabase::ValidName(table))
    throw TRefusal(400, "invalid table name \"" + table + "\"");
  auto& db = call.service.Database();
  json::array rows;
  if (body.contains("where")) {
    try {
      rows = db.RowsWhere(schema, table, TextOf(body, "where"), call.envelope.fields.lang);
    } catch (const ETolvaException& e) {
      throw TRefusal(403, std::string("requestdata: ") + e.what());
    } catch (const TConditionBusy& e) {
      throw TRefusal(503, std::string("requestdata: ") + e.what());
    }
  } else {
    rows = db.RowsSince(schema, table, IntegerOf(body, "lmd", 0), call.envelope.fields.lang);
  }
  return OkAnswer(json::array{TableAnswer(table, schema, std::move(rows))});
}

// data: [{"t": table, "s": schema, "row": id}]; the rows go to the change-log table.
TServiceResponse FnHistory(const TServiceCall& call) {
  const auto& body = PayloadObject(call);
  const std::string table = TextOf(body, "t");
  const std::string schema = TextOf(body, "s");
  RequireReadable(call, schema);
  if (!TServiceDatabase::ValidName(table))
    throw TRefusal(400, "invalid table name \"" + table + "\"");
  const std::int64_t row = IntegerOf(body, "row", -1);
  return OkAnswer(json::array{
      TableAnswer("updatelog", schema, call.service.Database().History(schema, table, row))});
}

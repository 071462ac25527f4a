// "adrinfo": transport data by identifier in the request's language. The
// client sends the identifiers joined by ","; they arrive as the data array.
// Each record answers with every member; its below-limit entries go out as
// repeated "podlimit" members, as the client expects them.
#include <boost/json.hpp>

#include "operation_data.h"
#include "service_call.h"

namespace json = boost::json;

namespace {

// The object's text with one "podlimit" member per entry of its list.
std::string RecordText(const json::object& entry) {
  json::object plain = entry;
  plain.erase("lang");
  json::array limits;
  if (const json::value* p = plain.if_contains("podlimit")) {
    if (p->is_array()) limits = p->as_array();
    else if (p->is_string()) limits.push_back(*p);
    plain.erase("podlimit");
  }
  std::string text = json::serialize(plain);
  text.pop_back();  // the closing brace
  for (const json::value& limit : limits) {
    if (text.size() > 1) text += ',';
    text += "\"podlimit\":" + json::serialize(limit);
  }
  return text + '}';
}

}  // namespace

TServiceResponse FnAdrInfo(const TServiceCall& call) {
  const std::string lang = call.envelope.fields.lang.empty() ? "CZ" : call.envelope.fields.lang;
  std::string records = "[";
  for (const auto& idValue : call.envelope.data) {
    if (!idValue.is_int64()) throw TRefusal(400, "adrinfo: \"data\" must hold identifiers");
    const std::int64_t id = idValue.as_int64();
    for (const auto& entry : OperationData("adr")) {
      const auto& e = entry.as_object();
      if (e.at("id") != id || e.at("lang") != lang.c_str()) continue;
      if (records.size() > 1) records += ',';
      records += RecordText(e);
    }
  }
  records += ']';
  // The records are written as text: a parsed document would keep one "podlimit".
  static const std::string kSlot = "\"@adrinfo-records@\"";
  TServiceResponse answer = OkAnswer(InnerAnswer(json::string("@adrinfo-records@")));
  if (const std::size_t at = answer.body.find(kSlot); at != std::string::npos)
    answer.body.replace(at, kSlot.size(), records);
  return answer;
}

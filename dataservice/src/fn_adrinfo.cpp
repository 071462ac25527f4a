// "adrinfo": transport data by identifier in the request's language.
#include <boost/json.hpp>

#include "operation_data.h"
#include "service_call.h"

namespace json = boost::json;

TServiceResponse FnAdrInfo(const TServiceCall& call) {
  const std::string lang = call.envelope.fields.lang.empty() ? "CZ" : call.envelope.fields.lang;
  json::array found;
  for (const auto& idValue : call.envelope.data) {
    if (!idValue.is_int64()) throw TRefusal(400, "adrinfo: \"data\" must hold identifiers");
    const std::int64_t id = idValue.as_int64();
    for (const auto& entry : OperationData("adr")) {
      const auto& e = entry.as_object();
      if (e.at("id") == id && e.at("lang") == lang.c_str()) found.push_back(e);
    }
  }
  return OkAnswer(InnerAnswer(found));
}

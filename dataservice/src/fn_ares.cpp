// "ares": a company looked up in the company register by its identification number.
#include <boost/json.hpp>

#include "operation_data.h"
#include "service_call.h"

namespace json = boost::json;

TServiceResponse FnAres(const TServiceCall& call) {
  const std::string ico = TextOf(PayloadObject(call), "ico");
  if (ico.empty() || ico.size() > 12 || ico.find_first_not_of("0123456789") != std::string::npos)
    throw TRefusal(400, "ares: \"ico\" must be a company number");
  // The register's answer: "Status" "Ok" with the company's name as "company", or "NotFound".
  json::object found{{"Status", "NotFound"}, {"ico", ico}};
  for (const auto& entry : OperationData("company_registry"))
    if (entry.as_object().at("ico") == ico.c_str()) {
      found = entry.as_object();
      found["Status"] = "Ok";
      found["company"] = found["n"];
    }
  const std::string oid = call.service.Operations().Start(
      OperationOwner(call.caller),
      [found](const TOperationRegistry::PartialSink&) -> json::value { return found; });
  if (oid.empty()) throw TRefusal(503, "too many operations running");
  return StateAnswer(TServiceResult::Pending, json::object{{"oid", oid}});
}

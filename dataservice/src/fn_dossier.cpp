// "dossier": the registration dossier of a substance.
#include <boost/json.hpp>

#include "operation_data.h"
#include "service_call.h"

namespace json = boost::json;

TServiceResponse FnDossier(const TServiceCall& call) {
  const auto& body = PayloadObject(call);
  const std::int64_t id = IntegerOf(body, "id", 0);
  if (id <= 0) throw TRefusal(400, "dossier: \"id\" must be a substance identifier");
  const std::string url = TextOf(body, "url", false);
  json::value found;
  for (const auto& entry : OperationData("dossiers")) {
    const auto& e = entry.as_object();
    const json::value& substance = e.contains("eccsid") ? e.at("eccsid") : e.at("id");
    if (substance == id || (!url.empty() && e.at("url") == url.c_str())) found = entry;
  }
  const std::string oid = call.service.Operations().Start(
      OperationOwner(call.caller), [found, id](const TOperationRegistry::PartialSink& partial) -> json::value {
        if (found.is_null()) throw std::runtime_error("no dossier for substance " + std::to_string(id));
        // The studies first, as the service hands a long dossier out in parts.
        partial(json::object{{"Result", found.as_object().at("studies")}});
        // The substance it answers for travels with it: a window takes only its own.
        const auto& f = found.as_object();
        return InnerAnswer(json::object{{"eccsid", f.contains("eccsid") ? f.at("eccsid") : json::value(id)},
                                        {"id", f.at("id")},
                                        {"Dossier", f.contains("Dossier") ? f.at("Dossier") : json::object()},
                                        {"Study", f.contains("Study") ? f.at("Study") : json::array()}});
      });
  if (oid.empty()) throw TRefusal(503, "too many operations running");
  return StateAnswer(TServiceResult::Pending, json::object{{"oid", oid}});
}

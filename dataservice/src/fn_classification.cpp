// "classification": a mixture classified from its components' hazard
// statements and concentrations. A small rule engine: a statement applies to
// the mixture when the components carrying it reach its concentration limit
// together (generic limits, operations/classification_rules.json).
#include <boost/json.hpp>

#include <charconv>
#include <cmath>
#include <map>

#include "foundation/text_conversion.h"
#include "operation_data.h"
#include "service_call.h"

namespace json = boost::json;

namespace {
// A concentration: a number, or a text with "." or "," as decimal separator
// (an empty text is none). Anything else, a negative value (it would subtract
// from the others) or a non-finite one (it would poison every sum) is refused.
double NumberOf(const json::value& v) {
  double n = 0;
  if (v.is_number()) {
    n = v.to_number<double>();
  } else if (v.is_string()) {
    std::string s(v.as_string());
    for (char& c : s)
      if (c == ',') c = '.';
    const char* first = s.data();
    const char* last = s.data() + s.size();
    while (first != last && *first == ' ') ++first;
    while (last != first && last[-1] == ' ') --last;
    if (first != last && *first == '+') ++first;
    if (first != last) {
      const auto [end, err] = std::from_chars(first, last, n);
      if (err == std::errc::result_out_of_range) n = HUGE_VAL;
      else if (err != std::errc() || end != last)
        throw TRefusal(400, "classification: the concentration \"" + std::string(v.as_string()) +
                                "\" is not a number");
    }
  }
  if (!std::isfinite(n))
    throw TRefusal(400, "classification: a concentration is not a finite number");
  if (n < 0) throw TRefusal(400, "classification: a concentration cannot be negative");
  return n;
}

// The statements of a component: an array of codes or a text of codes separated by "," or ";".
std::vector<std::string> Statements(const json::value& v) {
  std::vector<std::string> out;
  if (const auto* a = v.if_array()) {
    for (const auto& h : *a)
      if (h.is_string()) out.emplace_back(h.as_string());
    return out;
  }
  if (!v.is_string()) return out;
  std::string code;
  for (char c : std::string(v.as_string()) + ",") {
    if (c == ',' || c == ';' || c == ' ') {
      if (!code.empty()) out.push_back(code);
      code.clear();
    } else {
      code += c;
    }
  }
  return out;
}
}  // namespace

TServiceResponse FnClassification(const TServiceCall& call) {
  const auto& request = PayloadObject(call);
  const json::value* items = request.if_contains("components");
  if (!items) items = request.if_contains("items");
  if (!items || !items->is_array()) throw TRefusal(400, "classification: \"components\" must list the components");
  std::map<std::string, double> sums;
  for (const auto& item : items->as_array()) {
    const auto* o = item.if_object();
    if (!o) throw TRefusal(400, "classification: a component is not an object");
    const json::value* conc = o->if_contains("conc");
    if (!conc) conc = o->if_contains("c");
    const double c = conc ? NumberOf(*conc) : 0;
    const json::value* h = o->if_contains("h");
    if (!h) continue;
    for (const auto& code : Statements(*h))
      if (!std::isfinite(sums[code] += c))
        throw TRefusal(400, "classification: the concentrations of " + code + " add up past any number");
  }
  json::array hazards, pictograms;
  std::string signal;
  for (const auto& rule : OperationData("classification_rules")) {
    const auto& r = rule.as_object();
    const std::string code(r.at("h").as_string());
    const auto it = sums.find(code);
    if (it == sums.end() || it->second < NumberOf(r.at("limit"))) continue;
    hazards.emplace_back(code);
    const json::string& pictogram = r.at("pictogram").as_string();
    if (std::find(pictograms.begin(), pictograms.end(), json::value(pictogram)) == pictograms.end())
      pictograms.emplace_back(pictogram);
    if (signal.empty() || r.at("signal") == "Nebezpečí") signal = std::string(r.at("signal").as_string());
  }
  const json::object result{{"h", hazards}, {"ghs", pictograms}, {"signal", signal}};
  const std::string oid = call.service.Operations().Start(
      OperationOwner(call.caller), [result](const TOperationRegistry::PartialSink&) { return json::value(InnerAnswer(result)); });
  if (oid.empty()) throw TRefusal(503, "too many operations running");
  return StateAnswer(TServiceResult::Pending, json::object{{"oid", oid}});
}

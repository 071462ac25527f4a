// "translate": a word from one language into another, from the dictionary.
#include <boost/json.hpp>

#include "operation_data.h"
#include "service_call.h"

namespace json = boost::json;

TServiceResponse FnTranslate(const TServiceCall& call) {
  const auto& body = PayloadObject(call);
  const std::string word = TextOf(body, "word");
  const std::string src = TextOf(body, "src");
  const std::string target = TextOf(body, "target");
  const json::array& dictionary = OperationData("dictionary");
  json::value found;
  // The scan runs on to the end, so of several matching entries the last one gives the
  // translation.
  for (const auto& entry : dictionary) {
    const auto& e = entry.as_object();
    if (e.at("src") == src.c_str() && e.at("target") == target.c_str() && e.at("word") == word.c_str())
      found = e.at("t");
  }
  const std::string owner = OperationOwner(call.caller);
  // With no match, or a match whose "t" is null, the word itself goes back with "NA".
  json::object answer = found.is_null() ? InnerAnswer(json::string(word), "NA") : InnerAnswer(found);
  // The answer is ready before the operation starts, which only hands over its own copy; the
  // caller fetches it by the returned "oid".
  const std::string oid = call.service.Operations().Start(
      owner, [answer](const TOperationRegistry::PartialSink&) { return json::value(answer); });
  if (oid.empty()) throw TRefusal(503, "too many operations running");
  return StateAnswer(TServiceResult::Pending, json::object{{"oid", oid}});
}

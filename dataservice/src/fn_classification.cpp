// "classification": a mixture classified from its components' class rows,
// acute-toxicity estimates and its own flash and boiling points (the rules
// are in fn_classification_engine). The answer is computed at once and handed
// out through the operation registry, as the client polls for it. The
// customer is the caller's, from its token: the body's "lic" is not read.
#include <boost/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "fn_classification_engine.h"
#include "operation_data.h"
#include "service_call.h"

namespace json = boost::json;

namespace {
// The rows of a shared seed table, from "name.json" and its "name.*.json" parts.
const json::array& ClassificationSeedTable(const std::string& name) {
  static std::mutex lock;
  static std::map<std::string, json::array> cache;
  std::lock_guard guard(lock);
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  json::array rows;
  const std::filesystem::path dir = std::filesystem::path(TOLVA_SEED_DIR) / "tolva";
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const std::string stem = entry.path().stem().string();
    if (entry.path().extension() != ".json" || stem.substr(0, stem.find('.')) != name) continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    json::error_code parseError;
    json::value v = json::parse(text.str(), parseError);
    if (!in || parseError || !v.is_array()) throw TRefusal(500, "seed table " + name + " cannot be read");
    for (auto& row : v.as_array()) rows.push_back(std::move(row));
  }
  if (rows.empty()) throw TRefusal(500, "seed table " + name + " cannot be read");
  return cache.emplace(name, std::move(rows)).first->second;
}
}  // namespace

TClassificationTables ClassificationSeedTables() {
  return {&ClassificationSeedTable("hghs"), &ClassificationSeedTable("class"), &ClassificationSeedTable("ghshp"),
          &ClassificationSeedTable("eccs"), &ClassificationSeedTable("annexvi"), &ClassificationSeedTable("annexorgan"),
          &ClassificationSeedTable("pelnpkeu")};
}

TServiceResponse FnClassification(const TServiceCall& call) {
  const json::object answer = ClassifyMixture(PayloadObject(call), ClassificationSeedTables());
  const std::string oid = call.service.Operations().Start(
      OperationOwner(call.caller), [answer](const TOperationRegistry::PartialSink&) { return json::value(answer); });
  if (oid.empty()) throw TRefusal(503, "too many operations running");
  return StateAnswer(TServiceResult::Pending, json::object{{"oid", oid}});
}

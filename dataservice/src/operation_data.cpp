// Loading the operations' reference data.
#include "operation_data.h"

#include <boost/json.hpp>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "service_call.h"

namespace json = boost::json;

// Reads an operation's reference array from disk on the first request for its name and serves
// later requests from a cache that lives as long as the process. The mutex stays held through
// reading and parsing, so threads asking for the same name at once load it a single time.
const json::array& OperationData(const std::string& name) {
  static std::mutex lock;
  static std::map<std::string, json::array> cache;
  std::lock_guard guard(lock);
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  const std::filesystem::path path = std::filesystem::path(TOLVA_SEED_DIR) / "operations" / (name + ".json");
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  json::error_code ec;
  json::value v = json::parse(text.str(), ec);
  if (!in || ec || !v.is_array()) throw TRefusal(500, "operation data " + name + " cannot be read");
  // Only a successful load is cached, so a refused name is read again on the next call. References
  // into a std::map survive later insertions, and nothing here erases an entry, so the returned
  // reference stays valid after unlocking.
  return cache.emplace(name, std::move(v.as_array())).first->second;
}

json::object InnerAnswer(const json::value& result, const char* status) {
  return json::object{{"status", status}, {"result", result}};
}

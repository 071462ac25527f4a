// Reading the customer's files table.
#include "register_files.h"

#include <boost/json.hpp>

#include "service_database.h"

namespace json = boost::json;

std::vector<TRegisterFile> RegisterFilesOf(TServiceDatabase& db, const std::string& schema) {
  std::vector<TRegisterFile> files;
  if (!TServiceDatabase::ValidName(schema) || !db.TableExists(schema, "files")) return files;
  for (const auto& row : db.RowsSince(schema, "files", 0, "")) {
    const auto& r = row.as_object();
    if (const auto* state = r.if_contains("state"); state && *state == 0) continue;
    const auto* data = r.if_contains("data");
    if (!data || !data->is_object()) continue;
    const auto* name = data->as_object().if_contains("name");
    const auto* fileName = data->as_object().if_contains("filename");
    if (!fileName || !fileName->is_string()) continue;
    TRegisterFile f{name && name->is_string() ? std::string(name->as_string()) : std::string(),
                    std::string(fileName->as_string())};
    if (TServiceDatabase::ValidName(f.fileName) && db.TableExists(schema, f.fileName)) files.push_back(f);
  }
  return files;
}

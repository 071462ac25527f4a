// Reading the customer's files table.
#include "register_files.h"

#include <boost/json.hpp>

#include "service_database.h"

namespace json = boost::json;

// Looks up a customer's files and company names in the tables of its own schema, reading the
// details from each row's "data" object. Both lookups check the schema name and the table's
// existence before asking for rows, pass over rows whose state is 0, and give an empty result when
// nothing fits.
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
    if (const auto* company = data->as_object().if_contains("company"); company && company->is_int64())
      f.company = company->as_int64();
    // The table name comes out of row data, so it must pass the name check before it is used for a
    // lookup. A missing display name only leaves the name empty, while a missing table drops the
    // file.
    if (TServiceDatabase::ValidName(f.fileName) && db.TableExists(schema, f.fileName)) files.push_back(f);
  }
  return files;
}

std::string CompanyNameOf(TServiceDatabase& db, const std::string& schema, std::int64_t company) {
  if (company == 0 || !TServiceDatabase::ValidName(schema) || !db.TableExists(schema, "company")) return {};
  for (const auto& row : db.RowsSince(schema, "company", 0, "")) {
    const auto& r = row.as_object();
    if (const auto* state = r.if_contains("state"); state && *state == 0) continue;
    const auto* id = r.if_contains("id");
    if (!id || !id->is_int64() || id->as_int64() != company) continue;
    const auto* data = r.if_contains("data");
    // The first row with this id and a state other than 0 decides: if its data is no object, the
    // search ends with an empty name instead of trying later rows.
    if (!data || !data->is_object()) return {};
    const auto* name = data->as_object().if_contains("n");
    return name && name->is_string() ? std::string(name->as_string()) : std::string();
  }
  return {};
}

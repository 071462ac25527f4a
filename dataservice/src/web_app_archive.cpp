/*
 * Publishes the web application's archive as a template: the file goes into the template folder,
 * and a database row carries its name and hash. The file is put in place first and the row
 * follows, so a failed copy leaves the row as it was. Calling it again with the same archive
 * copies the file anew but leaves a matching row unwritten.
 */
#include "web_app_archive.h"

#include <boost/json.hpp>

#include <system_error>

#include "foundation/files_folders.h"
#include "foundation/tolva_exception.h"
#include "service_database.h"

namespace json = boost::json;
namespace fs = std::filesystem;

std::string InstallWebAppArchive(TServiceDatabase& db, const fs::path& archive, const fs::path& templateFolder) {
  std::error_code ec;
  if (!fs::is_regular_file(archive, ec))
    throw ETolvaException(TError::Err_Unable_Read_File, {archive.string()});
  // The error code is not looked at here; without the folder the copy below fails and reports it.
  fs::create_directories(templateFolder, ec);
  const fs::path target = templateFolder / kWebAppArchiveName;
  // Written beside and renamed over, so a download never sees half an archive.
  const fs::path partial = templateFolder / (std::string(kWebAppArchiveName) + ".new");
  if (!fs::copy_file(archive, partial, fs::copy_options::overwrite_existing, ec) || ec)
    throw ETolvaException(TError::Err_Directory, {partial.string(), ec.message()});
  fs::rename(partial, target, ec);
  if (ec) throw ETolvaException(TError::Err_Directory, {target.string(), ec.message()});
  // Taken from the installed file and not from the source, so the row describes what is
  // downloaded.
  const std::string hash = FileOrTextMD5(target.string());
  if (hash.empty()) throw ETolvaException(TError::Err_Unable_Read_File, {target.string()});

  const std::string schema(kGlobalSchema);
  db.EnsureTable(schema, "template");
  std::int64_t id = 0;
  for (const auto& item : db.RowsSince(schema, "template", 0, "")) {
    const auto& row = item.as_object();
    const auto* data = row.if_contains("data");
    if (!data || !data->is_object()) continue;
    const auto* name = data->as_object().if_contains("n");
    if (!name || !name->is_string() || name->as_string() != kWebAppArchiveName) continue;
    const auto* state = row.if_contains("state");
    if (state && state->is_int64() && state->as_int64() == 0) continue;  // deleted
    id = row.at("id").to_number<std::int64_t>();
    const auto* known = data->as_object().if_contains("hash");
    if (known && known->is_string() && known->as_string() == hash) return hash;
    break;
  }
  TServiceRow row;
  // A live row keeps its ID and is overwritten. Otherwise the next free ID is used, 42 after 41; a
  // deleted row is not revived.
  row.id = id > 0 ? id : db.MaxID(schema, "template") + 1;
  row.lang = "A";
  row.data = json::serialize(json::object{{"n", kWebAppArchiveName}, {"lic", schema}, {"lang", "A"}, {"hash", hash}});
  row.indexChar = kWebAppArchiveName;
  db.WriteRow(schema, "template", row, "", 1);
  return hash;
}

// Seed loading: one JSON file per table, so seed files can be written and
// reviewed one table at a time.
#include "seed_loader.h"

#include <boost/json.hpp>
#include <fstream>
#include <sstream>

#include "client/password_hash.h"
#include "foundation/tolva_exception.h"

namespace fs = std::filesystem;
namespace json = boost::json;

namespace {
// Fills the database from a folder tree of JSON files and copies the service files beside it.
// LoadSeed turns subfolders into schemas and their files into table rows, then stores the logins
// as password hashes, and copies the "files" folder last. This reader serves both the tables and
// the credentials; a file that cannot be opened or parsed ends the load with an exception naming
// its path.
json::value ReadJsonFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ETolvaException(TError::Err_Unable_Read_File, {"seed", path.string()});
  std::stringstream text;
  text << in.rdbuf();
  json::error_code ec;
  json::value value = json::parse(text.str(), ec);
  if (ec)
    throw ETolvaException(TError::Err_data_parse,
                          {"seed file is not valid JSON", path.string(), ec.message()});
  return value;
}

// Takes a JSON integer or a text holding one, so 12 and "12" both give 12. A missing value, 1.5,
// "abc" or a number out of range gives 0, which LoadSeed then rejects when it is the row's id.
std::int64_t IntOf(const json::value* v) {
  if (!v) return 0;
  if (v->is_int64()) return v->as_int64();
  if (v->is_string()) {
    try {
      return std::stoll(std::string(v->as_string()));
    } catch (...) {
      return 0;
    }
  }
  return 0;
}
}  // namespace

TServiceRow SeedRow(const json::value& value) {
  const auto& o = value.as_object();
  TServiceRow row;
  row.id = IntOf(o.if_contains("id"));
  if (const auto* lang = o.if_contains("lang"); lang && lang->is_string()) row.lang = lang->as_string();
  // Data may be written as ready text, which is taken unchanged, or as plain JSON, which is
  // serialized to text here.
  if (const auto* data = o.if_contains("data"))
    row.data = data->is_string() ? std::string(data->as_string()) : json::serialize(*data);
  if (const auto* ic = o.if_contains("indexchar"); ic && ic->is_string()) row.indexChar = ic->as_string();
  row.indexInt = IntOf(o.if_contains("indexint"));
  return row;
}

TSeedReport LoadSeed(TServiceDatabase& db, const fs::path& seedDir, const fs::path& filesRoot) {
  TSeedReport report;
  if (!fs::is_directory(seedDir))
    throw ETolvaException(TError::Err_Directory, {"seed folder missing", seedDir.string()});
  std::vector<fs::path> schemas;
  for (const auto& entry : fs::directory_iterator(seedDir))
    if (entry.is_directory() && entry.path().filename() != "files" &&
        TServiceDatabase::ValidName(entry.path().filename().string()))
      schemas.push_back(entry.path());
  // A directory iterator gives no fixed order, so schemas, and below them files, are sorted to
  // make each run load in the same sequence.
  std::sort(schemas.begin(), schemas.end());
  for (const auto& dir : schemas) {
    const std::string schema = dir.filename().string();
    db.AddSchema(schema);
    ++report.schemas;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
      // "<table>.<part>.json" adds rows to <table>, so that features keep their own seed files.
      std::string table = file.stem().string();
      // For "users.demo.json" the stem is "users.demo" and the cut at the first dot leaves
      // "users". Without a second dot, find gives npos and the whole stem stays.
      table = table.substr(0, table.find('.'));
      if (!TServiceDatabase::ValidName(table))
        throw ETolvaException(TError::Err_invalid_name, {"seed table name", file.string()});
      const json::value value = ReadJsonFile(file);
      if (!value.is_array())
        throw ETolvaException(TError::Err_data_parse, {"seed file is not an array", file.string()});
      std::vector<TServiceRow> rows;
      for (const auto& item : value.as_array()) {
        if (!item.is_object())
          throw ETolvaException(TError::Err_data_parse, {"seed row is not an object", file.string()});
        rows.push_back(SeedRow(item));
        // Zero also stands for an id that was missing or unreadable. The check runs before
        // ImportRows, so one bad row keeps the whole file's rows out.
        if (rows.back().id <= 0)
          throw ETolvaException(TError::Err_data_parse, {"seed row without id", file.string()});
      }
      db.ImportRows(schema, table, rows);
      // This counts files, not distinct tables: a table split into two part files adds 2.
      ++report.tables;
      report.rows += static_cast<int>(rows.size());
    }
  }
  const fs::path credentials = seedDir / "credentials.json";
  if (fs::exists(credentials)) {
    const json::value value = ReadJsonFile(credentials);
    if (!value.is_array())
      throw ETolvaException(TError::Err_data_parse, {"credentials.json is not an array"});
    for (const auto& item : value.as_array()) {
      const auto& o = item.as_object();
      // The password is hashed here, so the database is handed only the hash and not the readable
      // text.
      db.SetPasswordHash(o.at("lic").as_string(), o.at("user").as_string(),
                         PasswordPBKDF2(std::string(o.at("password").as_string())));
    }
  }
  const fs::path files = seedDir / "files";
  if (fs::is_directory(files)) {
    fs::create_directories(filesRoot);
    // Files of the same name in the target are replaced on every load, while others already there
    // stay. The count below walks the seed folder, so such extra files are not reported.
    fs::copy(files, filesRoot, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    for (const auto& entry : fs::recursive_directory_iterator(files))
      if (entry.is_regular_file()) ++report.files;
  }
  return report;
}

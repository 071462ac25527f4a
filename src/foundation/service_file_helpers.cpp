// Service row and file helpers.
#include "foundation/service_file_helpers.h"

#include <filesystem>
#include <system_error>

#include "foundation/protocol_constants.h"
#include "foundation/sql_text.h"

namespace fs = std::filesystem;

// Builds texts derived from service rows and files (document addresses, MIME types, SQL
// expressions over a JSON column) and deletes the files that share a stem. The functions keep no
// changing state between calls. The ID test below decides which path segment DocumentURL writes,
// and the SQL builders paste a field name only after CheckSQLFieldName has let it through.
bool IsOwnID(std::int64_t id) { return id >= kOwnIdBound; }

std::string DocumentURL(std::string_view baseAddress, std::string_view owner, std::int64_t id) {
  if (id <= 0) return {};
  return std::string(baseAddress) + "api/msds/" + std::string(IsOwnID(id) ? owner : "g") + "/" +
         std::to_string(id);
}

void MimeTypeOfFile(std::string_view path, std::string& fileName, std::string& mimeType) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {".xls", "application/vnd.ms-excel"},
      {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {".xlsm", "application/vnd.ms-excel.sheet.macroEnabled.12"},
      {".docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {".doc", "application/msword"},
  };
  const fs::path p{std::string(path)};
  const std::string extension = p.extension().string();
  // path was copied into p above, so clearing fileName does no harm even when path views that same
  // string.
  fileName.clear();
  mimeType.clear();
  for (const auto& [ext, type] : kTypes)
    if (extension == ext) {
      fileName = p.filename().string();
      mimeType = type;
      return;
    }
}

std::string JSONFieldExpr(std::string_view name, TDatabaseKind kind, TFieldAlias alias) {
  const std::string field(CheckSQLFieldName(name));
  std::string expr;
  switch (kind) {
    case TDatabaseKind::dSQLite: expr = "JsonGet(data,'" + field + "')"; break;
    case TDatabaseKind::dMSSQL: expr = "JSON_Value(data,'$." + field + "')"; break;
    case TDatabaseKind::dPostgreSQL: expr = "data->>'" + field + "'"; break;
    default: expr = field; break;
  }
  // With AsName, the field id in PostgreSQL gives data->>'id' as id.
  if (alias == TFieldAlias::AsName) expr += " as " + field;
  return expr;
}

std::string JSONFieldExprUTF8(std::string_view name, TDatabaseKind kind, TFieldAlias alias) {
  return JSONFieldExpr(name, kind, alias);
}

int DeleteFilesByName(const std::string& folder, std::string_view fileName) {
  const std::string stem = fs::path{std::string(fileName)}.stem().string();
  // An empty stem would match every name that starts with a dot and has more behind it.
  if (stem.empty()) return 0;
  std::error_code ec;
  int deleted = 0;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file(ec)) continue;
    const std::string name = entry.path().filename().string();
    // Stem 12 takes 12.pdf and also 12.v2.pdf, but not 123.pdf, which has no dot right after the
    // stem, nor a name that ends at that dot.
    if (name.size() > stem.size() + 1 && name.compare(0, stem.size(), stem) == 0 &&
        name[stem.size()] == '.' && fs::remove(entry.path(), ec))
      ++deleted;
  }
  return deleted;
}

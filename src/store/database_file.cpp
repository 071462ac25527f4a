// Database images in and out of the store through SQLite's serialize and
// deserialize: nothing is written to disk but the finished file.
#include "store/database_file.h"

#include <sqlite3.h>

#include <cctype>
#include <cstring>
#include <memory>

#include "foundation/char_classes.h"
#include "foundation/synlz_file.h"
#include "foundation/tolva_crypt.h"
#include "foundation/tolva_exception.h"
#include "platform/mapped_file.h"
#include "store/sqlite_store.h"

namespace {

struct SqliteFree {
  void operator()(void* p) const { sqlite3_free(p); }
};

bool ValidSchemaName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name)
    if (!IsWordChar(c)) return false;
  return true;
}

}  // namespace

std::optional<std::string> PackStoreDatabase(const SqliteStore& store) {
  sqlite3_int64 size = 0;
  std::unique_ptr<unsigned char, SqliteFree> image;
  {
    auto lock = store.Acquire();
    image.reset(sqlite3_serialize(store.Handle(), "main", &size, 0));
  }
  if (!image || size <= 0) return std::nullopt;
  return PackSynLz(std::string_view(reinterpret_cast<const char*>(image.get()), static_cast<std::size_t>(size)),
                   kDatabaseFileMagic);
}

bool WriteDatabaseFile(const std::string& path, std::string_view container, std::string_view passPhrase) {
  return TolvaCrypt::WriteScrambledFile(path, container, passPhrase);
}

std::optional<std::string> ReadDatabaseFile(const std::string& path, std::string_view passPhrase) {
  std::unique_ptr<MappedFile> file;
  try {
    file = MappedFile::Open(path);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!file || file->Size() == 0) return std::nullopt;
  std::string bytes(file->Data());
  file.reset();
  TolvaCrypt::TKeyTable table;
  TolvaCrypt::BuildKeyTable(passPhrase, table);
  TolvaCrypt::XorWithKeyTable(reinterpret_cast<std::uint8_t*>(bytes.data()), 0, bytes.size(), table);
  auto image = UnpackSynLz(bytes, kDatabaseFileMagic);
  if (!image || image->empty()) return std::nullopt;
  return image;
}

void AttachDatabaseImage(const SqliteStore& store, std::string_view schema, std::string_view image) {
  if (!ValidSchemaName(schema)) throw ETolvaException(TError::Err_invalid_value, {"schema name", std::string(schema)});
  // SQLite's header string: anything else is no database image.
  static constexpr std::string_view kHeader("SQLite format 3\0", 16);
  if (image.substr(0, kHeader.size()) != kHeader)
    throw ETolvaException(TError::Err_data_parse, {"The file holds no database"});
  auto lock = store.Acquire();
  // The path is bound: an attached name never becomes part of the statement.
  store.Execute("ATTACH DATABASE ?1 AS " + std::string(schema), {std::string_view(":memory:")});
  auto* buffer = static_cast<unsigned char*>(sqlite3_malloc64(image.size()));
  if (buffer == nullptr) throw ETolvaException(TError::Err_init, {"Out of memory for the database image"});
  std::memcpy(buffer, image.data(), image.size());
  const std::string name(schema);
  const int rc = sqlite3_deserialize(store.Handle(), name.c_str(), buffer, static_cast<sqlite3_int64>(image.size()),
                                     static_cast<sqlite3_int64>(image.size()),
                                     SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY);
  if (rc != SQLITE_OK)
    throw ETolvaException(TError::Err_data_parse, {"The database image was refused", sqlite3_errstr(rc)});
}

void DetachDatabase(const SqliteStore& store, std::string_view schema) {
  if (!ValidSchemaName(schema)) return;
  auto lock = store.Acquire();
  sqlite3_exec(store.Handle(), ("DETACH DATABASE " + std::string(schema)).c_str(), nullptr, nullptr, nullptr);
}

std::vector<std::string> AttachedTableNames(const SqliteStore& store, std::string_view schema) {
  std::vector<std::string> names;
  if (!ValidSchemaName(schema)) return names;
  auto statement = store.Prepare("SELECT tbl_name FROM " + std::string(schema) + ".sqlite_master WHERE type='table'");
  while (statement.Step()) {
    std::string name(statement.ColumnText(0));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    names.push_back(std::move(name));
  }
  return names;
}

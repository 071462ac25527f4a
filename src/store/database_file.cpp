// Database images in and out of the store through SQLite's serialize and
// deserialize: nothing is written to disk but the finished file.
#include "store/database_file.h"

#include <sqlite3.h>

#include <cctype>
#include <cstring>
#include <memory>

#include "foundation/char_classes.h"
#include "foundation/tolva_exception.h"
#include "store/database_image_prefetch.h"
#include "store/sqlite_store.h"

namespace {

struct SqliteFree {
  void operator()(void* p) const { sqlite3_free(p); }
};

// SQLite's header string.
constexpr std::string_view kHeader("SQLite format 3\0", 16);
constexpr sqlite3_int64 kMaxStoreBytes = sqlite3_int64{1} << 40;

void* SqliteAllocate(std::size_t size) { return sqlite3_malloc64(size); }

bool ValidSchemaName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name)
    if (!IsWordChar(c)) return false;
  return true;
}

}  // namespace

bool WriteStoreDatabaseFile(const SqliteStore& store, const std::string& path, std::string_view passPhrase) {
  auto lock = store.Acquire();
  sqlite3_int64 size = 0;
  // A database that lies in one piece of memory is written from there; others are copied out once.
  const unsigned char* bytes = sqlite3_serialize(store.Handle(), "main", &size, SQLITE_SERIALIZE_NOCOPY);
  std::unique_ptr<unsigned char, SqliteFree> copy;
  if (bytes == nullptr) {
    copy.reset(sqlite3_serialize(store.Handle(), "main", &size, 0));
    bytes = copy.get();
  }
  if (bytes == nullptr || size <= 0) return false;
  return WriteScrambledSynLzFile(path, std::string_view(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size)),
                                 kDatabaseFileMagic, passPhrase);
}

std::optional<TDatabaseImage> ReadDatabaseImage(const std::string& path, std::string_view passPhrase) {
  if (auto checked = ReadCheckedDatabaseImage(path, passPhrase)) return std::move(checked->image);
  return std::nullopt;
}

std::optional<TCheckedDatabaseImage> ReadCheckedDatabaseImage(const std::string& path, std::string_view passPhrase) {
  if (auto ahead = TakePrefetchedDatabaseImage(path, passPhrase)) return ahead;
  auto image = ReadDatabaseImageFromFile(path, passPhrase);
  if (!image) return std::nullopt;
  return TCheckedDatabaseImage{std::move(*image), false};
}

std::optional<TDatabaseImage> ReadDatabaseImageFromFile(const std::string& path, std::string_view passPhrase) {
  auto image = ReadScrambledSynLzFile(path, kDatabaseFileMagic, passPhrase, SqliteAllocate, sqlite3_free);
  // SQLite's header string: anything else is no database image.
  if (!image || image->View().substr(0, kHeader.size()) != kHeader) return std::nullopt;
  return image;
}

bool DatabaseImageReadsThrough(const TDatabaseImage& image) {
  if (image.View().substr(0, kHeader.size()) != kHeader) return false;
  try {
    // The store's collation and functions are registered: the check parses the image's schema as the store will.
    SqliteStore reader;
    auto lock = reader.Acquire();
    const auto size = static_cast<sqlite3_int64>(image.Size());
    // Read-only and not freed on close: SQLite only reads the caller's bytes.
    const int rc = sqlite3_deserialize(reader.Handle(), "main", reinterpret_cast<unsigned char*>(image.Data()), size,
                                       size, SQLITE_DESERIALIZE_READONLY);
    return rc == SQLITE_OK && reader.QueryText("PRAGMA quick_check") == std::optional<std::string>("ok");
  } catch (const std::exception&) {
    return false;
  }
}

void AttachDatabaseImage(const SqliteStore& store, std::string_view schema, TDatabaseImage image) {
  if (!ValidSchemaName(schema)) throw ETolvaException(TError::Err_invalid_value, {"schema name", std::string(schema)});
  if (image.View().substr(0, kHeader.size()) != kHeader)
    throw ETolvaException(TError::Err_data_parse, {"The file holds no database"});
  auto lock = store.Acquire();
  // The path is bound: an attached name never becomes part of the statement.
  store.Execute("ATTACH DATABASE ?1 AS " + std::string(schema), {std::string_view(":memory:")});
  const std::string name(schema);
  const auto size = static_cast<sqlite3_int64>(image.Size());
  const int rc = sqlite3_deserialize(store.Handle(), name.c_str(), reinterpret_cast<unsigned char*>(image.Take()),
                                     size, size, SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY);
  if (rc != SQLITE_OK)
    throw ETolvaException(TError::Err_data_parse, {"The database image was refused", sqlite3_errstr(rc)});
}

void ReplaceMainDatabase(const SqliteStore& store, TDatabaseImage image) {
  auto lock = store.Acquire();
  const auto size = static_cast<sqlite3_int64>(image.Size());
  const auto capacity = static_cast<sqlite3_int64>(image.Capacity());
  const int rc = sqlite3_deserialize(store.Handle(), "main", reinterpret_cast<unsigned char*>(image.Take()), size,
                                     capacity, SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE);
  if (rc != SQLITE_OK)
    throw ETolvaException(TError::Err_data_parse, {"The database image was refused", sqlite3_errstr(rc)});
  // An in-memory database grows up to 1 GB by default; the store may grow beyond.
  sqlite3_int64 limit = kMaxStoreBytes;
  sqlite3_file_control(store.Handle(), "main", SQLITE_FCNTL_SIZE_LIMIT, &limit);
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

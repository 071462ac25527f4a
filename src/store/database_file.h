// Database files of the store: the snapshot "cache" and the initial data
// files "cache_base.synlz" and "cache.synlz". Layout from outside in: the
// whole file scrambled under a pass phrase, the compressed container with
// the magic 0xABA5A5AB (a checksum of the content in its frame), a complete
// SQLite database image. The data service builds its initial data files with
// the same routines. Any thread; the store's lock is taken inside.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class SqliteStore;

// The snapshot's file name in the cache folder.
inline constexpr const char* kSnapshotName = "cache";

// The main database of the store as container bytes; none when it cannot be
// taken or compressed.
std::optional<std::string> PackStoreDatabase(const SqliteStore& store);
// Writes container bytes scrambled to a new file of mode 0600, replacing an
// existing one only once the new one is on disk; false when it cannot be written.
bool WriteDatabaseFile(const std::string& path, std::string_view container, std::string_view passPhrase);
// The database image of a file; none when it is missing, cut off, damaged
// or scrambled under another phrase.
std::optional<std::string> ReadDatabaseFile(const std::string& path, std::string_view passPhrase);

// Attaches a database image under the schema name (a fresh in-memory
// database, no file); raises ETolvaException when the image is refused.
// Detach with DetachDatabase, also after a failure.
void AttachDatabaseImage(const SqliteStore& store, std::string_view schema, std::string_view image);
void DetachDatabase(const SqliteStore& store, std::string_view schema);
// The lower-case names of the tables of an attached schema.
std::vector<std::string> AttachedTableNames(const SqliteStore& store, std::string_view schema);

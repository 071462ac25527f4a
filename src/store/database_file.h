// Database files of the store: the snapshot "cache" and the initial data
// files "cache_base.synlz" and "cache.synlz". Layout from outside in: the
// whole file scrambled under a pass phrase, the compressed container with
// the magic 0xABA5A5AB (a checksum of the content in its frame), a complete
// SQLite database image. The data service builds its initial data files with
// the same routines. Images move between the files and SQLite without extra
// copies: SQLite takes the unpacked buffer over. Any thread; the store's lock
// is taken inside.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/synlz_file.h"

class SqliteStore;

// The snapshot's file name in the cache folder.
inline constexpr const char* kSnapshotName = "cache";

// An unpacked database image in SQLite's memory.
using TDatabaseImage = TOwnedBytes;

// Writes the store's main database to a new file of mode 0600 under the
// phrase in one pass, replacing an existing one only once the new one is on
// disk; false when it cannot be taken or written.
bool WriteStoreDatabaseFile(const SqliteStore& store, const std::string& path, std::string_view passPhrase);
// An image with what is known of its pages: readsThrough when SQLite's quick
// check has read every page of these very bytes and found nothing wrong.
struct TCheckedDatabaseImage {
  TDatabaseImage image;
  bool readsThrough = false;
};

// The database image of a file; none when it is missing, cut off, damaged,
// scrambled under another phrase or holds no SQLite database.
// An image read ahead for the same file (store/database_image_prefetch.h) is taken instead.
std::optional<TDatabaseImage> ReadDatabaseImage(const std::string& path, std::string_view passPhrase);
// The same with the verdict of the read-ahead's check; one read from the file is unchecked.
std::optional<TCheckedDatabaseImage> ReadCheckedDatabaseImage(const std::string& path, std::string_view passPhrase);
// The same, always from the file.
std::optional<TDatabaseImage> ReadDatabaseImageFromFile(const std::string& path, std::string_view passPhrase);

// Whether SQLite's quick check passes over the image, read on a private
// read-only connection of its own (the bytes stay the caller's, unchanged).
bool DatabaseImageReadsThrough(const TDatabaseImage& image);

// Attaches a database image read-only under the schema name (a fresh
// in-memory database, no file); raises ETolvaException when the image is
// refused. Detach with DetachDatabase, also after a failure.
void AttachDatabaseImage(const SqliteStore& store, std::string_view schema, TDatabaseImage image);
void DetachDatabase(const SqliteStore& store, std::string_view schema);
// Makes the image the store's main database as it stands (growable, kept in
// memory); raises ETolvaException when SQLite refuses it. The previous main
// database is gone either way.
void ReplaceMainDatabase(const SqliteStore& store, TDatabaseImage image);
// The lower-case names of the tables of an attached schema.
std::vector<std::string> AttachedTableNames(const SqliteStore& store, std::string_view schema);

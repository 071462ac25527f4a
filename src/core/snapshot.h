// The snapshot "cache" in the cache folder and the initial data files: copying
// the snapshot tables (catalogue flag 0x001) of a database file into the store,
// and writing the store's snapshot tables to "cache". The previous snapshot
// waits as "cache.bak" while a new one is written and is read when "cache" is
// refused. A file is imported whole or not at all. Main thread, while the
// update pull is not merging.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "store/database_file.h"  // kSnapshotName

class TAllData;

inline constexpr const char* kSnapshotFallbackSuffix = ".bak";

// The steps of writing a snapshot; a test hook may make any of them fail.
enum class TSnapshotStep { Prepare, Pack, Backup, Write, Cleanup };
using TSnapshotFault = std::function<bool(TSnapshotStep)>;  // false: the step fails

// Copies the snapshot tables of the registry that the file holds into the
// store in one transaction, then recomputes stamp 0 and the row count of each.
// False (store unchanged, a log line naming the file) for a missing,
// damaged or refused file or a failed copy.
bool ImportSnapshotFile(TAllData& registry, const std::string& path, std::string_view passPhrase);

// Drops the tables that are not kept in the snapshot, deletes the customer's
// own rows of the two-schema tables, and writes the store to path under the
// data-file pass phrase: the old file is kept as path + ".bak" until the new
// one is on disk, and put back when any step fails. True when written.
bool WriteSnapshotFile(TAllData& registry, const std::string& path, const TSnapshotFault& fault = {});

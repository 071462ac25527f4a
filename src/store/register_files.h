// Register files (data files): opening one gives it a pair of table fileSlots in
// the store (its items in ldtableN, its list of areas of use in ldaouN = N +
// 50) and fills both from the data service; at most 50 are open at once.
//
// Threads: the main thread (the web API server's request threads too).
#pragma once

#include <cstdint>
#include <string>

#include "store/load_data.h"

class TAllData;
class TServiceClient;

// Result codes of opening and closing.
inline constexpr std::uint8_t kFileOpened = 0;
inline constexpr std::uint8_t kFileTooMany = 1;      // 50 files are open
inline constexpr std::uint8_t kFileUnknown = 2;      // no files-table row, or a table could not be made
inline constexpr std::uint8_t kFileNotLoaded = 3;    // no column definitions, or the pull failed
inline constexpr std::uint8_t kFileNotDropped = 4;   // a table could not be dropped

// Time a file's first pull may take.
inline constexpr int kOpenFilePullMs = 5000;

struct TFileSlots {
  LoadData items = ldNone;
  LoadData list = ldNone;
};

// Opens the file whose files-table row has the identifier.
std::uint8_t OpenRegisterFile(TServiceClient& client, std::int64_t fileId, TFileSlots& fileSlots);
// The same by the file's service-side name ("filename").
std::uint8_t OpenRegisterFileByName(TServiceClient& client, const std::string& fileName, TFileSlots& fileSlots);
// Drops the list, then the items; kFileNotDropped when either fails.
std::uint8_t CloseRegisterFile(TAllData& tables, const TFileSlots& fileSlots);
// Closes every open file; a failing one does not stop the others.
void CloseRegisterFiles(TAllData& tables);
int OpenRegisterFileCount(const TAllData& tables);
// The owning company ("no") of a file by name; 0 when none.
std::int64_t FileCompanyByName(TAllData& tables, const std::string& fileName);

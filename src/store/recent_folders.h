// The folders last used by the file dialogs: one member per dialog key (such
// as "pathimport") in the local settings row "recentopenfiles".
//
// Threads: the main thread.
#pragma once

#include <optional>
#include <string>

class TAllData;

inline constexpr const char* kRecentFoldersRow = "recentopenfiles";

// The folder remembered under the key; the process's current folder when the
// row or the member is missing (an empty remembered folder stays empty).
// Never fails.
std::string LoadLastFolder(TAllData& tables, const std::string& key);
// The folder remembered under the key; nothing when none is.
std::optional<std::string> RememberedFolder(TAllData& tables, const std::string& key);
// Remembers the folder under the key, keeping the other keys' folders; false
// when the row cannot be stored.
bool StoreLastFolder(TAllData& tables, const std::string& key, const std::string& folder);

// Known folders on Linux. One table maps each folder the program asks for
// (by its Windows known-folder identifier, as stored in settings and code) to
// the XDG folders of the user, with the usual fallbacks under $HOME.
// Any thread; reads the environment on every call.
#pragma once

#include <optional>
#include <string>
#include <string_view>

enum class KnownFolder {
  Temporary,       // $TMPDIR or /tmp, else $TEMP, else $TMP
  Cache,           // $XDG_CACHE_HOME, else ~/.cache
  ProgramData,     // $XDG_CONFIG_HOME, else ~/.config (the settings live below it)
  RoamingAppData,  // $XDG_CONFIG_HOME, else ~/.config
  LocalAppData,    // $XDG_DATA_HOME, else ~/.local/share
  Desktop,         // $XDG_DESKTOP_DIR, else user-dirs.dirs, else ~/Desktop
  Documents,       // $XDG_DOCUMENTS_DIR, else user-dirs.dirs, else ~/Documents
};

// The program's own identifier of the temporary folder (not a Windows one).
inline constexpr std::string_view kTemporaryFolderId = "{9A1CD92B-2E97-45D1-88FF-B0D186B8DEDD}";

// The folder of a known-folder identifier in braces, any case; nothing for an
// identifier the table does not hold.
std::optional<KnownFolder> KnownFolderFromId(std::string_view id);

// The folder's path with a trailing "/"; empty when the system cannot give it.
// The folder is not created.
std::string KnownFolderPath(KnownFolder folder);

// KnownFolderPath of the identifier; empty for an unknown identifier.
std::string GetKnownFolder(std::string_view id);

// The data folder "TolvaJson" in the cache folder (where other systems keep
// it in the temporary folder), created private to the user (mode 0700), with
// a trailing "/"; empty when it cannot be made private.
std::string DataFolder();

enum class FolderOwner { User, Service };
// The settings folder: "tolva" in the user's config folder, or /var/lib/tolva
// for the service; with a trailing "/". Not created.
std::string SettingsFolder(FolderOwner owner);

// Creates the folder (and its parents) when missing with mode 0700; an
// existing folder of ours is tightened to 0700. False when the path is not a
// real folder owned by this user or cannot be created.
bool EnsurePrivateFolder(const std::string& path);
